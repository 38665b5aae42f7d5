/*
 * Creates two error dialog managers during static initialisation; they differ only in name, and
 * createDialog derives the modality from it.
 */
#include "ErrorDialogManager.h"

#include <Xm/MessageB.h>
#include <cstring>

#include "InitOrder.h"

ErrorDialogManager* theErrorDialogManager;
ErrorDialogManager* theBlockErrorDialogManager;
static StaticInit makeErrorDialogManager QEN_INIT_ORDER(QEN_INIT_ERROR_DIALOG)([] {
    theErrorDialogManager = new ErrorDialogManager("ErrorDialog");
});
static StaticInit makeBlockErrorDialogManager QEN_INIT_ORDER(QEN_INIT_BLOCK_ERROR_DIALOG)([] {
    theBlockErrorDialogManager = new ErrorDialogManager("BlockErrorDialog");
});

ErrorDialogManager::ErrorDialogManager(const char* name) : DialogManager(name)
{
}

Widget ErrorDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    Cardinal count = 0;
    // "BlockErrorDialog" matches and passes one argument; "ErrorDialog" leaves count at 0, so the
    // style is not set here. Renaming a manager can therefore change whether it blocks.
    if (std::strncmp(name(), "Block", 5) == 0) {
        XtSetArg(args[count], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        count++;
    }
    return XmCreateErrorDialog(parent, const_cast<char*>(name()), args, count);
}
