/*
 * Shows long text in a message dialog that holds a scrolled, read-only text widget. createDialog()
 * nests that widget in the dialog, and post() fills it once the base class has posted the dialog.
 * Button labels go through the base class's setButtonLabel().
 */
#include "ScrolledTextDialogManager.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include "InitOrder.h"

ScrolledTextDialogManager* theScrolledTextDialogManager;
static StaticInit makeScrolledTextDialogManager QEN_INIT_ORDER(QEN_INIT_SCROLLED_TEXT_DIALOG)([] {
    theScrolledTextDialogManager = new ScrolledTextDialogManager("ScrolledTextDialog");
});

ScrolledTextDialogManager::ScrolledTextDialogManager(const char* name) : DialogManager(name)
{
}

Widget ScrolledTextDialogManager::createDialog(Widget parent)
{
    Arg args[6];
    XtSetArg(args[0], XmNdeleteResponse, XmDO_NOTHING);
    Widget dialog = XmCreateMessageDialog(parent, const_cast<char*>(name()), args, 1);

    // Starts over at args[0], whose earlier value has already gone to the dialog. The six
    // resources fill the array, so adding another needs a larger one.
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    XtSetArg(args[n], XmNeditable, False), n++;
    XtSetArg(args[n], XmNrows, 20), n++;
    XtSetArg(args[n], XmNcolumns, 56), n++;
    XtSetArg(args[n], XmNwordWrap, True), n++;
    XtSetArg(args[n], XmNscrollHorizontal, False), n++;
    XtManageChild(XmCreateScrolledText(dialog, const_cast<char*>("text"), args, n));
    return dialog;
}

Widget ScrolledTextDialogManager::post(const char* text, void* clientData, DialogCallback ok,
                                       DialogCallback cancel, DialogCallback help)
{
    // The base call comes first because it returns the dialog that is searched for its text
    // widget.
    Widget dialog = DialogManager::post("", clientData, ok, cancel, help);
    // The text widget of this very dialog: a temporary dialog has its own.
    if (Widget textWidget = XtNameToWidget(dialog, "*text"))
        XmTextSetString(textWidget, const_cast<char*>(text ? text : ""));
    return dialog;
}

void ScrolledTextDialogManager::buttonNames(const char* ok, const char* cancel)
{
    setButtonLabel(XmNokLabelString, ok);
    setButtonLabel(XmNcancelLabelString, cancel);
}
