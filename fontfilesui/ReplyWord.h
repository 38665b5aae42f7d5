#ifndef FONTFILESUI_REPLYWORD_H
#define FONTFILESUI_REPLYWORD_H

#include <X11/Intrinsic.h>

// Modal questions: the caller clears an int, posts a dialog with its
// address as client data and these callbacks on the buttons (OK 1,
// Cancel 2, Help 3), then waits for the reply:
//
//   int reply = 0;
//   Widget d = theQuestionDialogManager->post(text, &reply, setChoice1, setChoice2);
//   if (waitForReply(d, &reply) == 1) ...
void setChoice1(void* word);
void setChoice2(void* word);
void setChoice3(void* word);

// The one modal wait of both programs. Processes events until *word is not
// 0 and returns it. When the window manager closes the dialog, or the
// dialog is hidden or destroyed, while *word is still 0, the wait ends as
// Cancel: *word becomes cancelReply (the dialog's own Cancel value: 2 for
// the framework's dialogs; 3 for a three-way question whose third answer
// is Cancel; the only button's value where there is no Cancel). `dialog` is
// the dialog box (or a shell) the reply comes from; when the wait returns
// it is no longer on the screen.
int waitForReply(Widget dialog, int* word, int cancelReply = 2);

#endif
