// Keeping an agent display's two connections in step: the agent runs a
// context's input in the order it arrives on the agent connection, which is
// not ordered with the client's X requests. Before input that follows X
// requests the context is paused; the resume travels through the X server
// behind those requests. Also the sync exchange, agent arguments and GC
// flush modes.
#include <cerrno>
#include <cstring>

#include "DPSCAP.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

namespace {

// Counts the pause records, on all displays, whose paused flag is set. Every place that sets or
// clears the flag, or drops a paused record, has to adjust it: XDPSLAgentBeforeInput skips its
// search while it is 0.
unsigned int pausedContexts = 0; // over all displays
bool forceFlush = false;
const bool autoFlush = true;

XDPSLPauseRec *findPause(XDPSLDisplayState *st, XID cxid)
{
    for (XDPSLPauseRec &p : st->pauses)
        if (p.cxid == cxid)
            return &p;
    return nullptr;
}

Bool isSyncReply(Display *, XEvent *event, XPointer arg)
{
    // The number comes back in a 32-bit field that a 64-bit long may sign-extend, so both sides
    // are cut to 32 bits. A lastSync of 0x80000000 can arrive as 0xFFFFFFFF80000000, and the cast
    // to uint32_t makes the two equal again.
    DPSCAPAgent agent = reinterpret_cast<DPSCAPAgent>(arg);
    return event->type == ClientMessage &&
           event->xclient.message_type == agent->atoms[DPSCAP_ATOM_SYNC] &&
           (unsigned long)(uint32_t)event->xclient.data.l[0] == (agent->lastSync & 0xFFFFFFFFUL);
}

void resume(Display *dpy, XDPSLDisplayState *st, XID cxid)
{
    XDPSLPauseRec *p = findPause(st, cxid);
    DPSCAPAgent agent = DPSCAPFindAgent(dpy);
    // Without a paused record nothing is sent, so a repeated call neither sends a second message
    // nor takes pausedContexts below zero.
    if (!p || !p->paused || !agent)
        return;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = dpy;
    event.xclient.window = agent->agentWindow;
    event.xclient.message_type = agent->atoms[DPSCAP_ATOM_RESUME];
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(cxid);
    event.xclient.data.l[1] = long(p->pauseNumber);
    // The message is an X request itself, so the server handles it after the requests this client
    // queued before it. The flush keeps it from waiting in Xlib's buffer while the context is
    // still paused.
    XSendEvent(dpy, agent->agentWindow, False, 0, &event);
    XFlush(dpy);
    p->paused = 0;
    pausedContexts--;
}

} // namespace

bool XDPSLForceFlush()
{
    return forceFlush;
}

bool XDPSLAutoFlush()
{
    return autoFlush;
}

int XDPSLGetSyncMask(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->syncMask : 0;
}

void XDPSLSetSyncMask(Display *dpy, int mask)
{
    // Bit 1 makes XDPSLAgentBeforeInput call XSync before input; bit 2 makes it pause and resume
    // the context instead.
    XDPSLMakeState(dpy)->syncMask = static_cast<unsigned char>(mask);
    forceFlush = (mask & 2) != 0;
}

void XDPSLReconcileRequests(Display *dpy, XID cxid)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    DPSCAPConnection agent = XDPSLAgentOf(st);
    if (!agent)
        return;
    // NextRequest is the number the next X request will get. With lastXRequest at 41 and
    // NextRequest at 42 nothing has been queued since 41, so there is nothing to wait for and the
    // agent's buffer is only flushed.
    if (st->lastXRequest == NextRequest(dpy) - 1) {
        N_XFlush(agent);
        return;
    }
    XDPSLPauseRec *p = findPause(st, cxid);
    if (!p) {
        st->pauses.push_back(XDPSLPauseRec{cxid, 0, 0});
        p = &st->pauses.back();
    }
    // A context that is already paused is counted once, but still gets a new number below. The
    // resume then carries the number of the latest pause.
    if (!p->paused) {
        p->paused = 1;
        pausedContexts++;
    }
    // The first pause of a context has number 1. A wrap to 0 is only warned about, and the pause
    // is sent all the same.
    if (++p->pauseNumber == 0)
        DPSWarnProc(nullptr, "Pause sequence wrapped around!");
    XDPSLCAPNotify(dpy, cxid, DPSCAP_NOTE_PAUSE, p->pauseNumber, 0);
}

