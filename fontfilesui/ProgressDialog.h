// The state of one installation run from the disc, for the whole process:
// the progress counters, the overwrite-all answer, the Cancel request, and
// the progress dialog whose only button reads Cancel.
#ifndef FONTFILES_INSTALLPROGRESS_H
#define FONTFILES_INSTALLPROGRESS_H

#include <X11/Intrinsic.h>

// Items installed so far in this run (raised before each item), and the
// number the caller expects.
void set_count(int count);
void set_total(int total);
int install_count();
int install_total();

// Set by the overwrite question's "Yes. All"; cleared with 0 after a run.
void set_overwrite_all_flag(int flag);
int overwrite_all_flag();

// Set by the progress dialog's Cancel button.
void set_cancel_flag(int flag);
int cancel_flag();

// Shows `text` in the progress dialog "infodialog" (made on first use as a
// child of `parent`), with its Cancel button sensitive again; returns it.
Widget PostInstallProgress(Widget parent, const char* text);
// New text in the progress dialog, when it exists, shown at once.
void update_infodialog_message(const char* text);
// Cancel can no longer be pressed (the run is past its items).
void desensitize_infodialog_cancel();
// Takes the progress dialog down, when it exists.
void pop_down_info();
// The progress dialog's Cancel button, or nullptr before the first run.
Widget progress_cancel_button();

// Dispatches the button presses and releases that wait in the queue for the
// widget's window, and nothing else: how a long install notices Cancel.
void UpdateButtonEvent(Widget widget);

// The Cancel button's callback: sets the cancel flag.
void progress_cancel_cb(Widget widget, XtPointer clientData, XtPointer callData);

#endif
