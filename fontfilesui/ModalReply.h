// The questions of an install and the installer's dialog family: dialogs
// made once, full-application modal, shown with a text and waited for with
// the one modal wait (waitForReply, ReplyWord.h), so a window manager's
// Close or the dialog's destruction ends the wait as the dialog's Cancel.
#ifndef FONTFILESUI_MODALREPLY_H
#define FONTFILESUI_MODALREPLY_H

#include <X11/Intrinsic.h>

// A question dialog named `name`, child of `parent`: full-application
// modal, no Help button, Cancel the default button when cancelIsDefault.
// *keeper holds it and is cleared when the dialog goes.
Widget CreateInstallQuestion(Widget parent, const char* name, Widget* keeper,
                             bool cancelIsDefault = true);

// Clears *keeper when `dialog` is destroyed.
void ForgetWhenDestroyed(Widget dialog, Widget* keeper);

// Sets the message ("\n" breaks lines), manages the dialog and raises it.
void ShowModalDialog(Widget dialog, const char* text);

// ShowModalDialog, then clears *reply and waits until a button stores a
// reply; a window manager's Close, or the dialog's destruction, gives
// cancelReply. The dialog is down when it returns the reply.
int PostAndWait(Widget dialog, const char* text, int* reply, int cancelReply);

#endif
