// Sending a context's bytes, the blocking wait for its output, waiting for
// the results of a wrap, and the reset, interrupt, flush and destroy
// procedures of X contexts.
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "DPSCAP.h"
#include "XDPSPrivate.h"
#include "XDPSShare.h"

int XDPSQuitBlocking = 0;

// Rounds of asking the server in a reset before giving up on the context.
static const int resetQueryRounds = 3;
// Times a frozen context is told to unfreeze before a reset goes on.
static const int resetUnfreezeTries = 5;

// Longest wait on the sockets before what has arrived is read anyway.
static const int safetyMs = 1000;

// Set when the last blocking wait of DPSSendPostScript could not go on.
static bool waitFailed = false;

static DPSClientPrintProc outputProc()
{
    return XDPSOutputProc ? XDPSOutputProc : DPSclientPrintProc;
}

// A wait that cannot end with results gives up on them, so the wrap returns.
static void abandonResults(DPSContext ctx)
{
    DPSSafeSetLastNameIndex(ctx);
    ctx->resultTable = nullptr;
    ctx->resultTableLength = 0;
}

static void forceEvents(Display *dpy, bool agentToo);

// Blocks until an output or status event of a waiting context ends the
// wait (0), or the connection is lost (-1). What is already queued is taken
// before blocking, so nothing read earlier is waited for again. An agent
// that leaves the wait unanswered for its time limit has its display given
// up, as for a reply or a sync: a program never waits on it for good.
static int blockingWait(Display *dpy)
{
    using Clock = std::chrono::steady_clock;
    XDPSQuitBlocking = 0;
    DPSCAPConnection agent = XDPSLGetAgent(dpy);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(DPSCAPReplyTimeLimit());
    for (;;) {
        // The agent's connection is read by the wait below whenever it is
        // readable: a look at it here would cost a call and find nothing.
        forceEvents(dpy, false);
        if (XDPSQuitBlocking)
            return 0;
        int wait = safetyMs;
        if (agent) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                DPSCAPFail(agent, ETIMEDOUT);
                return -1;
            }
            if (left.count() < wait)
                wait = int(left.count());
        }
        // A handler's own Xlib calls may take events off the socket into
        // the connection's buffers, where the socket no longer shows them:
        // every so often they are read without the socket's word.
        int woken = XDPSLWaitForInput(dpy, wait);
        if (woken < 0)
            return -1;
        if (woken == 0)
            continue;
        forceEvents(dpy, false);
        if (XDPSQuitBlocking)
            return 0;
        XNoOp(dpy);
    }
}

void XDPSForceEvents(Display *dpy)
{
    forceEvents(dpy, true);
}

static void forceEvents(Display *dpy, bool agentToo)
{
    XDPSLReadInput(dpy, agentToo);
    XEvent event;
    // The reading left every event in the queue: an empty one needs no sweep
    // (XCheckIfEvent would read the socket twice more to find nothing).
    while (XQLength(dpy) > 0 &&
           XCheckIfEvent(
               dpy, &event,
               [](Display *, XEvent *e, XPointer) -> Bool { return (e->type & 0x7f) == 0; },
               nullptr)) {
        XErrorHandler handler = XSetErrorHandler(nullptr);
        XSetErrorHandler(handler);
        if (handler && event.type < 256)
            handler(dpy, &event.xerror);
    }
    // The sweep read what had arrived since.
    XDPSLRunDeferred(dpy);
}

void DPSinnerProcWriteData(DPSContext ctx, const char *buf, unsigned int count)
{
    if (ctx->wh)
        DPSSendPostScript(ctx->wh, DPSclientPrintProc, ctx->cid, buf, count);
}

