/*
 * Asks a yes/no question in one dialog that is made once and reused: each button writes its own
 * number into a shared reply, which the wait hands back and questiondialog turns into 1 or 0.
 */
#include "QuestionDialog.h"

#include "ModalReply.h"

#include <Xm/Xm.h>

namespace {

enum { kYes = 1, kNo = 2 };

Widget gDialog = nullptr;
int gReply = 0;

// Carries the number in the pointer itself; question_reply_cb reverses the casts.
XtPointer Reply(int reply)
{
    return reinterpret_cast<XtPointer>(static_cast<long>(reply));
}

void CreateDialog(Widget parent)
{
    Widget dialog = CreateInstallQuestion(parent, "questiondialog", &gDialog, false);
    XtAddCallback(dialog, XmNokCallback, question_reply_cb, Reply(kYes));
    XtAddCallback(dialog, XmNcancelCallback, question_reply_cb, Reply(kNo));
}

} // namespace

void question_reply_cb(Widget, XtPointer clientData, XtPointer)
{
    gReply = static_cast<int>(reinterpret_cast<long>(clientData));
}

int questiondialog(Widget parent, const char* text, bool noIsDefault)
{
    if (!gDialog)
        CreateDialog(parent);
    // Set on each call, as a reused dialog would keep the previous question's default.
    XtVaSetValues(gDialog, XmNdefaultButtonType,
                  noIsDefault ? XmDIALOG_CANCEL_BUTTON : XmDIALOG_OK_BUTTON, nullptr);
    return PostAndWait(gDialog, text, &gReply, kNo) == kYes ? 1 : 0;
}
