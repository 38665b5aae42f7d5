/*
 * Creates the information dialog manager during static initialisation and builds its dialogs as
 * full-application modal.
 */
#include "InfoDialogManager.h"

#include <Xm/MessageB.h>

#include "InitOrder.h"

InfoDialogManager* theInfoDialogManager;
static StaticInit makeInfoDialogManager QEN_INIT_ORDER(QEN_INIT_INFO_DIALOG)([] {
    theInfoDialogManager = new InfoDialogManager("InformationDialog");
});

InfoDialogManager::InfoDialogManager(const char* name) : DialogManager(name)
{
}

Widget InfoDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    return XmCreateInformationDialog(parent, const_cast<char*>(name()), args, 1);
}

void InfoDialogManager::buttonNames(const char* ok)
{
    // Has an effect only after a post, since there is no dialog before it; on the kept dialog the
    // label stays for later posts.
    setButtonLabel(XmNokLabelString, ok);
}
