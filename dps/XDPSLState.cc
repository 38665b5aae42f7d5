// Per-display state of the protocol layer, its accessors, and the queue of
// work that Xlib's hooks and converters leave for later: with Xlib's locking
// on, a converter runs with the display locked and must not call back into
// Xlib, so it only records what it found.
#include <deque>
#include <map>

#include "DPSCAP.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

namespace {

// Map nodes do not move, so a state pointer stays good while other displays are added, until
// dropState erases the entry.
std::map<Display *, XDPSLDisplayState> states;
// One handler for the whole process, unlike the status and ready handlers kept per display.
XDPSLEventHandler outputHandler = nullptr;

int dropState(Display *dpy, XExtCodes *)
{
    // Queued work goes too, since its entries hold this display pointer.
    XDPSLForgetDisplay(dpy);
    states.erase(dpy);
    return 0;
}

} // namespace

XDPSLDisplayState *XDPSLFindState(Display *dpy)
{
    auto it = states.find(dpy);
    return it == states.end() ? nullptr : &it->second;
}

XDPSLDisplayState *XDPSLMakeState(Display *dpy)
{
    if (XDPSLDisplayState *st = XDPSLFindState(dpy))
        return st;
    XDPSLDisplayState &st = states[dpy];
    st.dpy = dpy;
    // A private extension record of our own, so the state goes when the
    // display closes (after the hooks of the extension or agent, which are
    // registered later and so run first).
    if (XExtCodes *codes = XAddExtension(dpy))
        XESetCloseDisplay(dpy, codes->extension, dropState);
    return &st;
}

XDPSLEventHandler XDPSLOutputHandler()
{
    return outputHandler;
}

void *XDPSLGetShunt(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->shunt : nullptr;
}

void XDPSLSetShunt(Display *dpy, void *shunt)
{
    XDPSLMakeState(dpy)->shunt = shunt;
}

DPSCAPConnection XDPSLGetAgent(Display *dpy)
{
    return XDPSLAgentOf(XDPSLFindState(dpy));
}

XExtCodes *XDPSLGetCodes(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->codes : nullptr;
}

void XDPSLSetCodes(Display *dpy, XExtCodes *codes)
{
    XDPSLMakeState(dpy)->codes = codes;
}

int XDPSLGetVersion(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->version : 0;
}

void XDPSLSetVersion(Display *dpy, int version)
{
    XDPSLMakeState(dpy)->version = version;
}

void XDPSLSetTextEventHandler(Display *, XDPSLEventHandler proc)
{
    outputHandler = proc;
}

void XDPSLCallOutputEventHandler(Display *, XEvent *event)
{
    if (outputHandler)
        outputHandler(event);
}

void XDPSLSetStatusEventHandler(Display *dpy, XDPSLEventHandler proc)
{
    XDPSLMakeState(dpy)->statusHandler = proc;
}

void XDPSLCallStatusEventHandler(Display *dpy, XEvent *event)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (st && st->statusHandler)
        st->statusHandler(event);
}

void XDPSLSetReadyEventHandler(Display *dpy, XDPSLEventHandler proc)
{
    XDPSLMakeState(dpy)->readyHandler = proc;
}

void XDPSLCallReadyEventHandler(Display *dpy, XEvent *event)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (st && st->readyHandler)
        st->readyHandler(event);
}

int XDPSLGetPassEventsFlag(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->passEvents : 0;
}

void XDPSLSetPassEventsFlag(Display *dpy, int flag)
{
    XDPSLMakeState(dpy)->passEvents = flag ? 1 : 0;
}

int XDPSLGetWrapWaitingFlag(Display *dpy)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    return st ? st->wrapWaiting : 0;
}

void XDPSLSetWrapWaitingFlag(Display *dpy, int flag)
{
    XDPSLMakeState(dpy)->wrapWaiting = flag ? 1 : 0;
}

void XDPSLInitDisplayFlags(Display *dpy)
{
    XDPSLMakeState(dpy)->wrapWaiting = 0;
}

int XDPSLTestErrorCode(Display *dpy, int errorCode)
{
    XDPSLDisplayState *st = XDPSLFindState(dpy);
    if (!st || !st->codes)
        return 0;
    // With first_error at 130, code 130 gives 1, 131 gives 2 and 132 gives 3, the last only from
    // protocol version 9. Other codes give 0, meaning not one of the extension's errors.
    int offset = errorCode - st->codes->first_error;
    if (offset == 0 || offset == 1)
        return offset + 1;
    if (offset == 2 && st->version >= 9)
        return 3;
    return 0;
}

// ---- Deferred work --------------------------------------------------------

