// Every Display PostScript request, built by hand in the output buffer of
// the connection that carries it: the X display when the server has the
// extension, the agent connection otherwise. Replies are read through the
// I/O procedures of the same connection.
#include <cstdint>
#include <cstring>

#include "DPSCAP.h"
#include "XDPSWire.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

// ---- The two I/O tables ------------------------------------------------------

static void xlibFlush(void *c)
{
    _XFlush(static_cast<Display *>(c));
}

static int xlibRead(void *c, char *buf, long n)
{
    return _XRead(static_cast<Display *>(c), buf, n);
}

static void xlibReadPad(void *c, char *buf, long n)
{
    _XReadPad(static_cast<Display *>(c), buf, n);
}

static Status xlibReply(void *c, xReply *rep, int extra, Bool discard)
{
    return _XReply(static_cast<Display *>(c), rep, extra, discard);
}

static void xlibSend(void *c, const char *buf, long n)
{
    _XSend(static_cast<Display *>(c), buf, n);
}

static void nxFlush(void *c)
{
    N_XFlush(static_cast<DPSCAPConnection>(c));
}

static int nxRead(void *c, char *buf, long n)
{
    return N_XRead(static_cast<DPSCAPConnection>(c), buf, n);
}

static void nxReadPad(void *c, char *buf, long n)
{
    N_XReadPad(static_cast<DPSCAPConnection>(c), buf, n);
}

static Status nxReply(void *c, xReply *rep, int extra, Bool discard)
{
    return N_XReply(static_cast<DPSCAPConnection>(c), rep, extra, discard);
}

static void nxSend(void *c, const char *buf, long n)
{
    N_XSend(static_cast<DPSCAPConnection>(c), buf, n);
}

// Request::io and Request::conn pick table and pointer by the same test. Each procedure casts its
// void pointer to its own connection type, so a table must never be paired with the other kind.
const XDPSLIOProcs XDPSLxIOProcs = {xlibFlush, xlibRead, xlibReadPad, xlibReply, xlibSend};
const XDPSLIOProcs XDPSLnxIOProcs = {nxFlush, nxRead, nxReadPad, nxReply, nxSend};

using xwire::get32;
using xwire::put16;
using xwire::put32;

namespace {




// What happens on an agent connection once a request is queued.
enum AgentFlush { LEAVE, FLUSH };

// One request on its way: which connection, and how to finish it.
struct Request {
    Display *dpy = nullptr;
    XDPSLDisplayState *st = nullptr;
    DPSCAPConnection agent = nullptr;
    int major = 0;

