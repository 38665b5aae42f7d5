// The X client's records and the creation of contexts and spaces in the
// server: display records, X private records, contexts imported from other
// clients, lookup by id, encodings, and the control requests of a context.
#include <cstdlib>
#include <cstring>

#include "XDPSPrivate.h"

// Ties DPS contexts and spaces to their resources in the X server. XDPSCreatePrivContextRec sets
// up a display on first use and fills a private record, and DPSCreatePrivContext then has the
// server make the context and stores its X id in that record. A context has two ids: cid, by which
// it can be shared, and cxid, the X resource that requests are addressed to. The list of display
// records is the state they share: once a display is taken off it, the control calls guarded by
// usable do nothing for its contexts.
DPSClientPrintProc XDPSOutputProc = nullptr;

// The initializer is positional, so the order must follow the fields of DPSXClientProcsRec.
// XDPSSetProcs installs this record when no other was registered.
const DPSXClientProcsRec XDPSClientProcs = {
    DPSCreatePrivContext,   DPSinnerProcWriteData, DPSPrivateCheckWait,
    XDPSInterruptProc,      XDPSDestroyPrivContext, XDPSDestroyPrivSpace,
    XDPSFlushContextProc,   XDPSResetContextProc,  XDPSAwaitReturnValuesProc,
};

// Newest first, one record for each display that was initialized successfully.
static XDPSDisplayRecord displayRecords = nullptr;
static long lastUserObjectIndex = 0;

static const char setObjectFormat[] = " setobjectformat\n";

// Maps 129, 130 and 131 to 2, 3 and 4, and everything else, the initial 128 included, to 1. The
// result is a single character, which the callers copy into newObjFormat.
static const char *objectFormatDigit(int numFormat)
{
    switch (numFormat) {
    case 129:
        return "2";
    case 130:
        return "3";
    case 131:
        return "4";
    default:
        return "1";
    }
}

// Asks the new context to print results in the client's number format.
static void sendObjectFormat(XDPSPrivContext wh)
{
    // The digit and the constant form one line of PostScript, such as "1 setobjectformat". The
    // constant starts with the space that separates them, and the length leaves out its
    // terminating null. The record's cxid must be set by now.
    XDPSLGiveInput(wh->dpy, wh->cxid, wh->newObjFormat, 1);
    XDPSLGiveInput(wh->dpy, wh->cxid, setObjectFormat, int(sizeof setObjectFormat - 1));
}

// A null result also serves as the test that a display was never set up or has been dropped.
XDPSDisplayRecord XDPSFindDisplayRecord(Display *dpy)
{
    for (XDPSDisplayRecord r = displayRecords; r; r = r->next)
        if (r->dpy == dpy)
            return r;
    return nullptr;
}

void XDPSPrivZapDpy(Display *dpy)
{
    // Walking the links instead of the records lets the head be removed like any other entry. The
    // function returns right after the free, so the loop never steps through the freed record.
    for (XDPSDisplayRecord *link = &displayRecords; *link; link = &(*link)->next) {
        if ((*link)->dpy == dpy) {
            XDPSDisplayRecord r = *link;
            *link = r->next;
            free(r);
            return;
        }
    }
}

// ---- Creation ----------------------------------------------------------------

