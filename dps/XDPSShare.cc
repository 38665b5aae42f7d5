// Sharing a context: registration and the per-display shared context, the
// parameters a user points it at, graphics states and other user objects,
// echoing its input, and taking it down again.
#include <cstdlib>

#include "XDPSPrivate.h"
#include "XDPSSharePrivate.h"
#include "dpsops.h"

namespace {

// Gives null when the context belongs to no X display, since dpy keeps its preset value if the
// lookup stores nothing. Callers test for that instead of a status.
Display *displayOf(DPSContext ctx)
{
    Display *dpy = nullptr;
    XDPSXIDFromContext(&dpy, ctx);
    return dpy;
}

// The info of a registered context's display, found again when it was freed.
DisplayShareInfo infoOf(ContextShare rec, DPSContext ctx)
{
    // The pointer in the record is only a cache. It goes null when the display's info is freed, so
    // code that needs the info after registration comes through here rather than reading
    // rec->info.
    if (!rec->info)
        if (Display *dpy = displayOf(ctx))
            rec->info = GetDisplayShareInfo(dpy);
    return rec->info;
}

void makeLibraryDictionary(ContextShare rec, DPSContext ctx)
{
    // The bit is kept in the context's record, so registering the same context again does not
    // install the dictionary a second time.
    if (rec->componentBits & XDPS_COMPONENT_LIB_DICT)
        return;
    rec->componentBits |= XDPS_COMPONENT_LIB_DICT;
    _DPSSInstallDPSlibDict(ctx);
}

// Index 0 is never handed out: callers take it for "none".
long newUserObjectIndex()
{
    long index = DPSNewUserObjectIndex();
    // One retry is enough, because the generator moves on with each call and cannot give 0 twice
    // running.
    return index != 0 ? index : DPSNewUserObjectIndex();
}

} // namespace

// ---- Registration and the shared context -------------------------------------

void XDPSRegisterContext(DPSContext ctx, Bool makeShared)
{
    Display *dpy = displayOf(ctx);
    if (!dpy)
        return;
    ContextShare rec = GetContextShareRec(dpy, ctx);
    if (rec->info) {
        if (makeShared)
            rec->info->sharedContext = ctx;
        // A registered context shows that the display can do Display PostScript, so this also
        // clears a remembered failure. Otherwise XDPSGetSharedContext would go on returning null
        // even with sharedContext set.
        rec->info->state = XDPS_SHARE_PRESENT;
    }
    makeLibraryDictionary(rec, ctx);
}

// Makes the shared context on the first call and returns the same one afterwards. A failed attempt
// is stored in the state, so later calls return null at once instead of trying again.
DPSContext XDPSGetSharedContext(Display *dpy)
{
    DisplayShareInfo info = GetDisplayShareInfo(dpy);
    if (!info || info->state == XDPS_SHARE_FAILED)
        return nullptr;
    if (!info->sharedContext) {
        DPSContext ctx = XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, DPSDefaultTextBackstop,
                                                 DPSDefaultErrorProc, nullptr);
        if (ctx) {
            // The record must exist before XDPSSetContextDepth runs, which refuses a context that
            // has none.
            ContextShare rec = NewContextShareRec(ctx);
            rec->info = info;
            info->sharedContext = ctx;
            makeLibraryDictionary(rec, ctx);
            XDPSSetContextDepth(ctx, DefaultScreenOfDisplay(dpy),
                                DefaultDepthOfScreen(DefaultScreenOfDisplay(dpy)));
        }
    }
    info->state = info->sharedContext ? XDPS_SHARE_PRESENT : XDPS_SHARE_FAILED;
    return info->sharedContext;
}

