/*
 * Guarded sections around viewer calls that may raise an error. The viewer
 * unwinds by calling the frame's restore procedure, which long-jumps back
 * here, so nothing with a destructor may be alive between PI_DURING and
 * PI_HANDLER: code inside is written in plain C style.
 *
 *   PI_DURING
 *     ...viewer calls...
 *   PI_HANDLER
 *     code = PI_ERROR_CODE;
 *   PI_END_HANDLER
 *
 * Expects gCoreHFT and gExtensionID in scope.
 */
#ifndef NETLACE_PIGUARD_H
#define NETLACE_PIGUARD_H

#include "PIHost.h"

typedef struct PIFrame {
  jmp_buf env;
} PIFrame;

inline void RestorePluginFrame(void *frame) { longjmp(((PIFrame *)frame)->env, 1); }

#define PI_DURING                                                                    \
  {                                                                                  \
    PIFrame piFrame_;                                                                \
    if (setjmp(piFrame_.env) == 0) {                                                 \
      HFT_PROC(gCoreHFT, kCorePushFrame, CorePushFrameProc)(                         \
          &piFrame_, (RestoreFrameProc)HFT_PROC(gCoreHFT, kCoreNewCallback,          \
                                                CoreNewCallbackProc)(                \
                         (HFTEntry)RestorePluginFrame, gExtensionID));

#define PI_HANDLER                                     \
      HFT_PROC(gCoreHFT, kCorePopFrame, CorePopFrameProc)(); \
    } else {                                           \
      HFT_PROC(gCoreHFT, kCorePopFrame, CorePopFrameProc)();

#define PI_END_HANDLER \
    }                  \
  }

#define PI_ERROR_CODE (HFT_PROC(gCoreHFT, kCoreErrorCode, CoreErrorCodeProc)())

#endif
