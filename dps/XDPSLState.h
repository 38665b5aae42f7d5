// Per-display state of the protocol layer and the work that Xlib's hooks
// leave for later. Internal to the library's X sources.
#ifndef DPS_XDPSLSTATE_H
#define DPS_XDPSLSTATE_H

#include <vector>

#include "XDPSProtocol.h"

struct XDPSLPauseRec {
    XID cxid;
    int paused;
    unsigned int pauseNumber;
};

// Everything the layer keeps for one display. It lives from the first call
// that stores something for the display until the display is closed, and is
// found by the display itself, whatever its connection's descriptor.
struct XDPSLDisplayState {
    Display *dpy = nullptr;
    void *shunt = nullptr; // the display, the agent connection, or none
    XExtCodes *codes = nullptr;
    int version = 0;
    int numberFormat = 0;
    char *floatingName = nullptr; // kept for the process
    XDPSLEventHandler statusHandler = nullptr;
    XDPSLEventHandler readyHandler = nullptr;
    unsigned char passEvents = 0;
    unsigned char wrapWaiting = 0;
    unsigned char syncMask = 0;
    // Agent displays: ordering of the two connections.
    unsigned long lastXRequest = 0;
    int gcFlushMode = 0;
    unsigned char agentArgs[2] = {0, 0};
    // Held by the state, so that they go with it, also at the program's exit.
    std::vector<XDPSLPauseRec> pauses;
    char *agentName = nullptr;
};

// The display's state, or null; never calls Xlib (hooks and converters use it).
XDPSLDisplayState *XDPSLFindState(Display *dpy);
// The display's state, made on first use (calls Xlib: not from hooks).
XDPSLDisplayState *XDPSLMakeState(Display *dpy);

// The output handler common to all displays.
XDPSLEventHandler XDPSLOutputHandler();

// The agent connection of a state, or null on an extension display.
inline DPSCAPConnection XDPSLAgentOf(const XDPSLDisplayState *st)
{
    return st && st->shunt && st->shunt != st->dpy ? static_cast<DPSCAPConnection>(st->shunt)
                                                   : nullptr;
}

// ---- Work put off by hooks and converters ----

enum XDPSLDeferredKind {
    XDPSL_DEFER_OUTPUT,
    XDPSL_DEFER_STATUS,
    XDPSL_DEFER_READY,
    XDPSL_DEFER_ERROR,
    XDPSL_DEFER_COPY_GC,
    XDPSL_DEFER_FLUSH_GC
};

// Queues an event for its handler, an X error for the error handler, or a
// GC push; never calls Xlib.
void XDPSLDefer(XDPSLDeferredKind kind, Display *dpy, const XEvent *event, GC gc);
// Runs what was queued; true when there was anything.
bool XDPSLRunDeferredWork(Display *dpy);
// Drops what was queued for a display (it is closing) or for a GC (it is freed).
void XDPSLForgetDisplay(Display *dpy);
void XDPSLForgetGC(GC gc);
// Installs the after-function that runs the queued work on this display
// (flushing both connections first when flush is set).
void XDPSLInstallAfterFunction(Display *dpy, bool flush);

// ---- Agent ordering around input (used by the request builders) ----

// Before GiveInput or NotifyWhenReady on an agent display; true when the
// two connections were put in step.
bool XDPSLAgentBeforeInput(Display *dpy, XDPSLDisplayState *st, XID cxid, bool notifyReady);
bool XDPSLForceFlush();
bool XDPSLAutoFlush();
// SetArg on the agent connection: argument 1 or 2, a byte value.
void XDPSLSendAgentArg(Display *dpy, int arg, int value);

#endif