namespace {

struct Deferred {
    XDPSLDeferredKind kind;
    Display *dpy;
    // A copy, because the structure a converter fills belongs to its caller. It is left unset when
    // no event is given, and the GC kinds do not read it.
    XEvent event;
    GC gc;
};

std::deque<Deferred> deferred;
// Set while the queue is drained, so a request made by a handler neither starts a nested drain nor
// flushes through afterFunction.
bool running = false;

struct AfterRec {
    // The after-function found at installation, which afterFunction calls last.
    int (*previous)(Display *);
    bool flush;
};
// Kept after a display closes: its after-function may still run while
// Xlib takes the display down.
std::map<Display *, AfterRec> afterFunctions;

void callErrorHandler(Display *dpy, XEvent *event)
{
    // Xlib hands out the current handler only by replacing it.
    XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);
    if (handler)
        handler(dpy, &event->xerror);
}

// Event handlers are looked up now, not when the work was queued, so an event whose handler was
// removed in between is dropped.
void runOne(Deferred &item)
{
    switch (item.kind) {
    case XDPSL_DEFER_OUTPUT:
        XDPSLCallOutputEventHandler(item.dpy, &item.event);
        break;
    case XDPSL_DEFER_STATUS:
        XDPSLCallStatusEventHandler(item.dpy, &item.event);
        break;
    case XDPSL_DEFER_READY:
        XDPSLCallReadyEventHandler(item.dpy, &item.event);
        break;
    case XDPSL_DEFER_ERROR:
        callErrorHandler(item.dpy, &item.event);
        break;
    case XDPSL_DEFER_COPY_GC:
        DPSCAPPushGC(item.dpy, item.gc, 0);
        break;
    case XDPSL_DEFER_FLUSH_GC:
        DPSCAPPushGC(item.dpy, item.gc, 1);
        break;
    }
}

int afterFunction(Display *dpy)
{
    auto it = afterFunctions.find(dpy);
    AfterRec rec = it == afterFunctions.end() ? AfterRec{nullptr, false} : it->second;
    // The state check matters while a display closes, because its record here outlives its state.
    if (rec.flush && !running && XDPSLFindState(dpy)) {
        if (DPSCAPConnection agent = XDPSLGetAgent(dpy))
            N_XFlush(agent);
        XFlush(dpy);
    }
    XDPSLRunDeferred(dpy);
    return rec.previous ? rec.previous(dpy) : 0;
}

} // namespace

void XDPSLDefer(XDPSLDeferredKind kind, Display *dpy, const XEvent *event, GC gc)
{
    Deferred item;
    item.kind = kind;
    item.dpy = dpy;
    if (event)
        item.event = *event;
    item.gc = gc;
    deferred.push_back(item);
}

void XDPSLForgetDisplay(Display *dpy)
{
    for (auto it = deferred.begin(); it != deferred.end();)
        it = it->dpy == dpy ? deferred.erase(it) : it + 1;
}

void XDPSLForgetGC(GC gc)
{
    // Event entries from the converters carry a null GC, so gc must not be null here or they would
    // be removed too.
    for (auto it = deferred.begin(); it != deferred.end();)
        it = it->gc == gc ? deferred.erase(it) : it + 1;
}

void XDPSLRunDeferred(Display *dpy)
{
    XDPSLRunDeferredWork(dpy);
}

bool XDPSLRunDeferredWork(Display *)
{
    // The display argument is ignored: one call drains the work of all displays. False means
    // nothing was run, because the queue was empty or a drain is already under way.
    if (running || deferred.empty())
        return false;
    running = true;
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) != 0) {
        // A handler raised: what is left stays queued for the next call.
        running = false;
        // running had to be cleared first, or no later call would drain the queue. The exception
        // is raised again for the caller's handler; the item that raised it was already removed
        // and is not retried.
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return true;
    }
    while (!deferred.empty()) {
        // Copied and popped before it runs, because a handler may queue more work or forget
        // entries. Work added this way is handled by the same loop.
        Deferred item = deferred.front();
        deferred.pop_front();
        runOne(item);
    }
    DPSPopHandler(&frame);
    running = false;
    return true;
}

void XDPSLInstallAfterFunction(Display *dpy, bool flush)
{
    auto it = afterFunctions.find(dpy);
    int (*current)(Display *) = XSetAfterFunction(dpy, afterFunction);
    // Installing again can only widen the flush choice: a later call with false does not turn it
    // off.
    if (current == afterFunction && it != afterFunctions.end()) {
        it->second.flush = it->second.flush || flush;
        return;
    }
    // A null previous stops afterFunction from calling itself. A record left by a closed display
    // at the same address is overwritten here, since a new display starts without an
    // after-function.
    afterFunctions[dpy] = AfterRec{current == afterFunction ? nullptr : current, flush};
}

void XDPSLSetAfterProc(Display *dpy)
{
    XDPSLInstallAfterFunction(dpy, true);
}