    const XDPSLIOProcs *io() const { return agent ? &XDPSLnxIOProcs : &XDPSLxIOProcs; }
    void *conn() const { return agent ? static_cast<void *>(agent) : static_cast<void *>(dpy); }
};

// The display's connection, or the fatal "not initialised" report.
bool open(Display *dpy, Request *r)
{
    // When this returns false, r is only partly filled and the caller must stop. Nothing is locked
    // yet, so there is nothing to undo.
    r->dpy = dpy;
    r->st = XDPSLFindState(dpy);
    if (!r->st || !r->st->codes) {
        XDPSExtensionNotInitialized();
        return false;
    }
    r->agent = XDPSLAgentOf(r->st);
    r->major = r->st->codes->major_opcode;
    return true;
}

// Before building: on an agent display the X display is synchronised first
// when the sync mask asks for it; on the X connection the display is locked
// until the request (and its reply) are done.
void begin(Request &r, bool syncFirst)
{
    // The X path takes the display lock here and finish releases it, so code between the two must
    // not return early or call an Xlib function that locks. An agent request takes no lock.
    if (r.agent) {
        if (syncFirst && (r.st->syncMask & 3))
            XSync(r.dpy, False);
    } else {
        LockDisplay(r.dpy);
    }
}

// Reserves the given number of 4-byte units and writes the common header. Clearing the request
// first makes fields that a caller leaves alone go out as zero, but also wipes any header already
// there, so the header is written afterwards.
unsigned char *start(Request &r, int major, int minor, unsigned int units)
{
    unsigned char *p;
    if (r.agent)
        p = reinterpret_cast<unsigned char *>(DPSCAPStartRequest(r.agent, units * 4));
    else
        p = static_cast<unsigned char *>(_XGetRequest(r.dpy, CARD8(major), units * 4));
    memset(p, 0, units * 4);
    p[0] = static_cast<unsigned char>(major);
    p[1] = static_cast<unsigned char>(minor);
    put16(p + 2, uint16_t(units));
    return p;
}

// Ends what begin started. On the agent path FLUSH counts only if XDPSLAutoFlush agrees; then the
// number of the last X request is recorded and deferred work runs. On the X path the flush
// argument has no effect.
void finish(Request &r, AgentFlush flush)
{
    if (r.agent) {
        if (flush == FLUSH && XDPSLAutoFlush())
            N_XFlush(r.agent);
        r.st->lastXRequest = NextRequest(r.dpy) - 1;
        XDPSLRunDeferred(r.dpy);
    } else {
        // Xlib's SyncHandle macro refers to a variable named dpy, hence the local. It calls the
        // display's after-function, which can run deferred handlers, so it must follow the unlock.
        Display *dpy = r.dpy;
        UnlockDisplay(dpy);
        SyncHandle();
    }
}

bool readReply(Request &r, xGenericReply *rep)
{
    // Zeroed so that callers which ignore the result read zeros where nothing was written. The
    // last argument discards reply data beyond the fixed 32 bytes.
    memset(rep, 0, sizeof *rep);
    return r.io()->reply(r.conn(), reinterpret_cast<xReply *>(rep), 0, xTrue) != 0;
}

// Takes the display lock itself, so it must be called before begin, which holds that lock on the X
// path.
XID allocID(Display *dpy)
{
    LockDisplay(dpy);
    XID id = XAllocID(dpy);
    UnlockDisplay(dpy);
    return id;
}

// The GC's plane mask, subwindow mode and clip, copied to the agent at the
// creation of a context that draws through it.
void copyGCToAgent(Display *dpy, DPSCAPConnection agent, GC gc)
{
    XGCValues values;
    memset(&values, 0, sizeof values);
    if (!XGetGCValues(dpy, gc, GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin,
                      &values))
        DPSWarnProc(nullptr, "DPS NX: XGetGCValues returned False\n");
    // XGetGCValues cannot report a clip mask, so it comes from Xlib's cached values inside the GC.
    values.clip_mask = gc->values.clip_mask;
    DPSCAPChangeGC(agent, gc,
                   GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin | GCClipMask,
                   &values);
    XDPSLSync(dpy);
}

// Shared body of the two context creators. The XIDs are picked on the client side; the reply
// supplies only cpsid. With newSpace a space XID is allocated too, otherwise sxid names an
// existing space. The early returns of 0 come before any creation request is sent.
XID createContext(Display *dpy, bool newSpace, XID sxid, Drawable draw, GC gc, int x, int y,
                  XStandardColormap *grayRamp, XStandardColormap *colorCube,
                  unsigned int actual, long *cpsid, XID *sxidOut, int secure)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    if (secure && r.st->version < 9)
        return 0;

    XStandardColormap cube, ramp;
    memset(&cube, 0, sizeof cube);
    memset(&ramp, 0, sizeof ramp);
    // XDPS_DEFAULT_COLORMAP is a marker, not a map to read, so it is replaced by a local map
    // before any field is used. The ramp is requested even when only the cube was defaulted.
    if (colorCube == XDPS_DEFAULT_COLORMAP || grayRamp == XDPS_DEFAULT_COLORMAP) {
        XDPSGetDefaultColorMaps(dpy, nullptr, draw,
                                colorCube == XDPS_DEFAULT_COLORMAP ? &cube : nullptr, &ramp);
        if (colorCube == XDPS_DEFAULT_COLORMAP)
            colorCube = &cube;
        if (grayRamp == XDPS_DEFAULT_COLORMAP)
            grayRamp = &ramp;
    }
    if (gc)
        XDPSLFlushGC(dpy, gc);

