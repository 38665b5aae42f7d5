#include "ModalReply.h"

#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

namespace {

struct CloseAnswer {
    int* reply;
    int value;
};

void WindowClosed(Widget, XtPointer clientData, XtPointer)
{
    auto* answer = static_cast<CloseAnswer*>(clientData);
    *answer->reply = answer->value;
}

void Forget(Widget, XtPointer clientData, XtPointer)
{
    *static_cast<Widget*>(clientData) = nullptr;
}

} // namespace

Widget CreateInstallQuestion(Widget parent, const char* name, Widget* keeper, int* reply,
                             int closeReply, bool cancelIsDefault)
{
    Arg args[2];
    Cardinal count = 0;
    XtSetArg(args[count], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), count++;
    if (cancelIsDefault)
        XtSetArg(args[count], XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON), count++;
    Widget dialog = XmCreateQuestionDialog(parent, const_cast<char*>(name), args, count);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    XtAddCallback(dialog, XmNdestroyCallback, Forget, keeper);

    Widget shell = XtParent(dialog);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // Lives as long as the dialog, which lives for the process.
    auto* answer = new CloseAnswer{reply, closeReply};
    XmAddWMProtocolCallback(shell, deleteWindow, WindowClosed, answer);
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
    Display* display = XtDisplay(dialog);
    if (XtIsRealized(shell))
        XRaiseWindow(display, XtWindow(shell));
}

int PostAndWait(Widget dialog, const char* text, int* reply)
{
    ShowModalDialog(dialog, text);
    Display* display = XtDisplay(dialog);
    XtAppContext app = XtWidgetToApplicationContext(dialog);
    *reply = 0;
    while (*reply == 0) {
        XtAppProcessEvent(app, XtIMAll);
        XSync(display, False);
    }
    XtUnmanageChild(dialog);
    XSync(display, False);
    XmUpdateDisplay(dialog);
    return *reply;
}
