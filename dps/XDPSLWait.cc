// Waiting on a display: reading what has arrived on the X connection and on
// the agent's, and blocking until one of them has more. A wait ends with an
// error instead of blocking for ever once the agent's connection is gone.
#include <poll.h>

#include <cerrno>
#include <chrono>

#include "DPSCAP.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

void XDPSLReadInput(Display *dpy, bool agentToo)
{
    // Reading runs the converters, which queue what they found. Xlib's own
    // XEventsQueued reads nothing while its queue holds events, yet events
    // may already have left the socket for the connection's buffers, where
    // no wait on the socket would see them.
    LockDisplay(dpy);
    _XEventsQueued(dpy, QueuedAfterFlush);
    UnlockDisplay(dpy);
    if (DPSCAPConnection agent = agentToo ? XDPSLGetAgent(dpy) : nullptr)
        DPSCAPPollInput(agent);
    XDPSLRunDeferred(dpy);
}

int XDPSLWaitForInput(Display *dpy, int timeoutMs)
{
    DPSCAPConnection agent = XDPSLGetAgent(dpy);
    if (agent && (agent->flags & DPSCAP_IO_ERROR))
        return -1;
    pollfd fds[2];
    nfds_t count = 1;
    fds[0] = {ConnectionNumber(dpy), POLLIN, 0};
    if (agent)
        fds[count++] = {agent->fd, POLLIN, 0};
    for (;;) {
        int n = poll(fds, count, timeoutMs);
        if (n < 0) {
            if (errno == EINTR) {
                errno = 0;
                continue;
            }
            return -1;
        }
        if (n == 0)
            return 0;
        if (agent && fds[1].revents && DPSCAPPollInput(agent) < 0)
            return -1;
        return 1;
    }
}

Bool XDPSLWaitForEvent(Display *dpy, XEvent *event, Bool (*pred)(Display *, XEvent *, XPointer),
                       XPointer arg, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Bool found = XCheckIfEvent(dpy, event, pred, arg);
        // What the handlers do may read more: look again before blocking.
        bool ran = XDPSLRunDeferredWork(dpy);
        if (found)
            return True;
        if (ran)
            continue;
        int left = -1;
        if (timeoutMs >= 0) {
            auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (ms.count() <= 0)
                return False;
            left = int(ms.count());
        }
        if (XDPSLWaitForInput(dpy, left) < 0)
            return False;
    }
}
