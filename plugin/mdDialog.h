/*
 * The dialog convention of the Unix layer: a dialog is made once on the
 * plug-in's shell, registered with the viewer, full-application modal, and
 * run by its own loop that hands every event to the viewer's dispatcher
 * until the dialog is unmanaged. A window-manager close counts as Cancel.
 */
#ifndef NETLACE_MDDIALOG_H
#define NETLACE_MDDIALOG_H

#include <Xm/Xm.h>

/* The plug-in's invisible shell, none before mdInit. */
Widget mdShell(void);

/* Registers a new dialog with the viewer and makes it modal; a close by
   the window manager then runs its Cancel callbacks and unmanages it. */
void mdSetUpDialog(Widget dialog);

/* Clears *slot when the dialog goes with the plug-in's shell, so that the
   next use makes it again. */
void mdForgetOnDestroy(Widget dialog, Widget *slot);

/* Manages the dialog and dispatches events until it is unmanaged. */
void mdRunModalLoop(Widget dialog);

#endif