Bool XDPSExtensionPresent(Display *dpy)
{
    DisplayShareInfo info = GetDisplayShareInfo(dpy);
    if (!info)
        return False;
    // Only an unknown state costs a call to XDPSLInit, whose -1 means failure. The answer is
    // remembered, and no context is made just to find out.
    if (info->state == XDPS_SHARE_UNKNOWN)
        info->state = XDPSLInit(dpy, nullptr, nullptr) != -1 ? XDPS_SHARE_PRESENT : XDPS_SHARE_FAILED;
    return info->state == XDPS_SHARE_PRESENT;
}

// Detaches the record and releases what it owns, but leaves ctx itself alive. A second call finds
// no record and does nothing.
void XDPSUnregisterContext(DPSContext ctx)
{
    ContextShare rec = RemoveContextShareRec(ctx);
    if (!rec)
        return;
    // With the pointer cleared, the next XDPSGetSharedContext makes a new shared context rather
    // than returning one that may be about to go.
    if (rec->info && rec->info->sharedContext == ctx)
        rec->info->sharedContext = nullptr;
    // Text contexts share one space that is never destroyed: the echo
    // context itself goes.
    if (rec->echoContext)
        DPSDestroyContext(rec->echoContext);
    // The record goes last, because the echo context is reached through it.
    free(rec);
}

void XDPSDestroySharedContext(DPSContext ctx)
{
    if (!ctx)
        return;
    DPSSpace space = ctx->space;
    // Unregistering comes first because it finds the record through ctx, and ctx is destroyed
    // along with its space.
    XDPSUnregisterContext(ctx);
    DPSDestroySpace(space);
}

int _XDPSSetComponentInitialized(DPSContext ctx, unsigned long bits)
{
    ContextShare rec = FindContextShareRec(ctx);
    if (!rec)
        return dps_status_unregistered_context;
    // Bits are only added here; a component once marked stays marked for the life of the record.
    rec->componentBits |= bits;
    return dps_status_success;
}

// Reports whether at least one of the bits is set, not whether all are: with componentBits 2,
// asking for 6 gives 1. An unregistered context gives 0 along with the error status.
int _XDPSTestComponentInitialized(DPSContext ctx, unsigned long bits, int *result)
{
    ContextShare rec = FindContextShareRec(ctx);
    if (!rec) {
        *result = 0;
        return dps_status_unregistered_context;
    }
    *result = (rec->componentBits & bits) != 0;
    return dps_status_success;
}

// ---- Context parameters --------------------------------------------------------

int XDPSSetContextParameters(DPSContext ctx, Screen *screen, int depth, Drawable drawable,
                             int height, XStandardColormap *rgbMap, XStandardColormap *grayMap,
                             unsigned int flags)
{
    // Every check comes before the single wrap at the end, so a refused value leaves the context's
    // parameters as they were.
    ContextShare rec = FindContextShareRec(ctx);
    if (!rec)
        return dps_status_unregistered_context;
    Display *dpy = displayOf(ctx);
    const unsigned int all = XDPSContextScreenDepth | XDPSContextDrawable | XDPSContextRGBMap |
                             XDPSContextGrayMap;
    if ((flags & all) && !dpy)
        return dps_status_illegal_value;

    GContext gcID = 0;
    if (flags & XDPSContextScreenDepth) {
        if (!screen || DisplayOfScreen(screen) != dpy)
            return dps_status_illegal_value;
        GC gc = GetDepthGC(infoOf(rec, ctx), XScreenNumberOfScreen(screen), depth);
        if (!gc)
            return dps_status_illegal_value;
        // The context needs the GC's X resource ID; the GC pointer means something only inside
        // this process.
        gcID = XGContextFromGC(gc);
    }
    // A drawable of None is accepted with any height; a real one needs a height of at least 1.
    if ((flags & XDPSContextDrawable) && drawable != None && height < 1)
        return dps_status_illegal_value;
    // Maps that were not asked for stay all zero, and the flags passed to the wrap mark them as
    // unused.
    XStandardColormap rgb = {}, gray = {};
    if (flags & XDPSContextRGBMap) {
        if (rgbMap)
            rgb = *rgbMap;
        else
            XDPSGetDefaultColorMaps(dpy, screen, drawable, &rgb, nullptr);
    }
    if (flags & XDPSContextGrayMap) {
        if (grayMap)
            gray = *grayMap;
        else
            XDPSGetDefaultColorMaps(dpy, screen, drawable, nullptr, &gray);
        // The wrap carries one colormap for both maps, so a gray ramp in colormap 33 cannot be set
        // together with a color cube in colormap 32.
        if ((flags & XDPSContextRGBMap) && gray.colormap != rgb.colormap)
            return dps_status_illegal_value;
    }
    if (!(flags & all))
        return dps_status_success;

    Colormap colormap = (flags & XDPSContextRGBMap) ? rgb.colormap : gray.colormap;
    // A gray ramp is described by its base pixel and red fields alone, hence no green or blue for
    // gray. The last four arguments tell which groups of values apply.
    _DPSSSetContextParameters(
        ctx, int(gcID), int(drawable), height, int(colormap), int(rgb.base_pixel),
        int(rgb.red_max), int(rgb.red_mult), int(rgb.green_max), int(rgb.green_mult),
        int(rgb.blue_max), int(rgb.blue_mult), int(gray.base_pixel), int(gray.red_max),
        int(gray.red_mult), (flags & XDPSContextScreenDepth) != 0,
        (flags & XDPSContextDrawable) != 0, (flags & XDPSContextRGBMap) != 0,
        (flags & XDPSContextGrayMap) != 0);
    return dps_status_success;
}