XDPSPrivContext XDPSCreatePrivContextRec(Display *dpy, Drawable draw, GC gc, int x, int y,
                                         unsigned int eventMask, XStandardColormap *grayRamp,
                                         XStandardColormap *colorCube, unsigned int actual,
                                         int secure)
{
    // On success the caller owns the returned record, whose cxid and ctx are still empty until
    // DPSCreatePrivContext sets them.
    if (DPSInitialize() != 0)
        return nullptr;
    XDPSDisplayRecord rec = XDPSFindDisplayRecord(dpy);
    if (!rec) {
        int serverFormat = 0;
        char *floatingName = nullptr;
        int firstEvent = XDPSLInit(dpy, &serverFormat, &floatingName);
        // Nothing has been recorded at this point, so the next attempt on this display starts the
        // setup again.
        if (firstEvent < 0)
            return nullptr;
        XDPSLSetTextEventHandler(dpy, XDPSOutputEventHandler);
        XDPSLSetStatusEventHandler(dpy, XDPSStatusEventHandler);
        XDPSLSetReadyEventHandler(dpy, XDPSReadyEventHandler);
        XDPSLInitDisplayFlags(dpy);
        rec = static_cast<XDPSDisplayRecord>(DPScalloc(1, sizeof(XDPSDisplayRec)));
        rec->dpy = dpy;
        rec->firstEvent = firstEvent;
        // With 128 new contexts keep the procedures they have; DPSCreatePrivContext switches to
        // the conv table for other values.
        rec->numFormat = 128;
        rec->serverNumFormat = static_cast<unsigned char>(serverFormat);
        rec->next = displayRecords;
        displayRecords = rec;
    }
    XDPSPrivContext wh =
        static_cast<XDPSPrivContext>(DPScalloc(1, sizeof(struct _t_XDPSPrivContextRec)));
    wh->dpy = dpy;
    wh->drawable = draw;
    wh->gc = gc;
    wh->x = x;
    wh->y = y;
    wh->eventmask = eventMask;
    wh->grayramp = grayRamp;
    wh->ccube = colorCube;
    wh->actual = actual;
    wh->secure = secure;
    // Copied now, so a later change of the display's number format doesn't alter this record.
    strcpy(wh->newObjFormat, objectFormatDigit(rec->numFormat));
    return wh;
}

// Creates the server side of ctx and returns -1 on failure, 1 when the display's number format is
// 130 or above, and 0 otherwise. The space is created along with the context when newSpace is set
// or *sid is 0.
int DPSCreatePrivContext(XDPSPrivContext wh, DPSContext ctx, DPSContextID *cid, DPSSpaceID *sid,
                         int newSpace, DPSClientPrintProc printProc)
{
    // The first print procedure passed in stays in use for the whole process.
    if (!XDPSOutputProc)
        XDPSOutputProc = printProc;
    // A null record and a display that was not set up both end in the same failure.
    XDPSDisplayRecord rec = wh ? XDPSFindDisplayRecord(wh->dpy) : nullptr;
    if (!rec)
        return -1;
    long cpsid = 0;
    XID cxid;
    if (newSpace || *sid == 0) {
        XID sxid = 0;
        cxid = XDPSLCreateContextAndSpace(wh->dpy, wh->drawable, wh->gc, wh->x, wh->y,
                                          wh->eventmask, wh->grayramp, wh->ccube, wh->actual,
                                          &cpsid, &sxid, wh->secure);
        // The caller's space id changes only when the server made the context.
        if (cxid)
            *sid = sxid;
    } else {
        cxid = XDPSLCreateContext(wh->dpy, XID(*sid), wh->drawable, wh->gc, wh->x, wh->y,
                                  wh->eventmask, wh->grayramp, wh->ccube, wh->actual, &cpsid,
                                  wh->secure);
    }
    if (!cxid)
        return -1;
    wh->cxid = cxid;
    wh->ctx = ctx;
    *cid = cpsid;
    // Must follow the assignment of cxid, since the request is addressed to it.
    sendObjectFormat(wh);
    if (rec->numFormat != 128)
        ctx->procs = XDPSconvProcs;
    return rec->numFormat >= 130 ? 1 : 0;
}

static DPSContext createContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                                unsigned int eventMask, XStandardColormap *grayRamp,
                                XStandardColormap *colorCube, unsigned int actual,
                                DPSTextProc textProc, DPSErrorProc errorProc, DPSSpace space,
                                int secure)
{
    XDPSPrivContext wh = XDPSCreatePrivContextRec(dpy, draw, gc, x, y, eventMask, grayRamp,
                                                  colorCube, actual, secure);
    // Covers a failed initialization of the library as well as a display without the needed
    // support.
    if (!wh)
        return nullptr;
    DPSContext ctx = DPSCreateContext(wh, textProc, errorProc, space);
    if (!ctx) {
        // Until DPSCreateContext succeeds the record belongs to this function, so it is freed on
        // failure.
        free(wh);
        return nullptr;
    }
    // An agent draws from outside the X server, so nothing orders its painting
    // before the Xlib requests a program makes after a wrap. Waiting after each
    // wrap without results gives the order a server with the extension gives.
    if (XDPSLGetAgent(dpy))
        DPSSetWrapSynchronization(ctx, 1);
    return ctx;
}

