/*
 * Creates warning dialogs as full-application modal; posting them is left to the base class.
 */
#include "WarningDialogManager.h"

#include <Xm/MessageB.h>

#include "InitOrder.h"

WarningDialogManager* theWarningDialogManager;
static StaticInit makeWarningDialogManager QEN_INIT_ORDER(QEN_INIT_WARNING_DIALOG)([] {
    theWarningDialogManager = new WarningDialogManager("WarningDialog");
});

WarningDialogManager::WarningDialogManager(const char* name) : DialogManager(name)
{
}

Widget WarningDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    // Returns the message box, not the dialog shell that Motif puts around it.
    return XmCreateWarningDialog(parent, const_cast<char*>(name()), args, 1);
}
