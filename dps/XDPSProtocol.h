// The protocol layer: for each X display, how Display PostScript is reached
// (the server's extension or an agent over a connection of its own), the
// requests built by hand in the connection's output buffer, the replies, and
// the events handed to the X client's handlers. On an agent display it also
// keeps the two connections in step (pause and resume, sync), turns agent
// messages into events and errors, and copies GC state to the agent.
#ifndef DPS_XDPSPROTOCOL_H
#define DPS_XDPSPROTOCOL_H

#include <X11/Xlibint.h>
#include <X11/Xutil.h>

/* Xlibint.h's min and max would hide the standard library's. */
#undef min
#undef max

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_DPSCAPConnectionRec DPSCAPConnectionRec, *DPSCAPConnection;

/* Minor opcodes of the Display PostScript requests. */
enum {
    X_PSInit = 1,
    X_PSCreateContext = 2,
    X_PSCreateSpace = 3,
    X_PSGiveInput = 4,
    X_PSGetStatus = 5,
    X_PSDestroySpace = 6,
    X_PSReset = 7,
    X_PSNotifyContext = 8,
    X_PSCreateContextFromID = 9,
    X_PSXIDFromContext = 10,
    X_PSContextFromXID = 11,
    X_PSSetStatusMask = 12,
    X_PSCreateSecureContext = 13,
    X_PSNotifyWhenReady = 14
};

/* Minor opcodes of the agent's own requests (major opcode 126). */
enum { X_CAPNotify = 2, X_CAPSetArg = 3 };
#define DPSCAP_AGENT_MAJOR 126
#define DPSCAP_DPS_MAJOR 125

/* Notifications of CAPNotify. */
enum { DPSCAP_NOTE_GC_FREED = 2, DPSCAP_NOTE_SYNC = 3, DPSCAP_NOTE_PAUSE = 4 };

/* Notification kinds of NotifyContext. */
enum { DPS_NOTIFY_KILL = 0, DPS_NOTIFY_INTERRUPT = 1, DPS_NOTIFY_UNFREEZE = 2 };

/* Bytes of one GiveInput chunk below the X display's maximum request size. */
#define XDPSL_GIVEINPUT_MARGIN 16

/* Events handed to the handlers; type is the display's first event code
   plus 0 (output), 1 (status) or 2 (ready). */
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    XID cxid;
    int length; /* valid bytes of data */
    char data[24];
} XDPSLOutputEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    XID cxid;
    int status;
} XDPSLStatusEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    XID cxid;
    int val[4];
} XDPSLReadyEvent;

typedef void (*XDPSLEventHandler)(XEvent *event);

/* The five I/O procedures of one kind of connection, in this order. */
typedef struct {
    void (*flush)(void *conn);
    int (*read)(void *conn, char *buf, long n);
    void (*readPad)(void *conn, char *buf, long n);
    Status (*reply)(void *conn, xReply *rep, int extra, Bool discard);
    void (*send)(void *conn, const char *buf, long n);
} XDPSLIOProcs;

extern const XDPSLIOProcs XDPSLxIOProcs;  /* the X connection's (Xlib's own) */
extern const XDPSLIOProcs XDPSLnxIOProcs; /* the agent connection's (N_X) */

/* ---- Initialisation and per-display state (never indexed by descriptor) ---- */

int XDPSLInit(Display *dpy, int *numberFormat, char **floatingName);
void *XDPSLGetShunt(Display *dpy);      /* dpy itself, the agent connection, or null */
void XDPSLSetShunt(Display *dpy, void *shunt);
DPSCAPConnection XDPSLGetAgent(Display *dpy); /* null unless the shunt is an agent */
XExtCodes *XDPSLGetCodes(Display *dpy);
void XDPSLSetCodes(Display *dpy, XExtCodes *codes);
int XDPSLGetVersion(Display *dpy);
void XDPSLSetVersion(Display *dpy, int version);
void XDPSLSetTextEventHandler(Display *dpy, XDPSLEventHandler proc);
void XDPSLCallOutputEventHandler(Display *dpy, XEvent *event);
void XDPSLSetStatusEventHandler(Display *dpy, XDPSLEventHandler proc);
void XDPSLCallStatusEventHandler(Display *dpy, XEvent *event);
void XDPSLSetReadyEventHandler(Display *dpy, XDPSLEventHandler proc);
void XDPSLCallReadyEventHandler(Display *dpy, XEvent *event);
int XDPSLGetPassEventsFlag(Display *dpy);
void XDPSLSetPassEventsFlag(Display *dpy, int flag);
int XDPSLGetWrapWaitingFlag(Display *dpy);
void XDPSLSetWrapWaitingFlag(Display *dpy, int flag);
void XDPSLInitDisplayFlags(Display *dpy);
int XDPSLTestErrorCode(Display *dpy, int errorCode);