DPSContext XDPSCreateSimpleContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                                   DPSTextProc textProc, DPSErrorProc errorProc, DPSSpace space)
{
    // Passes an event mask of 0 and the default colormap markers, and creates an ordinary context.
    return XDPSCreateContext(dpy, draw, gc, x, y, 0, XDPS_DEFAULT_COLORMAP,
                             XDPS_DEFAULT_COLORMAP, 0, textProc, errorProc, space);
}

DPSContext XDPSCreateContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                             unsigned int eventMask, XStandardColormap *grayRamp,
                             XStandardColormap *colorCube, unsigned int actual,
                             DPSTextProc textProc, DPSErrorProc errorProc, DPSSpace space)
{
    return createContext(dpy, draw, gc, x, y, eventMask, grayRamp, colorCube, actual, textProc,
                         errorProc, space, 0);
}

DPSContext XDPSCreateSecureContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                                   unsigned int eventMask, XStandardColormap *grayRamp,
                                   XStandardColormap *colorCube, unsigned int actual,
                                   DPSTextProc textProc, DPSErrorProc errorProc, DPSSpace space)
{
    // Differs from XDPSCreateContext only in the last argument, which ends up in the record's
    // secure field.
    return createContext(dpy, draw, gc, x, y, eventMask, grayRamp, colorCube, actual, textProc,
                         errorProc, space, 1);
}

// ---- Importing -----------------------------------------------------------------

static XDPSPrivContext bareRecord(Display *dpy)
{
    // Fills in the display and the format digit only. With cxid still 0 the record fails the
    // usable test until a caller sets the id.
    XDPSPrivContext wh =
        static_cast<XDPSPrivContext>(DPScalloc(1, sizeof(struct _t_XDPSPrivContextRec)));
    wh->dpy = dpy;
    strcpy(wh->newObjFormat, "1");
    return wh;
}

// The space with that id on the display, or a new record of it that this
// client did not create.
static DPSSpace findOrMakeSpace(Display *dpy, XID sxid)
{
    if (DPSSpace space = XDPSSpaceFromXID(dpy, sxid))
        return space;
    // The argument 0 marks the space as not created by this client, which DPSChangeEncoding checks
    // later.
    DPSSpace space = DPSNewSpaceRecord(0);
    space->sid = sxid;
    space->wh = bareRecord(dpy);
    return space;
}

DPSContext XDPSContextFromSharedID(Display *dpy, long cid, DPSTextProc textProc,
                                   DPSErrorProc errorProc)
{
    if (DPSInitialize() != 0)
        return nullptr;
    // A context that is already known is returned as it is, and the handlers passed to this call
    // are then ignored.
    if (DPSContext existing = XDPSFindContext(dpy, cid))
        return existing;
    XDPSPrivContext wh = bareRecord(dpy);
    XID cxid = 0, sxid = 0;
    // Translates the shared id into X ids for the context and its space. Any result but 1 is a
    // failure, and the new record is freed because nothing refers to it yet.
    if (XDPSLIDFromContext(dpy, cid, &cxid, &sxid) != 1) {
        free(wh);
        return nullptr;
    }
    DPSSpace space = findOrMakeSpace(dpy, sxid);
    DPSContext ctx = static_cast<DPSContext>(DPScalloc(1, sizeof(DPSContextRec)));
    ctx->wh = wh;
    wh->ctx = ctx;
    wh->cxid = cxid;
    // Imported contexts start with converting procedures and names sent as strings.
    // DPSChangeEncoding refuses to switch them to name indices, because creator is 0.
    ctx->procs = XDPSconvProcs;
    ctx->textProc = textProc;
    ctx->errorProc = errorProc;
    ctx->programEncoding = DPS_ENCODING_BINOBJSEQ;
    ctx->nameEncoding = DPS_NAMES_AS_STRINGS;
    ctx->lastNameIndex = space->lastNameIndex;
    ctx->creator = 0;
    int format = XDPSNumFormat(dpy);
    // The lookup gives -1 for a display without a record, and that is stored as 0.
    ctx->numFormat = format < 0 ? 0 : format;
    ctx->cid = cid;
    DPSLinkContext(ctx, space);
    return ctx;
}

