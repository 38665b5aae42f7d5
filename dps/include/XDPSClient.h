// Display PostScript on X: contexts created on X drawables, whether the
// server has the extension or an agent draws for it; their status and
// events; standard colormaps; the settings of the agent transport.
#ifndef DPS_XDPSCLIENT_H
#define DPS_XDPSCLIENT_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a context. */
enum {
    DPS_STATUS_RUNNING = 1,
    DPS_STATUS_NEEDS_INPUT = 2,
    DPS_STATUS_ZOMBIE = 3, /* dead */
    DPS_STATUS_FROZEN = 4
};

/* Bits of the masks of XDPSSetStatusMask, one per status. */
enum {
    DPS_STATUS_MASK_RUNNING = 1,
    DPS_STATUS_MASK_NEEDS_INPUT = 2,
    DPS_STATUS_MASK_ZOMBIE = 4,
    DPS_STATUS_MASK_FROZEN = 8
};

/* Event delivery (XDPSSetEventDelivery). */
enum { DPS_EVENTS_PASS = 0, DPS_EVENTS_DISPATCH = 1, DPS_EVENTS_QUERY = 2 };

/* The default standard colormap in the colormap arguments of creation. */
#define XDPS_DEFAULT_COLORMAP ((XStandardColormap *)-1)

/* ---- Creation ---- */

DPSContext XDPSCreateSimpleContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                                   DPSTextProc textProc, DPSErrorProc errorProc,
                                   DPSSpace space);
DPSContext XDPSCreateContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                             unsigned int eventMask, XStandardColormap *grayRamp,
                             XStandardColormap *colorCube, unsigned int actual,
                             DPSTextProc textProc, DPSErrorProc errorProc, DPSSpace space);
DPSContext XDPSCreateSecureContext(Display *dpy, Drawable draw, GC gc, int x, int y,
                                   unsigned int eventMask, XStandardColormap *grayRamp,
                                   XStandardColormap *colorCube, unsigned int actual,
                                   DPSTextProc textProc, DPSErrorProc errorProc,
                                   DPSSpace space);
DPSContext XDPSContextFromSharedID(Display *dpy, long cid, DPSTextProc textProc,
                                   DPSErrorProc errorProc);
DPSSpace XDPSSpaceFromSharedID(Display *dpy, long sid);
DPSContext DPSContextFromContextID(DPSContext ctx, long cid, DPSTextProc textProc,
                                   DPSErrorProc errorProc);

/* ---- Lookup (null or 0 when nothing matches) ---- */

DPSContext XDPSFindContext(Display *dpy, long cid);
DPSContext XDPSContextFromXID(Display *dpy, XID cxid);
DPSSpace XDPSSpaceFromXID(Display *dpy, XID sxid);
XID XDPSXIDFromContext(Display **dpy, DPSContext ctx);
XID XDPSXIDFromSpace(Display **dpy, DPSSpace space);
int XDPSNumFormat(Display *dpy); /* -1 before the display's first context */
int XDPSGetProtocolVersion(Display *dpy);

/* ---- Control ---- */

void XDPSUnfreezeContext(DPSContext ctx);
int XDPSGetContextStatus(DPSContext ctx);
void XDPSSetStatusMask(DPSContext ctx, unsigned long enableMask, unsigned long disableMask,
                       unsigned long nextMask);
void XDPSNotifyWhenReady(DPSContext ctx, int i0, int i1, int i2, int i3);
DPSStatusProc XDPSRegisterStatusProc(DPSContext ctx, DPSStatusProc proc);
DPSReadyProc XDPSRegisterReadyProc(DPSContext ctx, DPSReadyProc proc);
long DPSNewUserObjectIndex(void);

/* ---- Events ---- */

int XDPSSetEventDelivery(Display *dpy, int how);
Bool XDPSIsDPSEvent(XEvent *event);
Bool XDPSIsOutputEvent(XEvent *event);
Bool XDPSIsStatusEvent(XEvent *event, DPSContext *ctx, int *status);
Bool XDPSIsReadyEvent(XEvent *event, DPSContext *ctx, int *i0, int *i1, int *i2, int *i3);
Bool XDPSDispatchEvent(XEvent *event);

/* ---- Encodings ---- */

void DPSChangeEncoding(DPSContext ctx, int programEncoding, int nameEncoding);
void XDPSSetContextEncoding(DPSContext ctx, int programEncoding, int nameEncoding);

/* ---- Standard colormaps ---- */

void XDPSGetDefaultColorMaps(Display *dpy, Screen *screen, Drawable draw,
                             XStandardColormap *colorCube, XStandardColormap *grayRamp);
Status XDPSCreateStandardColormaps(Display *dpy, Drawable draw, Visual *visual, int reds,
                                   int greens, int blues, int grays,
                                   XStandardColormap *colorCube, XStandardColormap *grayRamp,
                                   Bool retain);

/* ---- The agent transport ---- */

/* Client arguments of XDPSNXSetClientArg and XDPSGetNXArg. */
enum {
    XDPSNX_ARG_HOST = 0,             /* char *: host spec of the agent to use */
    XDPSNX_ARG_EXECUTABLE = 1,       /* char *: agent program, default "dpsnx.agent" */
    XDPSNX_ARG_EXTRA_ARGS = 2,       /* char **: more arguments for it, null-ended */
    XDPSNX_ARG_AUTO_LAUNCH = 3,      /* int: 1 starts an agent when none is found */
    XDPSNX_ARG_LAUNCH_TRANSPORT = 4, /* int: 0 Unix-domain, 1 TCP, 2 DECnet */
    XDPSNX_ARG_LAUNCH_PORT = 5,      /* int: -1 asks for a free port */
    XDPSNX_ARG_SYNC_XSYNC = 6,       /* Display *: sync before agent requests */
    XDPSNX_ARG_SYNC_RECONCILE = 7,   /* Display *: pause and resume around input */
    XDPSNX_ARG_SYNC_NONE = 8,        /* Display *: neither */
    XDPSNX_ARG_GC_ON_FLUSH = 9,      /* Display *: GC changes reach the agent with Xlib's */
    XDPSNX_ARG_GC_EAGER = 10,        /* Display *: GC changes reach the agent first */
    XDPSNX_ARG_SEND_BUFFER = 11      /* int: socket send buffer, 4096..65536 */
};

/* Numbers are passed as (void *)(intptr_t)n. */
int XDPSNXSetClientArg(int arg, void *value);
/* Names the agent installed beside the running program as the agent
   executable; 1 when there is one, else 0 and the name stays as it was
   (by default found through the search path). */
int XDPSNXSetAgentBesideProgram(void);
void XDPSGetNXArg(int arg, void **value);
int XDPSNXSetAgentArg(Display *dpy, int arg, int value);

void XDPSFlushGC(Display *dpy, GC gc);
void XDPSSyncGCClip(Display *dpy, GC gc);
void XDPSReconcileRequests(DPSContext ctx);

#ifdef __cplusplus
}
#endif

#endif
