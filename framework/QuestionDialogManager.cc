/*
 * Creates question dialogs as full-application modal and relabels their three buttons together or
 * not at all.
 */
#include "QuestionDialogManager.h"

#include <Xm/MessageB.h>

#include "InitOrder.h"

QuestionDialogManager* theQuestionDialogManager;
static StaticInit makeQuestionDialogManager QEN_INIT_ORDER(QEN_INIT_QUESTION_DIALOG)([] {
    theQuestionDialogManager = new QuestionDialogManager("QuestionDialog");
});

QuestionDialogManager::QuestionDialogManager(const char* name) : DialogManager(name)
{
}

Widget QuestionDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    return XmCreateQuestionDialog(parent, const_cast<char*>(name()), args, 1);
}

void QuestionDialogManager::buttonNames(const char* ok, const char* cancel, const char* help)
{
    // A null ok means no relabelling, so the other two labels are ignored even when they are
    // given.
    if (!ok)
        return;
    setButtonLabel(XmNokLabelString, ok);
    setButtonLabel(XmNcancelLabelString, cancel);
    setButtonLabel(XmNhelpLabelString, help);
}