    XID cxid = allocID(dpy);
    XID space = newSpace ? allocID(dpy) : sxid;
    begin(r, true);
    // 19 units make 76 bytes, so actual, at offset 72, is the last word. Offsets 24 to 27 stay
    // zero, as do the cube fields from 32 or the ramp fields from 60 when that map is null.
    unsigned char *p = start(r, r.major, secure ? X_PSCreateSecureContext : X_PSCreateContext, 19);
    put32(p + 4, uint32_t(cxid));
    put32(p + 8, uint32_t(space));
    put32(p + 12, uint32_t(draw));
    put32(p + 16, gc ? uint32_t(XGContextFromGC(gc)) : 0);
    put16(p + 20, uint16_t(int16_t(x)));
    put16(p + 22, uint16_t(int16_t(y)));
    // Only one colormap is sent: the ramp's wins when both maps are given.
    Colormap cmap = colorCube ? colorCube->colormap : 0;
    if (grayRamp)
        cmap = grayRamp->colormap;
    put32(p + 28, uint32_t(cmap));
    if (colorCube) {
        put32(p + 32, uint32_t(colorCube->red_max));
        put32(p + 36, uint32_t(colorCube->red_mult));
        put32(p + 40, uint32_t(colorCube->green_max));
        put32(p + 44, uint32_t(colorCube->green_mult));
        put32(p + 48, uint32_t(colorCube->blue_max));
        put32(p + 52, uint32_t(colorCube->blue_mult));
        put32(p + 56, uint32_t(colorCube->base_pixel));
    }
    if (grayRamp) {
        put32(p + 60, uint32_t(grayRamp->red_max));
        put32(p + 64, uint32_t(grayRamp->red_mult));
        put32(p + 68, uint32_t(grayRamp->base_pixel));
    }
    put32(p + 72, actual);
    xGenericReply rep;
    readReply(r, &rep);
    *cpsid = long(int32_t(rep.data00));
    finish(r, LEAVE);

    if (r.agent && gc)
        copyGCToAgent(dpy, r.agent, gc);
    if (newSpace && sxidOut)
        *sxidOut = space;
    return cxid;
}

// A request of a context or space XID and nothing else.
void simpleRequest(Display *dpy, int minor, XID id, AgentFlush flush)
{
    Request r;
    if (!open(dpy, &r))
        return;
    begin(r, true);
    unsigned char *p = start(r, r.major, minor, 2);
    put32(p + 4, uint32_t(id));
    finish(r, flush);
}

// Appends to the GiveInput last queued on this connection when it is for
// the same context and the bytes fit after it; a flush resets the last
// request, so a request already written is never extended.
bool mergeInput(Request &r, XID cxid, const char *data, int length)
{
    char *last = r.agent ? r.agent->last_req : r.dpy->last_req;
    // A reference, so the assignment at the end moves the connection's own write pointer.
    char *&bufptr = r.agent ? r.agent->bufptr : r.dpy->bufptr;
    char *bufmax = r.agent ? r.agent->bufmax : r.dpy->bufmax;
    unsigned char *req = reinterpret_cast<unsigned char *>(last);
    if (!last || req[0] != r.major || req[1] != X_PSGiveInput || get32(req + 8) != cxid)
        return false;
    // Leaves room for up to three bytes of padding.
    if (!(bufptr + length + 3 < bufmax))
        return false;
    uint32_t count = get32(req + 4);
    // New bytes start right after the real data, over the old padding, not at bufptr.
    unsigned char *end = req + 12 + count;
    if (end > reinterpret_cast<unsigned char *>(bufptr))
        return false; // not the request it claims to be
    uint32_t total = count + uint32_t(length);
    // 15 is the 12-byte header plus 3 for rounding up, so the quotient is the length in 4-byte
    // units. The agent path is bounded by the buffer test alone.
    if (!r.agent && (total + 15) / 4 > r.dpy->max_request_size)
        return false;
    memcpy(end, data, size_t(length));
    count = total;
    // With 5 bytes queued and 6 added, count is 11 and units is 26 / 4 = 6: 24 bytes, made of 12
    // header, 11 data and 1 padding. The count field keeps the exact data length.
    uint16_t units = uint16_t((count + 15) / 4);
    put32(req + 4, count);
    put16(req + 2, units);
    unsigned char *padded = req + 4 * units;
    memset(req + 12 + count, 0, size_t(padded - (req + 12 + count)));
    bufptr = reinterpret_cast<char *>(padded);
    return true;
}

void sendChunks(Request &r, XID cxid, const char *data, int length)
{
    // max_request_size counts 4-byte units but is used here as a number of bytes, which keeps
    // pieces well below the limit. The floor of 4 keeps the loop advancing when the margin uses up
    // the limit.
    long maxRequest = long(r.dpy->max_request_size);
    long chunk = maxRequest - XDPSL_GIVEINPUT_MARGIN;
    if (chunk < 4)
        chunk = 4;
    while (length > 0) {
        int n = length < chunk ? length : int(chunk);
        unsigned char *p = start(r, r.major, X_PSGiveInput, 3);
        // start recorded only the 3 header units; the length must cover the data too, before
        // _XSend can write the header out. For n = 10 it becomes 3 + 13 / 4 = 6 units.
        put16(p + 2, uint16_t(3 + (n + 3) / 4));
        put32(p + 4, uint32_t(n));
        put32(p + 8, uint32_t(cxid));
        if (r.agent) {
            NXProcData(r.agent, data, n);
        } else {
            Display *dpy = r.dpy;
            long padded = (n + 3) & ~3L;
            // Data that fits is padded by hand and stays in the buffer, where mergeInput can
            // extend it next time. Otherwise _XSend writes out buffer and data and adds the
            // padding itself.
            if (dpy->bufptr + padded <= dpy->bufmax) {
                memcpy(dpy->bufptr, data, size_t(n));
                memset(dpy->bufptr + n, 0, size_t(padded - n));
                dpy->bufptr += padded;
            } else {
                _XSend(dpy, data, n);
            }
        }
        data += n;
        length -= n;
    }
}

} // namespace