void DPSSendPostScript(XDPSPrivContext wh, DPSClientPrintProc printProc, DPSContextID,
                       const char *buf, unsigned int count)
{
    DPSContext ctx = wh->ctx;
    if (!XDPSFindDisplayRecord(wh->dpy)) {
        // The display has closed: the output has ended.
        if (printProc)
            printProc(ctx, nullptr, 0);
        if (!buf && ctx && ctx->resultTable) {
            waitFailed = true;
            abandonResults(ctx);
            if (ctx->errorProc)
                ctx->errorProc(ctx, DPS_ERR_CLOSED_DISPLAY, (unsigned long)-1, 0);
        }
        return;
    }
    Display *dpy = wh->dpy;
    if (count > 0 && buf)
        XDPSLGiveInput(dpy, wh->cxid, buf, int(count));
    if (!buf) {
        XDPSLFlush(dpy);
        if (blockingWait(dpy) < 0 && ctx) {
            waitFailed = true;
            abandonResults(ctx);
            if (ctx->errorProc)
                ctx->errorProc(ctx, DPS_ERR_CLOSED_DISPLAY,
                               (unsigned long)ConnectionNumber(dpy), 0);
        }
    }
    if (ctx)
        DPSCheckRaiseError(ctx);
}

int DPSPrivateCheckWait(DPSContext ctx)
{
    if (ctx->creator && !ctx->zombie)
        return 0;
    DPSSafeSetLastNameIndex(ctx);
    if (ctx->errorProc)
        ctx->errorProc(ctx, ctx->zombie ? DPS_ERR_DEAD_CONTEXT : DPS_ERR_INVALID_ACCESS,
                       (unsigned long)ctx, 0);
    return 1;
}

static Bool isDPSEvent(Display *, XEvent *event, XPointer)
{
    return XDPSIsDPSEvent(event);
}

void XDPSAwaitReturnValuesProc(DPSContext ctx)
{
    if (!ctx->creator) {
        abandonResults(ctx);
        if (ctx->errorProc)
            ctx->errorProc(ctx, DPS_ERR_INVALID_ACCESS, 0, 0);
        return;
    }
    if (ctx->resultTable && (!ctx->wh || !XDPSFindDisplayRecord(ctx->wh->dpy))) {
        // The display has closed: nothing of it may be touched.
        if (ctx->wh)
            DPSSendPostScript(ctx->wh, outputProc(), ctx->cid, nullptr, 0);
        return;
    }
    if (ctx->resultTable) {
        Display *dpy = ctx->wh->dpy;
        if (XDPSLGetWrapWaitingFlag(dpy)) {
            abandonResults(ctx);
            if (ctx->errorProc)
                ctx->errorProc(ctx, DPS_ERR_RECURSIVE_WAIT, (unsigned long)dpy, 0);
            return;
        }
        XDPSLSetWrapWaitingFlag(dpy, 1);
        DPSHandlerFrame frame;
        DPSPushHandler(&frame);
        if (setjmp(frame.jumpBuffer) != 0) {
            XDPSLSetWrapWaitingFlag(dpy, 0);
            DPSRaise(frame.raisedCode, frame.raisedArg);
            return;
        }
        DPSFlushContext(ctx);
        bool answered = true;
        while (ctx->resultTable) {
            if (ctx->zombie) {
                abandonResults(ctx);
                if (ctx->errorProc)
                    ctx->errorProc(ctx, DPS_ERR_DEAD_CONTEXT, (unsigned long)ctx, 0);
                answered = false;
                break;
            }
            if (!XDPSLGetPassEventsFlag(dpy)) {
                waitFailed = false;
                DPSSendPostScript(ctx->wh, outputProc(), ctx->cid, nullptr, 0);
                if (waitFailed) {
                    answered = false;
                    break;
                }
                continue;
            }
            XEvent event;
            DPSCAPConnection agent = XDPSLGetAgent(dpy);
            if (!XDPSLWaitForEvent(dpy, &event, isDPSEvent, nullptr,
                                   agent ? DPSCAPReplyTimeLimit() : -1)) {
                if (agent)
                    DPSCAPFail(agent, ETIMEDOUT);
                abandonResults(ctx);
                if (ctx->errorProc)
                    ctx->errorProc(ctx, DPS_ERR_CLOSED_DISPLAY,
                                   (unsigned long)ConnectionNumber(dpy), 0);
                answered = false;
                break;
            }
            if (!XDPSDispatchEvent(&event))
                DPSCantHappen();
        }
        DPSPopHandler(&frame);
        XDPSLSetWrapWaitingFlag(dpy, 0);
        if (!answered)
            return;
    }
    if (ctx->space && ctx->space->lastNameIndex < ctx->lastNameIndex)
        ctx->space->lastNameIndex = ctx->lastNameIndex;
}

