/*
 * Builds the modal dialog, moves text in and out of its fields, and repeats a check until the
 * details are complete or the user cancels. The check works through the caller's functions and
 * reply word, so it knows nothing of the particular fields.
 */
#include "DetailFields.h"

#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include "InfoDialogManager.h"
#include "ReplyWord.h"

Widget CreateDetailsDialog(Widget parent, const char* name, XtCallbackProc ok,
                           XtCallbackProc cancel, XtPointer object)
{
    // The null entry ends the list. Xt copies callback lists when it creates the widget, so locals
    // suffice.
    XtCallbackRec okList[] = {{ok, object}, {nullptr, nullptr}};
    XtCallbackRec cancelList[] = {{cancel, object}, {nullptr, nullptr}};
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    XtSetArg(args[n], XmNdefaultPosition, False); n++;
    XtSetArg(args[n], XmNokCallback, okList); n++;
    XtSetArg(args[n], XmNcancelCallback, cancelList); n++;
    return XmCreateTemplateDialog(parent, const_cast<char*>(name), args, n);
}

std::string FieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    // Copied before the toolkit's string is freed.
    std::string value = text ? text : "";
    XtFree(text);
    return value;
}

void ShowInField(Widget field, const std::string& text)
{
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
    XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));
}

int WaitUntilComplete(Widget dialog, int* reply, const std::function<void()>& manage,
                      const std::function<std::string()>& missing)
{
    // Static, since the OK may come after this function has returned.
    static int informed;  // nothing waits for the information's OK
    for (;;) {
        // Asked before anything is shown, so complete details bring up no dialog.
        std::string message = missing();
        if (message.empty())
            return 1;
        manage();
        informed = 0;
        theInfoDialogManager->post(message.c_str(), &informed, setChoice1);
        theInfoDialogManager->title("Missing Information");
        *reply = 0;
        // The reply is cleared before each wait, so an earlier Save cannot end it.
        if (waitForReply(dialog, reply) == 2)
            return 2;
    }
}
