// The output, status and ready events of contexts: the handlers the
// protocol layer calls, and the classification and dispatch of events that
// the application receives itself.
#include "XDPSPrivate.h"

void XDPSOutputEventHandler(XEvent *event)
{
    XDPSLOutputEvent *oe = reinterpret_cast<XDPSLOutputEvent *>(event);
    XDPSDisplayRecord rec = XDPSFindDisplayRecord(oe->display);
    // Output is offset 0 from firstEvent, so the type must equal firstEvent exactly; an event on a
    // display without a record is dropped.
    if (!rec || rec->firstEvent != oe->type)
        return;
    DPSContext ctx = XDPSContextFromXID(oe->display, oe->cxid);
    if (!ctx)
        return;
    // The flag is raised before the print procedure runs, so code called from that procedure
    // already sees it set.
    if (ctx->resultTable)
        XDPSQuitBlocking = 1;
    // The length is clamped to 0..24 before the cast: 40 becomes 24, and -3 becomes 0 instead of a
    // huge unsigned count.
    int length = oe->length < 0 ? 0 : oe->length > 24 ? 24 : oe->length;
    // When XDPSOutputProc is set it takes the output of every context; otherwise
    // DPSclientPrintProc does.
    DPSClientPrintProc proc = XDPSOutputProc ? XDPSOutputProc : DPSclientPrintProc;
    proc(ctx, oe->data, unsigned(length));
}

void XDPSStatusEventHandler(XEvent *event)
{
    XDPSLStatusEvent *se = reinterpret_cast<XDPSLStatusEvent *>(event);
    DPSContext ctx = XDPSContextFromXID(se->display, se->cxid);
    if (!ctx)
        return;
    // The context is updated before statusProc is called, so the callback finds the new status and
    // zombie mark already in place. A later status other than zombie does not clear the mark here.
    ctx->lastStatus = se->status;
    if (se->status == DPS_STATUS_ZOMBIE) {
        ctx->zombie = 1;
        if (ctx->resultTable)
            XDPSQuitBlocking = 1;
    }
    if (ctx->statusProc)
        ctx->statusProc(ctx, se->status);
}

void XDPSReadyEventHandler(XEvent *event)
{
    XDPSLReadyEvent *ye = reinterpret_cast<XDPSLReadyEvent *>(event);
    DPSContext ctx = XDPSContextFromXID(ye->display, ye->cxid);
    if (ctx && ctx->readyProc)
        ctx->readyProc(ctx, ye->val);
}

// Returns the mode in force before the call. A value of how that is neither constant changes
// nothing, so such a call only queries the mode.
int XDPSSetEventDelivery(Display *dpy, int how)
{
    int previous = XDPSLGetPassEventsFlag(dpy) ? DPS_EVENTS_PASS : DPS_EVENTS_DISPATCH;
    if (how == DPS_EVENTS_PASS)
        XDPSLSetPassEventsFlag(dpy, 1);
    else if (how == DPS_EVENTS_DISPATCH)
        XDPSLSetPassEventsFlag(dpy, 0);
    return previous;
}

// The kind of a Display PostScript event (0 output, 1 status, 2 ready), or
// -1; on an agent display the queued message's kind.
static int eventKind(XEvent *event, int *agentKind)
{
    *agentKind = CSDPS_EVENT_NONE;
    Display *dpy = event->xany.display;
    XDPSDisplayRecord rec = dpy ? XDPSFindDisplayRecord(dpy) : nullptr;
    if (!rec)
        return -1;
    // A nonzero firstEvent marks a display whose three event types are numbered in a row from it.
    // With firstEvent 90, type 91 gives 1 (status) and type 93 gives offset 3, hence -1. agentKind
    // stays CSDPS_EVENT_NONE on this path, which is how callers tell the two kinds of display
    // apart.
    if (rec->firstEvent != 0) {
        int offset = event->type - rec->firstEvent;
        return offset >= 0 && offset <= 2 ? offset : -1;
    }
    *agentKind = XDPSLGetCSDPSFakeEventType(dpy, event);
    switch (*agentKind) {
    case CSDPS_EVENT_OUTPUT:
    case CSDPS_EVENT_OUTPUT_WITH_LEN:
        return 0;
    case CSDPS_EVENT_STATUS:
        return 1;
    case CSDPS_EVENT_READY:
        return 2;
    default:
        return -1;
    }
}

Bool XDPSIsDPSEvent(XEvent *event)
{
    int agentKind;
    return eventKind(event, &agentKind) >= 0;
}

Bool XDPSIsOutputEvent(XEvent *event)
{
    int agentKind;
    return eventKind(event, &agentKind) == 0;
}

Bool XDPSIsStatusEvent(XEvent *event, DPSContext *ctx, int *status)
{
    int agentKind;
    // On False, neither ctx nor status is written.
    if (eventKind(event, &agentKind) != 1)
        return False;
    Display *dpy = event->xany.display;
    if (agentKind != CSDPS_EVENT_NONE) {
        void *found = nullptr;
        XDPSLGetCSDPSStatus(dpy, event, &found, status);
        if (ctx)
            *ctx = static_cast<DPSContext>(found);
        return True;
    }
    XDPSLStatusEvent *se = reinterpret_cast<XDPSLStatusEvent *>(event);
    // An XID with no known context stores null here, yet the result is still True, so callers must
    // check the context.
    if (ctx)
        *ctx = XDPSContextFromXID(dpy, se->cxid);
    if (status)
        *status = se->status;
    return True;
}

Bool XDPSIsReadyEvent(XEvent *event, DPSContext *ctx, int *i0, int *i1, int *i2, int *i3)
{
    int agentKind;
    if (eventKind(event, &agentKind) != 2)
        return False;
    Display *dpy = event->xany.display;
    int val[4];
    DPSContext found;
    if (agentKind != CSDPS_EVENT_NONE) {
        void *c = nullptr;
        XDPSLGetCSDPSReady(dpy, event, &c, val);
        found = static_cast<DPSContext>(c);
    } else {
        XDPSLReadyEvent *ye = reinterpret_cast<XDPSLReadyEvent *>(event);
        found = XDPSContextFromXID(dpy, ye->cxid);
        for (int i = 0; i < 4; i++)
            val[i] = ye->val[i];
    }
    if (ctx)
        *ctx = found;
    // Both paths have filled val by now, so a caller may pass null for any of the four values it
    // does not want.
    int *out[4] = {i0, i1, i2, i3};
    for (int i = 0; i < 4; i++)
        if (out[i])
            *out[i] = val[i];
    return True;
}

Bool XDPSDispatchEvent(XEvent *event)
{
    int agentKind;
    int kind = eventKind(event, &agentKind);
    if (kind < 0)
        return False;
    // Agent messages take their own dispatcher, which needs agentKind because kind 0 covers two
    // output forms; its result is returned as is.
    if (agentKind != CSDPS_EVENT_NONE)
        return XDPSLDispatchCSDPSFakeEvent(event->xany.display, event, agentKind);
    switch (kind) {
    case 0:
        XDPSOutputEventHandler(event);
        break;
    case 1:
        XDPSStatusEventHandler(event);
        break;
    default:
        XDPSReadyEventHandler(event);
        break;
    }
    // True means the event was recognized, even if the handler dropped it for want of a context.
    return True;
}
