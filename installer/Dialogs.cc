#include "Dialogs.h"

#include "ModalReply.h"
#include "WindowPlacement.h"

#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <cstdint>

namespace {

// One reply word per family; the families that share a word never have two
// dialogs up at once.
int selectAllReply;
int okReply;        // okdialog, infodialog
int qenReply;
int migrateReply;
int removeReply;

// selectalldialog tells OK from Cancel by the reason.
void select_all_choice_cb(Widget, XtPointer, XtPointer callData)
{
    auto* call = static_cast<XmAnyCallbackStruct*>(callData);
    if (call->reason == XmCR_OK)
        selectAllReply = 1;
    else if (call->reason == XmCR_CANCEL)
        selectAllReply = 2;
}

int choiceOf(XtPointer clientData)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(clientData));
}

void ok_choice_cb(Widget, XtPointer, XtPointer) { okReply = 1; }
void qen_choice_cb(Widget, XtPointer clientData, XtPointer) { qenReply = choiceOf(clientData); }
void migrate_choice_cb(Widget, XtPointer clientData, XtPointer)
{
    migrateReply = choiceOf(clientData);
}
void remove_choice_cb(Widget, XtPointer clientData, XtPointer)
{
    removeReply = choiceOf(clientData);
}

using DialogCreator = Widget (*)(Widget, String, ArgList, Cardinal);

struct DialogKind {
    const char* name;
    DialogCreator create;
    bool okOnly;              // no Cancel button
    const char* extraButton;  // an extra push button after OK, or none
    int* reply;               // the family's word; none for errordialog
    XtCallbackProc choice;
    int okValue, extraValue, cancelValue;
    Widget dialog;            // created on first use, then kept while it lives
};

DialogKind errorKind = {"errordialog", XmCreateErrorDialog, true, nullptr, nullptr,
                        nullptr, 0, 0, 0, nullptr};
DialogKind qenQuestionKind = {"qenquestiondialog", XmCreateQuestionDialog, false,
                              "install_dialog", &qenReply, qen_choice_cb, 1, 2, 3, nullptr};
DialogKind migrateQuestionKind = {"migratequestiondialog", XmCreateQuestionDialog, false,
                                  "install_dialog", &migrateReply, migrate_choice_cb, 1, 2, 3,
                                  nullptr};
DialogKind removeKind = {"removedialog", XmCreateQuestionDialog, false, nullptr, &removeReply,
                         remove_choice_cb, 1, 0, 2, nullptr};
DialogKind okKind = {"okdialog", XmCreateErrorDialog, true, nullptr, &okReply, ok_choice_cb,
                     1, 0, 0, nullptr};
DialogKind infoKind = {"infodialog", XmCreateInformationDialog, true, nullptr, &okReply,
                       ok_choice_cb, 1, 0, 0, nullptr};
DialogKind selectAllKind = {"selectalldialog", XmCreateQuestionDialog, false, nullptr,
                            &selectAllReply, select_all_choice_cb, 1, 0, 2, nullptr};

XtPointer valueData(int value)
{
    return reinterpret_cast<XtPointer>(static_cast<intptr_t>(value));
}

// A dialog shown again is mapped where it stood in the stack, which may be
// below a window raised meanwhile (a chooser): it goes on top.
void raise_cb(Widget shell, XtPointer, XtPointer)
{
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

Widget dialogOf(DialogKind& kind, Widget parent)
{
    if (kind.dialog)
        return kind.dialog;
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    Widget dialog = kind.create(parent, const_cast<String>(kind.name), args, 1);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    if (kind.okOnly)
        XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    if (kind.extraButton) {
        Widget extra = XmCreatePushButton(dialog, const_cast<String>(kind.extraButton), nullptr, 0);
        XtManageChild(extra);
        XtAddCallback(extra, XmNactivateCallback, kind.choice, valueData(kind.extraValue));
    }
    if (kind.choice) {
        XtAddCallback(dialog, XmNokCallback, kind.choice, valueData(kind.okValue));
        if (!kind.okOnly)
            XtAddCallback(dialog, XmNcancelCallback, kind.choice, valueData(kind.cancelValue));
    }
    XtAddCallback(XtParent(dialog), XmNpopupCallback, raise_cb, nullptr);
    ForgetWhenDestroyed(dialog, &kind.dialog);
    kind.dialog = dialog;
    return dialog;
}

// The dialog with its text, sized for it and placed over the window the
// call is about, which need not be the one it was first made under.
Widget prepared(DialogKind& kind, Widget parent, const char* text)
{
    Widget dialog = dialogOf(kind, parent);
    XmString message = XmStringCreateLtoR(const_cast<char*>(text),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(dialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
    PlaceOver(dialog, parent);
    return dialog;
}

// A close from the window manager, or the dialog's destruction, answers as
// Cancel would, or as the only button where there is no Cancel.
int ask(DialogKind& kind, Widget parent, const char* text)
{
    return PostAndWait(prepared(kind, parent, text), text, kind.reply,
                       kind.okOnly ? kind.okValue : kind.cancelValue);
}

} // namespace

void errordialog(Widget parent, const char* text)
{
    ShowModalDialog(prepared(errorKind, parent, text), text);
}

int qenquestiondialog(Widget parent, const char* text)
{
    return ask(qenQuestionKind, parent, text);
}

int migratequestiondialog(Widget parent, const char* text)
{
    return ask(migrateQuestionKind, parent, text);
}

int removedialog(Widget parent, const char* text)
{
    return ask(removeKind, parent, text);
}

void okdialog(Widget parent, const char* text)
{
    ask(okKind, parent, text);
}

void infodialog(Widget parent, const char* text)
{
    ask(infoKind, parent, text);
}

Boolean selectalldialog(Widget parent, const char* text)
{
    return ask(selectAllKind, parent, text) == 1;
}
