// The splash window: the picture in a border-only popup, centred on the
// screen, taken down by a click or by the window manager's Close and shown
// again by About.
#ifndef INSTALLER_INSTALLERSPLASH_H
#define INSTALLER_INSTALLERSPLASH_H

#include "InstallerData.h"

#include <X11/Intrinsic.h>

// Pops the splash up (creating it on the first call) and returns its shell.
Widget splash_screen(InstallerData* record);

// The action "ss_down": pops the record's splash down and cancels the
// start-up timeout when it is still pending.
void ss_down(Widget widget, XEvent* event, String* params, Cardinal* paramCount);

#endif
