// The PostScript the context-sharing operations send. Kept free of Xlib,
// whose Bool macro the wrap builder's names would meet.
#ifndef DPS_XDPSSHAREWRAPS_H
#define DPS_XDPSSHAREWRAPS_H

#include "dpsclient.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The sharing operations' PostScript. None is re-entrant. */
void _DPSSSetContextParameters(DPSContext ctx, int gcID, int drawable, int height, int colormap,
                               int rgbBase, int redMax, int redMult, int greenMax,
                               int greenMult, int blueMax, int blueMult, int grayBase,
                               int grayMax, int grayMult, int screenDepth, int drawableHeight,
                               int rgbMap, int grayMap);
void _DPSSSetContextDrawable(DPSContext ctx, int drawable, int height);
void _DPSSInstallDPSlibDict(DPSContext ctx);
void _DPSSCaptureGState(DPSContext ctx, int index);
void _DPSSUpdateGState(DPSContext ctx, int index);
void _DPSSRestoreGState(DPSContext ctx, int index);
void _DPSSDefineUserObject(DPSContext ctx, int index);
void _DPSSUndefineUserObject(DPSContext ctx, int index);

#ifdef __cplusplus
}
#endif

#endif
