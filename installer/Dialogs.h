// The installer's message dialogs. Each is created on first use as a child
// of that call's parent and reused afterwards. All but errordialog block:
// they run the event loop until a button (or the window manager's close,
// taken as Cancel or as the only button) gives the reply.
#ifndef INSTALLER_DIALOGS_H
#define INSTALLER_DIALOGS_H

#include <X11/Intrinsic.h>

// questiondialog, OK ("Create") or Cancel, is the install question both
// programs share.
#include "QuestionDialog.h"

// Shows an error and returns at once; OK takes it down.
void errordialog(Widget parent, const char* text);

// 1 launch the catalog program, 2 install the free fonts, 3 cancel.
int qenquestiondialog(Widget parent, const char* text);

// 1 yes, 2 not this time, 3 never.
int migratequestiondialog(Widget parent, const char* text);

// 1 OK, 2 Cancel.
int removedialog(Widget parent, const char* text);

// Return after the user has read the text.
void okdialog(Widget parent, const char* text);
void infodialog(Widget parent, const char* text);

// OK or Cancel: True for OK.
Boolean selectalldialog(Widget parent, const char* text);

#endif
