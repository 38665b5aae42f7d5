/*
 * Holds the caller in a nested event loop until a dialog is answered or goes away. The button
 * callbacks write 1, 2 or 3 into the caller's int, while callbacks on the dialog and its shell set
 * flags in a Wait record. The loop tests both after each event, then the callbacks are taken off
 * again and the dialog is hidden.
 */
#include "ReplyWord.h"

#include "WindowFrame.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

void setChoice1(void* word)
{
    *static_cast<int*>(word) = 1;
}

void setChoice2(void* word)
{
    *static_cast<int*>(word) = 2;
}

void setChoice3(void* word)
{
    *static_cast<int*>(word) = 3;
}

namespace {
struct Wait {
    bool closed = false;
    bool dialogGone = false;
    bool shellGone = false;
};

void closedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<Wait*>(clientData)->closed = true;
}

void dialogDestroyedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<Wait*>(clientData)->dialogGone = true;
}

void shellDestroyedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<Wait*>(clientData)->shellGone = true;
}

// A shell is judged by popped_up, another widget by whether it is managed; one being destroyed
// counts as hidden.
bool shown(Widget dialog)
{
    if (dialog->core.being_destroyed)
        return false;
    if (XtIsShell(dialog))
        return reinterpret_cast<ShellWidget>(dialog)->shell.popped_up;
    return XtIsManaged(dialog);
}
}

int waitForReply(Widget dialog, int* word, int cancelReply)
{
    XtAppContext context = XtWidgetToApplicationContext(dialog);
    Display* display = XtDisplay(dialog);
    Widget shell = ShellOf(dialog);
    Atom deleteWindow = XmInternAtom(display, const_cast<char*>("WM_DELETE_WINDOW"), False);

    Wait wait;
    XmAddWMProtocolCallback(shell, deleteWindow, closedCallback, &wait);
    XtAddCallback(shell, XmNdestroyCallback, shellDestroyedCallback, &wait);
    if (dialog != shell)
        XtAddCallback(dialog, XmNdestroyCallback, dialogDestroyedCallback, &wait);

    while (*word == 0 && !wait.closed && !wait.dialogGone && !wait.shellGone && shown(dialog))
        XtAppProcessEvent(context, XtIMAll);

    // The flags come first, so the widget is not read once its destroy callback has run.
    bool gone = wait.dialogGone || wait.shellGone || dialog->core.being_destroyed;
    // The record lives on this stack frame, so its address must leave the callback lists of
    // widgets that survive the wait.
    if (!wait.shellGone) {
        XmRemoveWMProtocolCallback(shell, deleteWindow, closedCallback, &wait);
        XtRemoveCallback(shell, XmNdestroyCallback, shellDestroyedCallback, &wait);
    }
    if (dialog != shell && !wait.dialogGone)
        XtRemoveCallback(dialog, XmNdestroyCallback, dialogDestroyedCallback, &wait);
    // An answer already given wins over a close: with 1 in the word and closed set, the result is
    // still 1.
    if (*word == 0)
        *word = cancelReply;
    // Whatever ended the wait, the dialog leaves the screen before the
    // caller goes on (a button without autounmanage, a close nothing else
    // answered), and is redrawn away at once.
    if (!gone) {
        if (shown(dialog)) {
            if (XtIsShell(dialog))
                XtPopdown(dialog);
            else
                XtUnmanageChild(dialog);
        }
        XSync(display, False);
        XmUpdateDisplay(dialog);
    }
    return *word;
}