int XDPSSetContextDepth(DPSContext ctx, Screen *screen, int depth)
{
    return XDPSSetContextParameters(ctx, screen, depth, None, 0, nullptr, nullptr,
                                    XDPSContextScreenDepth);
}

int XDPSSetContextDrawable(DPSContext ctx, Drawable drawable, int height)
{
    if (drawable != None && height < 1)
        return dps_status_illegal_value;
    // No share record is consulted on this path, so it also serves contexts that were never
    // registered.
    _DPSSSetContextDrawable(ctx, int(drawable), height);
    return dps_status_success;
}

int XDPSSetContextRGBMap(DPSContext ctx, XStandardColormap *map)
{
    return XDPSSetContextParameters(ctx, nullptr, 0, None, 0, map, nullptr, XDPSContextRGBMap);
}

int XDPSSetContextGrayMap(DPSContext ctx, XStandardColormap *map)
{
    return XDPSSetContextParameters(ctx, nullptr, 0, None, 0, nullptr, map, XDPSContextGrayMap);
}

int XDPSPushContextParameters(DPSContext ctx, Screen *screen, int depth, Drawable drawable,
                              int height, XStandardColormap *rgbMap,
                              XStandardColormap *grayMap, unsigned int flags,
                              DPSPointer *pushCookie)
{
    if (!FindContextShareRec(ctx))
        return dps_status_unregistered_context;
    // The state is saved and the cookie set even if the parameters are then refused. A pop is
    // therefore due after every status except dps_status_unregistered_context.
    DPSgsave(ctx);
    int status =
        XDPSSetContextParameters(ctx, screen, depth, drawable, height, rgbMap, grayMap, flags);
    *pushCookie = ctx;
    return status;
}

int XDPSPopContextParameters(DPSPointer pushCookie)
{
    DPSContext ctx = static_cast<DPSContext>(pushCookie);
    // The cookie is the context itself. If it was unregistered since the push, no grestore is
    // sent.
    if (!FindContextShareRec(ctx))
        return dps_status_illegal_value;
    DPSgrestore(ctx);
    return dps_status_success;
}

// ---- Graphics states and user objects ------------------------------------------

int XDPSCaptureContextGState(DPSContext ctx, int *gstate)
{
    *gstate = int(newUserObjectIndex());
    // The new index belongs to the caller, who gives the state up with XDPSFreeContextGState.
    _DPSSCaptureGState(ctx, *gstate);
    return dps_status_success;
}