DPSSpace XDPSSpaceFromSharedID(Display *dpy, long sid)
{
    if (DPSInitialize() != 0)
        return nullptr;
    return findOrMakeSpace(dpy, XID(sid));
}

DPSContext DPSContextFromContextID(DPSContext ctx, long cid, DPSTextProc textProc,
                                   DPSErrorProc errorProc)
{
    if (!ctx || !ctx->space)
        return nullptr;
    // A shallow copy takes over the settings and handlers; the pointers to things the original
    // owns must be cleared below, or both contexts would use the same memory.
    DPSContext copy = static_cast<DPSContext>(DPScalloc(1, sizeof(DPSContextRec)));
    *copy = *ctx;
    if (textProc)
        copy->textProc = textProc;
    if (errorProc)
        copy->errorProc = errorProc;
    // Buffers, chain links, results and extension records belong to the
    // original; the copy starts without any.
    copy->outBuf = nullptr;
    copy->objBuf = nullptr;
    copy->objBufCount = copy->objBufSize = 0;
    copy->partialSeq = nullptr;
    copy->partialCount = copy->partialSize = 0;
    copy->numStrings = nullptr;
    copy->chainParent = copy->chainChild = nullptr;
    copy->resultTable = nullptr;
    copy->resultTableLength = 0;
    copy->extension = nullptr;
    copy->eofReceived = 0;
    copy->cid = cid;
    // The copy counts as created by this client, whatever the original was.
    copy->creator = 1;
    copy->zombie = 0;
    copy->next = nullptr;
    DPSLinkContext(copy, ctx->space);
    // The copied wh still points to the original's private record; this call replaces it with one
    // of its own.
    DPSIncludePrivContext(ctx->wh, copy, cid, ctx->space->sid, DPSclientPrintProc);
    return copy;
}

void DPSIncludePrivContext(XDPSPrivContext wh, DPSContext ctx, long cid, DPSSpaceID sid,
                           DPSClientPrintProc printProc)
{
    // Has the same effect as in DPSCreatePrivContext: an output procedure already set is kept.
    if (!XDPSOutputProc)
        XDPSOutputProc = printProc;
    XDPSPrivContext copy =
        static_cast<XDPSPrivContext>(DPScalloc(1, sizeof(struct _t_XDPSPrivContextRec)));
    *copy = *wh;
    // The X id and back pointer belong to the original context. If the display has no record both
    // stay empty, and the control calls treat the context as unusable.
    copy->cxid = 0;
    copy->ctx = nullptr;
    if (XDPSFindDisplayRecord(copy->dpy)) {
        XID sxid = 0;
        copy->cxid = XDPSLCreateContextFromID(copy->dpy, cid, &sxid);
        // A different space only causes a warning; the context is still set up.
        if (sxid != sid)
            DPSWarnProc(ctx, "attempting context from context ID from different space");
        copy->ctx = ctx;
        sendObjectFormat(copy);
    }
    ctx->wh = copy;
}

// ---- Lookup --------------------------------------------------------------------

DPSContext XDPSFindContext(Display *dpy, long cid)
{
    if (!DPSglobals)
        return nullptr;
    // Spaces of all displays are on one list, and ids are unique only within one server, so the
    // display must match too.
    for (DPSSpace s = DPSglobals->spaces; s; s = s->next)
        for (DPSContext c = s->firstContext; c; c = c->next)
            if (c->wh && c->wh->dpy == dpy && c->cid == cid)
                return c;
    return nullptr;
}