/* ---- Requests ---- */

XID XDPSLCreateContextAndSpace(Display *dpy, Drawable draw, GC gc, int x, int y,
                               unsigned int eventMask, XStandardColormap *grayRamp,
                               XStandardColormap *colorCube, unsigned int actual,
                               long *cpsid, XID *sxid, int secure);
XID XDPSLCreateContext(Display *dpy, XID sxid, Drawable draw, GC gc, int x, int y,
                       unsigned int eventMask, XStandardColormap *grayRamp,
                       XStandardColormap *colorCube, unsigned int actual, long *cpsid,
                       int secure);
XID XDPSLCreateSpace(Display *dpy);
void XDPSLGiveInput(Display *dpy, XID cxid, const char *data, int length);
int XDPSLGetStatus(Display *dpy, XID cxid);
void XDPSLDestroySpace(Display *dpy, XID sxid);
void XDPSLReset(Display *dpy, XID cxid);
void XDPSLNotifyContext(Display *dpy, XID cxid, int type);
XID XDPSLCreateContextFromID(Display *dpy, long cpsid, XID *sxid);
int XDPSLIDFromContext(Display *dpy, long cpsid, XID *cxid, XID *sxid);
long XDPSLContextFromXID(Display *dpy, XID cxid);
void XDPSLSetStatusMask(Display *dpy, XID cxid, unsigned long enableMask,
                        unsigned long disableMask, unsigned long nextMask);
void XDPSLNotifyWhenReady(Display *dpy, XID cxid, int val[4]);
void XDPSLFlush(Display *dpy);

/* ---- Waiting and work put off by Xlib's hooks ---- */

/* Converters and hooks run with the display locked: what they find is kept
   here and run from the after-function or the library's next call. */
void XDPSLRunDeferred(Display *dpy);
/* Reads everything that has arrived (events, agent errors), then runs what
   the converters kept. A caller whose own wait watches the agent's
   connection (and reads it when it is readable) reads the X side alone. */
void XDPSLReadInput(Display *dpy, bool agentToo = true);
/* Blocks until the X or agent connection is readable (timeoutMs < 0: no
   limit): 1 readable, 0 timed out, -1 when waiting cannot go on (select
   failed, or the agent's connection is gone). */
int XDPSLWaitForInput(Display *dpy, int timeoutMs);
/* Waits for an event that pred accepts, taking it out of the queue: True,
   or False when the connection is lost first or timeoutMs (>= 0) passes. */
Bool XDPSLWaitForEvent(Display *dpy, XEvent *event,
                       Bool (*pred)(Display *, XEvent *, XPointer), XPointer arg,
                       int timeoutMs);

/* ---- Agent ordering, messages and GC updates ---- */

int XDPSLGetSyncMask(Display *dpy);
void XDPSLSetSyncMask(Display *dpy, int mask);
void XDPSLSync(Display *dpy);
void XDPSLReconcileRequests(Display *dpy, XID cxid);
void XDPSLCAPNotify(Display *dpy, XID cxid, unsigned int notification, unsigned int data,
                    unsigned int extra);
int XDPSLSetAgentArg(Display *dpy, int arg, int value);
void XDPSLUpdateAgentArgs(Display *dpy);
void XDPSLCleanAll(Display *dpy);
void XDPSLCleanContext(Display *dpy, XID cxid);
void XDPSLSetGCFlushMode(Display *dpy, int mode);
int XDPSLGetGCFlushMode(Display *dpy);
void XDPSLFlushGC(Display *dpy, GC gc);
void XDPSLSyncGCClip(Display *dpy, GC gc);
void XDPSLSetClientMessageHandler(Display *dpy);
void XDPSLSetAfterProc(Display *dpy);
int XDPSLGetCSDPSFakeEventType(Display *dpy, XEvent *event);
Bool XDPSLDispatchCSDPSFakeEvent(Display *dpy, XEvent *event, int kind);
void XDPSLGetCSDPSStatus(Display *dpy, XEvent *event, void **ctx, int *status);
void XDPSLGetCSDPSReady(Display *dpy, XEvent *event, void **ctx, int val[4]);
char *XDPSLSetAgentName(Display *dpy, char *name, int all);

/* Kinds returned by XDPSLGetCSDPSFakeEventType. */
enum {
    CSDPS_EVENT_NONE = 0,
    CSDPS_EVENT_NOOP = 1,
    CSDPS_EVENT_OUTPUT = 2,
    CSDPS_EVENT_OUTPUT_WITH_LEN = 3,
    CSDPS_EVENT_STATUS = 4,
    CSDPS_EVENT_READY = 5
};

#ifdef __cplusplus
}
#endif

#endif
