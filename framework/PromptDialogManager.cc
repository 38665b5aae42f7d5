/*
 * Manages prompt dialogs that ask for one line of text, and gives access to the text field. post()
 * takes a dialog from getDialog(), sets its label and hands it to showDialog() with the callbacks.
 * The field methods work on currentDialog() instead, and do nothing or return a fallback when
 * there is none.
 */
#include "PromptDialogManager.h"

#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <cstring>

#include "FrameworkAssert.h"
#include "InitOrder.h"

PromptDialogManager* thePromptDialogManager;
static StaticInit makePromptDialogManager QEN_INIT_ORDER(QEN_INIT_PROMPT_DIALOG)([] {
    thePromptDialogManager = new PromptDialogManager("PromptDialog");
});

PromptDialogManager::PromptDialogManager(const char* name) : DialogManager(name)
{
}

Widget PromptDialogManager::createDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    return XmCreatePromptDialog(parent, const_cast<char*>(name()), args, 1);
}

Widget PromptDialogManager::post(const char* text, void* clientData, DialogCallback ok,
                                 DialogCallback cancel, DialogCallback help)
{
    Widget dialog = getDialog();
    QEN_ASSERT(dialog);
    QEN_ASSERT(XtIsSubclass(dialog, xmSelectionBoxWidgetClass));
    // A null text is replaced, so the string call gets a valid pointer. The widget copies the
    // label, so ours is freed at once.
    XmString label = XmStringCreateSimple(const_cast<char*>(text ? text : ""));
    XtVaSetValues(dialog, XmNselectionLabelString, label, nullptr);
    XmStringFree(label);
    return showDialog(dialog, clientData, ok, cancel, help);
}

Widget PromptDialogManager::textField()
{
    Widget dialog = currentDialog();
    return dialog ? XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT) : nullptr;
}

// The result is on the heap even without a dialog, so the caller can free() it either way. Memory
// from XmTextGetString() belongs to XtFree(), hence the second copy.
char* PromptDialogManager::selection()
{
    Widget text = textField();
    if (!text)
        return strdup("");
    char* value = XmTextGetString(text);
    char* copy = strdup(value ? value : "");
    XtFree(value);
    return copy;
}

void PromptDialogManager::clear_selection()
{
    if (Widget text = textField())
        XmTextSetString(text, const_cast<char*>(""));
}

void PromptDialogManager::set_selection(const char* value)
{
    Widget text = textField();
    if (!text || !value)
        return;
    XmTextSetString(text, const_cast<char*>(value));
    // Puts the cursor behind the text: position 3 after "abc".
    XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
}

void PromptDialogManager::set_width(short columns)
{
    Widget text = textField();
    // Zero columns leaves the width as it is.
    if (text && columns != 0)
        XtVaSetValues(text, XmNcolumns, columns, nullptr);
}

short PromptDialogManager::get_width()
{
    short columns = 0;
    if (Widget text = textField())
        XtVaGetValues(text, XmNcolumns, &columns, nullptr);
    return columns;
}