DPSContext XDPSContextFromXID(Display *dpy, XID cxid)
{
    if (!DPSglobals)
        return nullptr;
    // Searches by the X resource id, where XDPSFindContext searches by the shared id.
    for (DPSSpace s = DPSglobals->spaces; s; s = s->next)
        for (DPSContext c = s->firstContext; c; c = c->next)
            if (c->wh && c->wh->dpy == dpy && c->wh->cxid == cxid)
                return c;
    return nullptr;
}

DPSSpace XDPSSpaceFromXID(Display *dpy, XID sxid)
{
    if (!DPSglobals)
        return nullptr;
    for (DPSSpace s = DPSglobals->spaces; s; s = s->next)
        if (s->wh && s->wh->dpy == dpy && s->sid == sxid)
            return s;
    return nullptr;
}

XID XDPSXIDFromContext(Display **dpy, DPSContext ctx)
{
    // Without a context or private record the caller gets 0 and a null display, so the output is
    // set on both paths. The display pointer itself may be null.
    if (!ctx || !ctx->wh) {
        if (dpy)
            *dpy = nullptr;
        return 0;
    }
    if (dpy)
        *dpy = ctx->wh->dpy;
    return ctx->wh->cxid;
}

XID XDPSXIDFromSpace(Display **dpy, DPSSpace space)
{
    if (!space || !space->wh) {
        if (dpy)
            *dpy = nullptr;
        return 0;
    }
    if (dpy)
        *dpy = space->wh->dpy;
    return XID(space->sid);
}

int XDPSNumFormat(Display *dpy)
{
    XDPSDisplayRecord rec = XDPSFindDisplayRecord(dpy);
    if (!rec)
        return -1;
    // Returns the same 1 or 0 as DPSCreatePrivContext, with -1 kept for a display that has no
    // record.
    return rec->numFormat >= 130 ? 1 : 0;
}

int XDPSGetProtocolVersion(Display *dpy)
{
    return XDPSLGetVersion(dpy);
}

long DPSNewUserObjectIndex(void)
{
    // Indices start at 0 and come from one counter for the whole process, so they are unique
    // across contexts and displays.
    return lastUserObjectIndex++;
}

// ---- Control -------------------------------------------------------------------

static bool usable(XDPSPrivContext wh)
{
    // Requires an X id and a display that is still recorded. The second test keeps a request from
    // going out on a connection that XDPSPrivZapDpy has dropped.
    return wh && wh->cxid && XDPSFindDisplayRecord(wh->dpy);
}

void XDPSSendUnfreeze(Display *dpy, XID cxid)
{
    XDPSLNotifyContext(dpy, cxid, DPS_NOTIFY_UNFREEZE);
}

void DPSSendInterrupt(XDPSPrivContext wh, DPSContextID)
{
    // The request is addressed by the record's X id, and the context id parameter is not used.
    if (usable(wh))
        XDPSLNotifyContext(wh->dpy, wh->cxid, DPS_NOTIFY_INTERRUPT);
}

void DPSSendEOF(XDPSPrivContext wh, DPSContextID)
{
    if (usable(wh))
        XDPSLReset(wh->dpy, wh->cxid);
}

void DPSSendTerminate(XDPSPrivContext wh, DPSContextID)
{
    if (usable(wh))
        XDPSLNotifyContext(wh->dpy, wh->cxid, DPS_NOTIFY_KILL);
}

void DPSSendDestroySpace(XDPSPrivContext wh, DPSSpaceID sid)
{
    // Doesn't use the usable test, because the record of a space may have no context id.
    if (wh && XDPSFindDisplayRecord(wh->dpy))
        XDPSLDestroySpace(wh->dpy, XID(sid));
}

void XDPSUnfreezeContext(DPSContext ctx)
{
    if (ctx && usable(ctx->wh))
        XDPSSendUnfreeze(ctx->wh->dpy, ctx->wh->cxid);
}

