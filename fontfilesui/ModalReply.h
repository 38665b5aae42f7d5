// The wait of the install questions: show a question dialog with a text and
// run the event loop until one of its buttons, or the window manager's
// Close, stores a reply.
#ifndef FONTFILES_MODALREPLY_H
#define FONTFILES_MODALREPLY_H

#include <X11/Intrinsic.h>

// A question dialog named `name`, child of `parent`: full-application
// modal, no Help button, Cancel the default button when cancelIsDefault.
// The window manager's Close stores `closeReply` in *reply, and *keeper is
// cleared when the dialog goes.
Widget CreateInstallQuestion(Widget parent, const char* name, Widget* keeper, int* reply,
                             int closeReply, bool cancelIsDefault = true);

// Sets the message ("\n" breaks lines), manages the dialog and raises it.
void ShowModalDialog(Widget dialog, const char* text);

// ShowModalDialog, then clears *reply and processes events until it is not
// 0; then takes the dialog down and returns the reply.
int PostAndWait(Widget dialog, const char* text, int* reply);

#endif