// Returns true when a step here has put the input behind the X requests. With bit 2 set,
// XDPSLReconcileRequests pauses the context if X requests came in between, and resume then sends
// the matching message behind them. A pause left by an earlier reconcile call is ended in the same
// way. The state must not be null.
bool XDPSLAgentBeforeInput(Display *dpy, XDPSLDisplayState *st, XID cxid, bool notifyReady)
{
    DPSCAPConnection agent = XDPSLAgentOf(st);
    bool inStep = false;
    if (st->syncMask & 2) {
        XDPSLReconcileRequests(dpy, cxid);
        inStep = true;
    }
    XDPSLPauseRec *p = pausedContexts ? findPause(st, cxid) : nullptr;
    if (p && p->paused) {
        resume(dpy, st, cxid);
        // With notifyReady the agent's buffer is flushed whatever the mask. Without it, the flush
        // is left out when bit 2 is set.
        if (notifyReady ? autoFlush : !(st->syncMask & 2))
            N_XFlush(agent);
        inStep = true;
    } else if (st->syncMask & 1) {
        // The round trip returns once the server has processed every X request sent so far. It is
        // made only when no resume has just done the ordering.
        XSync(dpy, False);
        inStep = true;
    }
    return inStep;
}

void XDPSLSync(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    DPSCAPConnection conn = XDPSLAgentOf(st);
    if (!conn) {
        XSync(dpy, False);
        return;
    }
    DPSCAPAgent agent = DPSCAPFindAgent(dpy);
    if (!agent || (conn->flags & DPSCAP_IO_ERROR))
        return;
    // The agent's current request count serves as the mark of this exchange. It must be stored
    // before the wait, because isSyncReply compares each event with it.
    agent->lastSync = conn->request;
    XDPSLCAPNotify(dpy, 0, DPSCAP_NOTE_SYNC, static_cast<unsigned int>(agent->lastSync), 0);
    // Both buffers have to go out before the wait, or the agent might never see the note it is to
    // answer. The answer comes back as a client message on the X display.
    XFlush(dpy);
    N_XFlush(conn);
    // An agent that never answers gives its display up instead of hanging it.
    XEvent event;
    if (!XDPSLWaitForEvent(dpy, &event, isSyncReply, reinterpret_cast<XPointer>(agent),
                           DPSCAPReplyTimeLimit()))
        DPSCAPFail(conn, ETIMEDOUT);
}

int XDPSLSetAgentArg(Display *dpy, int arg, int value)
{
    if (arg != -1 && arg != -2)
        return 1;
    XDPSLDisplayState *st = XDPSLMakeState(dpy);
    if (st->shunt == dpy)
        return 0;
    // Arguments -1 and -2 go to slots 0 and 1, and are sent as 1 and 2. The value is kept even
    // when there is no agent yet, so that XDPSLUpdateAgentArgs can send it later.
    st->agentArgs[-arg - 1] = static_cast<unsigned char>(value);
    if (XDPSLAgentOf(st))
        XDPSLSendAgentArg(dpy, -arg, value);
    return 0;
}

void XDPSLUpdateAgentArgs(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!XDPSLAgentOf(st))
        return;
    // A slot holding 0 counts as not set and is not sent.
    for (int i = 0; i < 2; i++)
        if (st->agentArgs[i])
            XDPSLSendAgentArg(dpy, i + 1, st->agentArgs[i]);
}

void XDPSLCleanContext(Display *dpy, XID cxid)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!st)
        return;
    for (auto p = st->pauses.begin(); p != st->pauses.end(); ++p) {
        if (p->cxid == cxid) {
            // The count must go down before the record is lost. XDPSLReconcileRequests adds a
            // record only when none is found, so a context has one at most and the search can end
            // here.
            if (p->paused)
                pausedContexts--;
            st->pauses.erase(p);
            return;
        }
    }
}