int XDPSUpdateContextGState(DPSContext ctx, int gstate)
{
    _DPSSUpdateGState(ctx, gstate);
    return dps_status_success;
}

int XDPSFreeContextGState(DPSContext ctx, int gstate)
{
    _DPSSUndefineUserObject(ctx, gstate);
    return dps_status_success;
}

int XDPSSetContextGState(DPSContext ctx, int gstate)
{
    _DPSSRestoreGState(ctx, gstate);
    return dps_status_success;
}

int XDPSPushContextGState(DPSContext ctx, int gstate, DPSPointer *pushCookie)
{
    // The save must precede the switch to gstate, so that XDPSPopContextGState brings back what
    // was current before the push.
    DPSgsave(ctx);
    _DPSSRestoreGState(ctx, gstate);
    *pushCookie = ctx;
    return dps_status_success;
}

int XDPSPopContextGState(DPSPointer pushCookie)
{
    DPSgrestore(static_cast<DPSContext>(pushCookie));
    return dps_status_success;
}

long DPSDefineAsUserObj(DPSContext ctx)
{
    long index = newUserObjectIndex();
    // The index is chosen on the client side and passed in, so nothing has to be read back from
    // the context.
    _DPSSDefineUserObject(ctx, int(index));
    return index;
}

void DPSRedefineUserObj(DPSContext ctx, long index)
{
    _DPSSDefineUserObject(ctx, int(index));
}

void DPSUndefineUserObj(DPSContext ctx, long index)
{
    _DPSSUndefineUserObject(ctx, int(index));
}

long DPSReserveUserObjIndices(DPSContext, int count)
{
    long first = newUserObjectIndex();
    // The first index is already taken, so count - 1 more are drawn: for a count of 4 the loop
    // runs three times. A count of 0 or less still uses up one index.
    for (int i = 1; i < count; i++)
        DPSNewUserObjectIndex();
    return first;
}

// Indices are not recycled, so there is nothing to do.
void DPSReturnUserObjIndices(DPSContext, long, int) {}

long PSDefineAsUserObj(void)
{
    return DPSDefineAsUserObj(DPSGetCurrentContext());
}

void PSRedefineUserObj(long index)
{
    DPSRedefineUserObj(DPSGetCurrentContext(), index);
}

void PSUndefineUserObj(long index)
{
    DPSUndefineUserObj(DPSGetCurrentContext(), index);
}

long PSReserveUserObjIndices(int count)
{
    return DPSReserveUserObjIndices(DPSGetCurrentContext(), count);
}

void PSReturnUserObjIndices(long first, int count)
{
    DPSReturnUserObjIndices(DPSGetCurrentContext(), first, count);
}

// ---- Echo ------------------------------------------------------------------------

int XDPSChainTextContext(DPSContext ctx, Bool on)
{
    ContextShare rec = FindContextShareRec(ctx);
    if (!rec)
        return dps_status_unregistered_context;
    // Both sides are reduced to true or false, so an on value of 5 matches an echoOn of 1 and the
    // echo context is not chained twice.
    if ((on != 0) == (rec->echoOn != 0))
        return dps_status_success;
    if (on) {
        if (!rec->echoContext) {
            rec->echoContext = DPSCreateTextContext(DPSDefaultTextBackstop, DPSDefaultErrorProc);
            if (!rec->echoContext)
                return dps_status_no_echo_context;
        }
        DPSChainContext(ctx, rec->echoContext);
        rec->echoOn = 1;
    } else {
        // Reached only while echo is on, so echoContext is set. It is kept for the next time echo
        // is turned on and destroyed in XDPSUnregisterContext.
        DPSUnchainContext(rec->echoContext);
        rec->echoOn = 0;
    }
    return dps_status_success;
}
