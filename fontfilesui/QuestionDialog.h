// The yes/no question of an install ("... doesn't exist. Create it?"),
// shared by both programs: the catalog program makes No its default button,
// the installer keeps Motif's default, Yes.
#ifndef FONTFILESUI_QUESTIONDIALOG_H
#define FONTFILESUI_QUESTIONDIALOG_H

#include <X11/Intrinsic.h>

// Shows the question dialog "questiondialog" (made on first use as a child
// of `parent`) and waits: 1 for Yes, 0 for No, the window manager's Close
// or the dialog's destruction. noIsDefault makes No the default button.
int questiondialog(Widget parent, const char* text, bool noIsDefault = false);

// Button callback: stores its client data (1 yes, 2 no) as the reply.
void question_reply_cb(Widget widget, XtPointer clientData, XtPointer callData);

#endif