int XDPSGetContextStatus(DPSContext ctx)
{
    // A result of 0 also stands for a context that can't be asked.
    if (!ctx || !usable(ctx->wh))
        return 0;
    return XDPSLGetStatus(ctx->wh->dpy, ctx->wh->cxid);
}

void XDPSSetStatusMask(DPSContext ctx, unsigned long enableMask, unsigned long disableMask,
                       unsigned long nextMask)
{
    if (ctx && usable(ctx->wh))
        XDPSLSetStatusMask(ctx->wh->dpy, ctx->wh->cxid, enableMask, disableMask, nextMask);
}

void XDPSNotifyWhenReady(DPSContext ctx, int i0, int i1, int i2, int i3)
{
    int val[4] = {i0, i1, i2, i3};
    if (ctx && usable(ctx->wh))
        XDPSLNotifyWhenReady(ctx->wh->dpy, ctx->wh->cxid, val);
}

DPSStatusProc XDPSRegisterStatusProc(DPSContext ctx, DPSStatusProc proc)
{
    if (!ctx || !ctx->wh)
        return nullptr;
    // The old procedure is returned so that a caller can restore it or pass calls on. Null means
    // either that none was set or that the context has no private record.
    DPSStatusProc previous = ctx->statusProc;
    ctx->statusProc = proc;
    return previous;
}

DPSReadyProc XDPSRegisterReadyProc(DPSContext ctx, DPSReadyProc proc)
{
    if (!ctx || !ctx->wh)
        return nullptr;
    DPSReadyProc previous = ctx->readyProc;
    ctx->readyProc = proc;
    return previous;
}

// ---- Encodings -----------------------------------------------------------------

void DPSChangeEncoding(DPSContext ctx, int programEncoding, int nameEncoding)
{
    if (ctx->programEncoding == programEncoding && ctx->nameEncoding == nameEncoding)
        return;
    // Switching to name indices takes a context and a space that were both created by this client.
    // Names as strings are accepted for any context, since they don't depend on index numbers
    // agreed with the server.
    bool ours = ctx->creator && ctx->space && ctx->space->creator;
    if (ours || nameEncoding == DPS_NAMES_AS_STRINGS) {
        // For a context of type 1 only the fields change; for others the procedure table has to be
        // chosen anew as well.
        if (DPSGetContextType(ctx) == 1) {
            ctx->programEncoding = programEncoding;
            ctx->nameEncoding = nameEncoding;
        } else {
            XDPSSetContextEncoding(ctx, programEncoding, nameEncoding);
        }
        return;
    }
    // A refused change is reported to the error handler, if there is one, and leaves the context
    // as it was.
    if (ctx->errorProc)
        ctx->errorProc(ctx, DPS_ERR_ENCODING, (unsigned long)nameEncoding,
                       (unsigned long)programEncoding);
}

void XDPSSetContextEncoding(DPSContext ctx, int programEncoding, int nameEncoding)
{
    // The range test relies on the program encodings being consecutive values from ASCII to
    // TOKENS.
    bool valid = (nameEncoding == DPS_NAMES_BY_INDEX || nameEncoding == DPS_NAMES_AS_STRINGS) &&
                 programEncoding >= DPS_ENCODING_ASCII && programEncoding <= DPS_ENCODING_TOKENS;
    if (!valid) {
        if (ctx->errorProc)
            ctx->errorProc(ctx, DPS_ERR_ENCODING, (unsigned long)nameEncoding,
                           (unsigned long)programEncoding);
        return;
    }
    // The raw table fits only when both settings match what goes on the wire. Binary sequences
    // with names as strings, for instance, still need the conv table.
    bool raw = programEncoding == DPS_ENCODING_BINOBJSEQ && nameEncoding == DPS_NAMES_BY_INDEX;
    ctx->procs = raw ? XDPSrawProcs : XDPSconvProcs;
    ctx->programEncoding = programEncoding;
    ctx->nameEncoding = nameEncoding;
}

void XDPSExtensionNotInitialized(void)
{
    DPSFatalProc(nullptr, "Extension has not been initialized");
    // Ends the process even if the fatal handler returns.
    exit(1);
}

void DPSServicePostScript(void) {}
