/*
 * Shows reports in one message box, made at the first report and reused, so a new text replaces
 * the one still showing. The parent passed in counts only when the box has to be made.
 */
#include "InstallMessages.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

namespace {

Widget gInfoDialog = nullptr;

void InfoDialogDestroyed(Widget, XtPointer, XtPointer)
{
    // The box goes when its parent is destroyed; clearing the pointer makes the next report create
    // a new one.
    gInfoDialog = nullptr;
}

// One dialog serves both reporters: they are the same message box, and the
// user answers each with OK.
void ShowInfo(Widget parent, const char* text)
{
    if (!gInfoDialog) {
        Arg args[1];
        XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        gInfoDialog = XmCreateInformationDialog(parent, const_cast<char*>("infodialog"), args, 1);
        XtUnmanageChild(XmMessageBoxGetChild(gInfoDialog, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(gInfoDialog, XmDIALOG_HELP_BUTTON));
        // The title is a resource of the dialog shell, the box's parent.
        XtVaSetValues(XtParent(gInfoDialog), XmNtitle, "Quenmark", nullptr);
        XtAddCallback(gInfoDialog, XmNdestroyCallback, InfoDialogDestroyed, nullptr);
    }
    XmString message = XmStringCreateLtoR(const_cast<char*>(text),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(gInfoDialog, XmNmessageString, message, nullptr);
    // The box keeps its own copy of the message.
    XmStringFree(message);
    XtManageChild(gInfoDialog);
}

} // namespace

void ShowFontsDirError(Widget parent, const char* text)
{
    ShowInfo(parent, text);
}

void ShowMakepsresOutput(Widget parent, const char* text)
{
    ShowInfo(parent, text);
}