XID XDPSLCreateContextAndSpace(Display *dpy, Drawable draw, GC gc, int x, int y, unsigned int,
                               XStandardColormap *grayRamp, XStandardColormap *colorCube,
                               unsigned int actual, long *cpsid, XID *sxid, int secure)
{
    // A cube alone gets the default gray ramp. XDPSLCreateContext makes no such substitution: a
    // null ramp there goes out as zeros.
    if (!grayRamp && !colorCube)
        return 0;
    if (!grayRamp)
        grayRamp = XDPS_DEFAULT_COLORMAP;
    return createContext(dpy, true, 0, draw, gc, x, y, grayRamp, colorCube, actual, cpsid, sxid,
                         secure);
}

XID XDPSLCreateContext(Display *dpy, XID sxid, Drawable draw, GC gc, int x, int y, unsigned int,
                       XStandardColormap *grayRamp, XStandardColormap *colorCube,
                       unsigned int actual, long *cpsid, int secure)
{
    return createContext(dpy, false, sxid, draw, gc, x, y, grayRamp, colorCube, actual, cpsid,
                         nullptr, secure);
}

XID XDPSLCreateSpace(Display *dpy)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    XID sxid = allocID(dpy);
    begin(r, false);
    unsigned char *p = start(r, r.major, X_PSCreateSpace, 2);
    put32(p + 4, uint32_t(sxid));
    finish(r, LEAVE);
    return sxid;
}

// Extends the last queued GiveInput if it can, so that small writes share one request, and
// otherwise builds new ones. Null data or a length of zero or less sends nothing.
void XDPSLGiveInput(Display *dpy, XID cxid, const char *data, int length)
{
    Request r;
    if (!open(dpy, &r) || !data || length <= 0)
        return;
    bool inStep = r.agent ? XDPSLAgentBeforeInput(dpy, r.st, cxid, false) : false;
    if (r.agent && (r.agent->flags & DPSCAP_IO_ERROR))
        return;
    begin(r, false);
    if (!mergeInput(r, cxid, data, length)) {
        if (r.agent && !inStep)
            XFlush(dpy);
        sendChunks(r, cxid, data, length);
    }
    if (r.agent) {
        // Agent input has its own flush rule, so finish is not used: bytes stay buffered for a
        // later merge unless a flush is forced or inStep is set. The two steps below repeat
        // finish's bookkeeping.
        if (r.agent->bufptr != r.agent->buffer && (XDPSLForceFlush() || inStep))
            N_XFlush(r.agent);
        r.st->lastXRequest = NextRequest(dpy) - 1;
        XDPSLRunDeferred(dpy);
    } else {
        finish(r, LEAVE);
    }
}

int XDPSLGetStatus(Display *dpy, XID cxid)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSGetStatus, 3);
    put32(p + 4, uint32_t(cxid));
    xGenericReply rep;
    // The status is the reply's second byte; 0 also stands for no reply.
    int status = readReply(r, &rep) ? rep.data1 : 0;
    finish(r, LEAVE);
    if (r.agent)
        XDPSLSync(dpy);
    return status;
}

void XDPSLDestroySpace(Display *dpy, XID sxid)
{
    simpleRequest(dpy, X_PSDestroySpace, sxid, FLUSH);
}

void XDPSLReset(Display *dpy, XID cxid)
{
    simpleRequest(dpy, X_PSReset, cxid, FLUSH);
}

void XDPSLNotifyContext(Display *dpy, XID cxid, int type)
{
    Request r;
    if (!open(dpy, &r))
        return;
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSNotifyContext, 3);
    put32(p + 4, uint32_t(cxid));
    p[8] = static_cast<unsigned char>(type);
    // Flushed without asking XDPSLAutoFlush, as finish would; LEAVE then avoids a second flush.
    if (r.agent)
        N_XFlush(r.agent);
    finish(r, LEAVE);
    if (r.agent && type == DPS_NOTIFY_KILL)
        XDPSLCleanContext(dpy, cxid);
}