void XDPSLCleanAll(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!st)
        return;
    for (const XDPSLPauseRec &p : st->pauses)
        if (p.paused)
            pausedContexts--;
    st->pauses.clear();
    st->agentArgs[0] = st->agentArgs[1] = 0;
}

void XDPSLSetGCFlushMode(Display *dpy, int mode)
{
    if (mode != 9 && mode != 10) {
        DPSWarnProc(nullptr, "DPS NX: Bogus GC flush mode.\n");
        return;
    }
    XDPSLDisplayState *st = XDPSLMakeState(dpy);
    // The mode is kept only for a display whose shunt is another display; otherwise it becomes 0.
    st->gcFlushMode = st->shunt && st->shunt != dpy ? mode : 0;
}

int XDPSLGetGCFlushMode(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->gcFlushMode : 0;
}

void XDPSLFlushGC(Display *dpy, GC gc)
{
    if (!gc)
        return;
    if (gc->dirty) {
        DPSCAPConnection agent = XDPSLGetAgent(dpy);
        if (agent && XDPSLGetGCFlushMode(dpy) == 10) {
            XGCValues values;
            memset(&values, 0, sizeof values);
            if (!XGetGCValues(dpy, gc,
                              GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin,
                              &values))
                DPSWarnProc(nullptr, "DPS NX: XGetGCValues returned False\n");
            // XGetGCValues cannot return a clip mask, so it is taken from the GC's cached values.
            values.clip_mask = gc->values.clip_mask;
            DPSCAPChangeGC(agent, gc,
                           GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin |
                               GCClipMask,
                           &values);
        }
        if (gc->dirty) {
            // _XFlushGCCache writes into the display's output buffer and needs the display lock
            // held around it.
            LockDisplay(dpy);
            _XFlushGCCache(dpy, gc);
            UnlockDisplay(dpy);
        }
    }
    XDPSLFlush(dpy);
    XDPSLRunDeferred(dpy);
}

void XDPSLSyncGCClip(Display *dpy, GC gc)
{
    unsigned long dirty = gc->dirty;
    // Marking the clip origins dirty makes XDPSLFlushGC take its dirty branch even for a GC with
    // no pending changes.
    gc->dirty |= GCClipXOrigin | GCClipYOrigin;
    XDPSLFlushGC(dpy, gc);
    gc->dirty = dirty;
    // With an agent, the sync is made only when the flush mode is 10 and the GC mode is not 1: GC
    // mode 0 with flush mode 10 syncs, with flush mode 9 it returns. Without an agent it is always
    // made.
    if (XDPSLGetAgent(dpy) && (DPSCAPGCMode() == 1 || XDPSLGetGCFlushMode(dpy) != 10))
        return;
    XDPSLSync(dpy);
}

char *XDPSLSetAgentName(Display *dpy, char *name, int all)
{
    char *previous;
    if (all) {
        previous = DPSCAPDefaultAgentName();
        DPSCAPSetDefaultAgentName(name);
    } else {
        XDPSLDisplayState *st = XDPSLMakeState(dpy);
        previous = st->agentName;
        // The pointer itself is stored, so the string must stay valid while it is set. The
        // previous pointer goes back to the caller.
        st->agentName = name;
    }
    return previous;
}

// ---- Public forms --------------------------------------------------------------

void XDPSFlushGC(Display *dpy, GC gc)
{
    if (dpy && gc)
        XDPSLFlushGC(dpy, gc);
}

void XDPSSyncGCClip(Display *dpy, GC gc)
{
    if (dpy && gc)
        XDPSLSyncGCClip(dpy, gc);
}

void XDPSReconcileRequests(DPSContext ctx)
{
    for (DPSContext c = ctx; c; c = c->chainChild) {
        // The first context in the chain without a display or an identifier ends the walk, and its
        // children are not visited.
        if (!c->wh || !c->wh->dpy || !c->wh->cxid)
            return;
        XDPSLReconcileRequests(c->wh->dpy, c->wh->cxid);
    }
}

int XDPSNXSetAgentArg(Display *dpy, int arg, int value)
{
    if (!dpy || (arg != -1 && arg != -2))
        return 1;
    return XDPSLSetAgentArg(dpy, arg, value);
}