void XDPSFlushContextProc(DPSContext ctx)
{
    if (ctx->wh && XDPSFindDisplayRecord(ctx->wh->dpy))
        XDPSLFlush(ctx->wh->dpy);
}

void XDPSInterruptProc(DPSContext ctx)
{
    DPSSendInterrupt(ctx->wh, ctx->cid);
}

// Waits up to ms milliseconds for something to arrive, then reads it; the
// reset's pauses end early when the context's status comes.
static bool pauseAndRead(Display *dpy, int ms)
{
    int r = XDPSLWaitForInput(dpy, ms);
    XDPSForceEvents(dpy);
    return r >= 0;
}

void XDPSResetContextProc(DPSContext ctx)
{
    XDPSPrivContext wh = ctx->wh;
    if (!wh || !wh->cxid || !XDPSFindDisplayRecord(wh->dpy)) {
        ctx->eofReceived = 0;
        return;
    }
    Display *dpy = wh->dpy;
    int status = XDPSLGetStatus(dpy, wh->cxid);
    for (int tries = 0; status == DPS_STATUS_FROZEN && tries < resetUnfreezeTries; tries++) {
        XDPSSendUnfreeze(dpy, wh->cxid);
        pauseAndRead(dpy, 2000);
        status = XDPSLGetStatus(dpy, wh->cxid);
    }
    XDPSForceEvents(dpy);
    if (status != 0) {
        XDPSLReset(dpy, wh->cxid);
        XDPSLFlush(dpy);
        XDPSForceEvents(dpy);
        int current = ctx->lastStatus;
        int tries = 0, limit = 2, rounds = 0;
        while (current != DPS_STATUS_NEEDS_INPUT && current != DPS_STATUS_ZOMBIE) {
            if (current == DPS_STATUS_FROZEN)
                XDPSSendUnfreeze(dpy, wh->cxid);
            if (tries <= limit) {
                if (!pauseAndRead(dpy, 2000))
                    break;
                current = ctx->lastStatus;
                tries++;
            } else {
                if (++rounds > resetQueryRounds) {
                    DPSWarnProc(ctx, "context did not finish its reset");
                    break;
                }
                current = XDPSLGetStatus(dpy, wh->cxid);
                tries = 0;
                limit = limit >= 31 ? 2 : limit + 1;
            }
        }
    }
    ctx->eofReceived = 0;
}

void XDPSDestroyPrivContext(DPSContext ctx)
{
    // What the sharing utilities keep for a registered context goes with it.
    XDPSUnregisterContext(ctx);
    XDPSPrivContext wh = ctx->wh;
    if (wh && wh->cxid && XDPSFindDisplayRecord(wh->dpy)) {
        if (ctx->creator)
            DPSSendTerminate(wh, ctx->cid);
        else
            XDPSSetStatusMask(ctx, 0, 15, 0);
    }
    if (wh && !(ctx->space && ctx->space->wh == wh))
        free(wh);
    ctx->wh = nullptr;
}

void XDPSDestroyPrivSpace(DPSSpace space)
{
    if (space->creator && space->wh)
        DPSSendDestroySpace(space->wh, space->sid);
    free(space->wh);
    space->wh = nullptr;
}