XID XDPSLCreateContextFromID(Display *dpy, long cpsid, XID *sxid)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    XID cxid = allocID(dpy);
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSCreateContextFromID, 3);
    put32(p + 4, uint32_t(cpsid));
    put32(p + 8, uint32_t(cxid));
    xGenericReply rep;
    readReply(r, &rep);
    if (sxid)
        *sxid = rep.data00;
    finish(r, LEAVE);
    return cxid;
}

int XDPSLIDFromContext(Display *dpy, long cpsid, XID *cxid, XID *sxid)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSXIDFromContext, 2);
    put32(p + 4, uint32_t(cpsid));
    xGenericReply rep;
    readReply(r, &rep);
    *cxid = rep.data00;
    *sxid = rep.data01;
    finish(r, LEAVE);
    // Both XIDs must be nonzero for success, though the outputs are written either way.
    return *cxid && *sxid ? 1 : 0;
}

long XDPSLContextFromXID(Display *dpy, XID cxid)
{
    Request r;
    if (!open(dpy, &r))
        return 0;
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSContextFromXID, 2);
    put32(p + 4, uint32_t(cxid));
    xGenericReply rep;
    readReply(r, &rep);
    finish(r, LEAVE);
    // The 32-bit word is sign-extended, so 0xffffffff comes back as -1.
    return long(int32_t(rep.data00));
}

void XDPSLSetStatusMask(Display *dpy, XID cxid, unsigned long enableMask,
                        unsigned long disableMask, unsigned long nextMask)
{
    Request r;
    if (!open(dpy, &r))
        return;
    begin(r, true);
    unsigned char *p = start(r, r.major, X_PSSetStatusMask, 5);
    put32(p + 4, uint32_t(cxid));
    put32(p + 8, uint32_t(enableMask));
    put32(p + 12, uint32_t(disableMask));
    put32(p + 16, uint32_t(nextMask));
    finish(r, FLUSH);
}

void XDPSLNotifyWhenReady(Display *dpy, XID cxid, int val[4])
{
    Request r;
    if (!open(dpy, &r))
        return;
    // The request needs protocol version 9; below that it is dropped with a warning and nothing is
    // sent.
    if (r.st->version < 9) {
        DPSWarnProc(nullptr, "Attempted use of XDPSLNotifyWhenReady with incompatible server ignored");
        return;
    }
    if (r.agent)
        XDPSLAgentBeforeInput(dpy, r.st, cxid, true);
    begin(r, false);
    unsigned char *p = start(r, r.major, X_PSNotifyWhenReady, 6);
    put32(p + 4, uint32_t(cxid));
    for (int i = 0; i < 4; i++)
        put32(p + 8 + 4 * i, uint32_t(val[i]));
    finish(r, FLUSH);
}

void XDPSLCAPNotify(Display *dpy, XID cxid, unsigned int notification, unsigned int data,
                    unsigned int extra)
{
    Request r;
    if (!open(dpy, &r) || !r.agent)
        return;
    // Unlike the sync in begin, this does not depend on the mask: the server has handled the
    // earlier X requests before the agent is told about the GC.
    if (notification == DPSCAP_NOTE_GC_FREED)
        XSync(dpy, False);
    begin(r, true);
    unsigned char *p = start(r, DPSCAP_AGENT_MAJOR, X_CAPNotify, 5);
    put32(p + 4, uint32_t(cxid));
    put32(p + 8, notification);
    put32(p + 12, data);
    put32(p + 16, extra);
    finish(r, FLUSH);
}

// SetArg on the agent connection (argument 1 or 2).
void XDPSLSendAgentArg(Display *dpy, int arg, int value)
{
    Request r;
    if (!open(dpy, &r) || !r.agent)
        return;
    begin(r, true);
    unsigned char *p = start(r, DPSCAP_AGENT_MAJOR, X_CAPSetArg, 3);
    put32(p + 4, uint32_t(arg));
    put32(p + 8, uint32_t(value));
    finish(r, FLUSH);
}

void XDPSLFlush(Display *dpy)
{
    // Xlib's flush also reads what has arrived: with nothing to send, that
    // read is all it would do, and a wait that follows reads anyway.
    if (dpy->bufptr != dpy->buffer)
        XFlush(dpy);
    // The agent goes second, so X requests already buffered leave before the agent's.
    if (DPSCAPConnection agent = XDPSLGetAgent(dpy))
        N_XFlush(agent);
}
