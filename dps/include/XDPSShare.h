// One Display PostScript context shared per display by the widgets that
// draw with it: each points it at its own drawable, depth and colormaps for
// a drawing, keeps graphics states as user objects, and can echo what it
// sends. Also whether a display can do Display PostScript at all, and the
// check both programs make with it.
#ifndef DPS_XDPSSHARE_H
#define DPS_XDPSSHARE_H

#include "XDPSClient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status results of the operations below. */
enum {
    dps_status_success = 0,
    dps_status_no_echo_context = 2,     /* the echo text context could not be made */
    dps_status_unregistered_context = 3,
    dps_status_illegal_value = 4
};

/* Flags of XDPSSetContextParameters: which arguments to apply. */
enum {
    XDPSContextScreenDepth = 1,
    XDPSContextDrawable = 2,
    XDPSContextRGBMap = 4,
    XDPSContextGrayMap = 8
};

/* What a push hands back for its pop. */
typedef void *DPSPointer;

void XDPSRegisterContext(DPSContext ctx, Bool makeShared);
DPSContext XDPSGetSharedContext(Display *dpy);
void XDPSDestroySharedContext(DPSContext ctx);
void XDPSUnregisterContext(DPSContext ctx);
void XDPSFreeDisplayInfo(Display *dpy);
Bool XDPSExtensionPresent(Display *dpy);
/* What a program asks before it draws: switches the automatic start of an
   agent on (the one installed beside the program, else the first on the
   search path), then XDPSExtensionPresent, which may start it. */
Bool XDPSAvailableToProgram(Display *dpy);

/* Component bits of a registered context; bit 1 is the library's own. */
int _XDPSSetComponentInitialized(DPSContext ctx, unsigned long bits);
int _XDPSTestComponentInitialized(DPSContext ctx, unsigned long bits, int *result);

int XDPSSetContextParameters(DPSContext ctx, Screen *screen, int depth, Drawable drawable,
                             int height, XStandardColormap *rgbMap,
                             XStandardColormap *grayMap, unsigned int flags);
int XDPSSetContextDepth(DPSContext ctx, Screen *screen, int depth);
int XDPSSetContextDrawable(DPSContext ctx, Drawable drawable, int height);
int XDPSSetContextRGBMap(DPSContext ctx, XStandardColormap *map);
int XDPSSetContextGrayMap(DPSContext ctx, XStandardColormap *map);
int XDPSPushContextParameters(DPSContext ctx, Screen *screen, int depth, Drawable drawable,
                              int height, XStandardColormap *rgbMap,
                              XStandardColormap *grayMap, unsigned int flags,
                              DPSPointer *pushCookie);
int XDPSPopContextParameters(DPSPointer pushCookie);

/* Graphics states kept in the server as user objects. */
int XDPSCaptureContextGState(DPSContext ctx, int *gstate);
int XDPSUpdateContextGState(DPSContext ctx, int gstate);
int XDPSFreeContextGState(DPSContext ctx, int gstate);
int XDPSSetContextGState(DPSContext ctx, int gstate);
int XDPSPushContextGState(DPSContext ctx, int gstate, DPSPointer *pushCookie);
int XDPSPopContextGState(DPSPointer pushCookie);

/* Everything sent to the context is also written as text to standard output. */
int XDPSChainTextContext(DPSContext ctx, Bool on);

/* User objects: the object on top of the operand stack under a new index. */
long DPSDefineAsUserObj(DPSContext ctx);
void DPSRedefineUserObj(DPSContext ctx, long index);
void DPSUndefineUserObj(DPSContext ctx, long index);
long DPSReserveUserObjIndices(DPSContext ctx, int count);
void DPSReturnUserObjIndices(DPSContext ctx, long first, int count);
long PSDefineAsUserObj(void);
void PSRedefineUserObj(long index);
void PSUndefineUserObj(long index);
long PSReserveUserObjIndices(int count);
void PSReturnUserObjIndices(long first, int count);

#ifdef __cplusplus
}
#endif

#endif
