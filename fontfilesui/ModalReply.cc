/*
 * Makes question dialogs and runs them as blocking questions. CreateInstallQuestion stores the
 * dialog in the caller's keeper, the caller adds button callbacks that write a reply, and
 * PostAndWait shows the text and lets waitForReply watch for that reply.
 */
#include "ModalReply.h"

#include "ReplyWord.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

namespace {

void Forget(Widget, XtPointer clientData, XtPointer)
{
    *static_cast<Widget*>(clientData) = nullptr;
}

} // namespace

void ForgetWhenDestroyed(Widget dialog, Widget* keeper)
{
    // The callback holds the address of the variable, so keeper must outlive the dialog.
    XtAddCallback(dialog, XmNdestroyCallback, Forget, keeper);
}

Widget CreateInstallQuestion(Widget parent, const char* name, Widget* keeper,
                             bool cancelIsDefault)
{
    Arg args[2];
    Cardinal count = 0;
    XtSetArg(args[count], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), count++;
    if (cancelIsDefault)
        XtSetArg(args[count], XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON), count++;
    Widget dialog = XmCreateQuestionDialog(parent, const_cast<char*>(name), args, count);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    ForgetWhenDestroyed(dialog, keeper);
    *keeper = dialog;
    return dialog;
}

void ShowModalDialog(Widget dialog, const char* text)
{
    XmString message = XmStringCreateLtoR(const_cast<char*>(text),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(dialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
    XtManageChild(dialog);
    Widget shell = XtParent(dialog);
    // The shell has no window to raise until it is realized.
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(dialog), XtWindow(shell));
}

int PostAndWait(Widget dialog, const char* text, int* reply, int cancelReply)
{
    ShowModalDialog(dialog, text);
    *reply = 0;
    // The reply was cleared after the dialog went up, so an answer left from an earlier question
    // cannot end this wait.
    return waitForReply(dialog, reply, cancelReply);
}
