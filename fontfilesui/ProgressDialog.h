// The catalog program's progress dialog of an install from the disc: an
// information dialog whose only button reads Cancel and sets the cancel
// flag of the run (InstallProgress.h).
#ifndef FONTFILESUI_PROGRESSDIALOG_H
#define FONTFILESUI_PROGRESSDIALOG_H

#include <X11/Intrinsic.h>

// Shows `text` in the progress dialog "infodialog" (made on first use as a
// child of `parent`), with its Cancel button sensitive again; returns it.
// The text is on the screen when this returns: a dialog that was down is
// first given a moment to be mapped by the window manager.
Widget PostInstallProgress(Widget parent, const char* text);
// New text in the progress dialog, when it exists, shown at once.
void update_infodialog_message(const char* text);
// Draws what the progress dialog shows now, when it exists.
void redraw_install_progress();
// Cancel can no longer be pressed (the run is past its items).
void desensitize_infodialog_cancel();
// Takes the progress dialog down, when it exists.
void pop_down_info();
// The progress dialog, or nullptr before the first run.
Widget progress_dialog();
// The progress dialog's Cancel button, or nullptr before the first run.
Widget progress_cancel_button();

// Dispatches the button presses and releases that wait in the queue for the
// widget's window, and nothing else: how a long install notices Cancel.
void UpdateButtonEvent(Widget widget);

// The Cancel button's callback: sets the cancel flag.
void progress_cancel_cb(Widget widget, XtPointer clientData, XtPointer callData);

#endif
