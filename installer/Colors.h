// The installer's colours, taken from the OpenWindows colour resources.
#ifndef INSTALLER_COLORS_H
#define INSTALLER_COLORS_H

#include <X11/Intrinsic.h>

// Puts "*background", "*foreground", "*topShadowColor" and
// "*bottomShadowColor" into the display's database, so that every widget
// made afterwards takes them: the background is the OpenWindows window
// colour (else "#cccccc"), the foreground its window foreground (else what
// Motif computes), the shadows Motif's for that background ("White" and
// "#666666" for "#cccccc"). Changes nothing when the background cannot be
// had.
void set_background_color(Widget widget);

#endif
