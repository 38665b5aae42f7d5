// Records of the X client: one per display that has had a context, one per
// context (lent to its space by the space's first context), and the calls
// between the X client and the protocol layer.
#ifndef DPS_XDPSPRIVATE_H
#define DPS_XDPSPRIVATE_H

#include "XDPSClient.h"
#include "XDPSProtocol.h"
#include "dpsprivate.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _t_XDPSDisplayRec {
    Display *dpy;
    int firstEvent; /* what XDPSLInit returned */
    struct _t_XDPSDisplayRec *next;
    unsigned char numFormat;       /* always 128: high-order first, IEEE */
    unsigned char serverNumFormat; /* what the server or agent announced */
} XDPSDisplayRec, *XDPSDisplayRecord;

struct _t_XDPSPrivContextRec {
    Display *dpy;
    Drawable drawable;
    GC gc;
    int x;
    int y;
    unsigned int eventmask;
    XStandardColormap *grayramp;  /* XDPS_DEFAULT_COLORMAP: the default */
    XStandardColormap *ccube;
    unsigned int actual;
    DPSContext ctx;   /* back pointer */
    XID cxid;         /* 0 while there is none */
    char newObjFormat[4]; /* the object-format digit */
    int secure;
};

extern int XDPSQuitBlocking;

XDPSDisplayRecord XDPSFindDisplayRecord(Display *dpy);
XDPSPrivContext XDPSCreatePrivContextRec(Display *dpy, Drawable draw, GC gc, int x, int y,
                                         unsigned int eventMask, XStandardColormap *grayRamp,
                                         XStandardColormap *colorCube, unsigned int actual,
                                         int secure);
int DPSCreatePrivContext(XDPSPrivContext wh, DPSContext ctx, DPSContextID *cid,
                         DPSSpaceID *sid, int newSpace, DPSClientPrintProc printProc);
void DPSIncludePrivContext(XDPSPrivContext wh, DPSContext ctx, long cid, DPSSpaceID sid,
                           DPSClientPrintProc printProc);
void DPSinnerProcWriteData(DPSContext ctx, const char *buf, unsigned int count);
void DPSSendPostScript(XDPSPrivContext wh, DPSClientPrintProc printProc, DPSContextID cid,
                       const char *buf, unsigned int count);
int DPSPrivateCheckWait(DPSContext ctx);
void XDPSForceEvents(Display *dpy);
void XDPSPrivZapDpy(Display *dpy);
void XDPSSendUnfreeze(Display *dpy, XID cxid);
void DPSSendInterrupt(XDPSPrivContext wh, DPSContextID cid);
void DPSSendEOF(XDPSPrivContext wh, DPSContextID cid);
void DPSSendTerminate(XDPSPrivContext wh, DPSContextID cid);
void DPSSendDestroySpace(XDPSPrivContext wh, DPSSpaceID sid);
void XDPSExtensionNotInitialized(void);
void DPSServicePostScript(void);

/* The X client's procedures behind the core's seam. */
void XDPSFlushContextProc(DPSContext ctx);
void XDPSResetContextProc(DPSContext ctx);
void XDPSAwaitReturnValuesProc(DPSContext ctx);
void XDPSInterruptProc(DPSContext ctx);
void XDPSDestroyPrivContext(DPSContext ctx);
void XDPSDestroyPrivSpace(DPSSpace space);

/* Event handlers registered with the protocol layer. */
void XDPSOutputEventHandler(XEvent *event);
void XDPSStatusEventHandler(XEvent *event);
void XDPSReadyEventHandler(XEvent *event);

/* The output procedure every context's output goes to. */
extern DPSClientPrintProc XDPSOutputProc;

#ifdef __cplusplus
}
#endif

#endif
