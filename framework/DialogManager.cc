/*
 * Posts Motif dialogs and routes their buttons to plain callbacks. A post picks the kept dialog or
 * a temporary one, sets the message, and attaches a DialogCallbackData block to the buttons and to
 * the shell's close protocol. Whichever of these fires first runs the caller's callback and then
 * cleanup, which hides the dialog, detaches the block and deletes it. _posted remembers the latest
 * dialog so that later title and label changes reach the right one.
 */
#include "DialogManager.h"

#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/SelectioB.h>
#include <cstring>

#include "Application.h"
#include "FrameworkAssert.h"

namespace {
// Selection boxes and message boxes have separate lookup functions for the same button constants;
// a dialog that is not a selection box is taken to be a message box.
Widget dialogButton(Widget dialog, unsigned char which)
{
    if (XtIsSubclass(dialog, xmSelectionBoxWidgetClass))
        return XmSelectionBoxGetChild(dialog, which);
    return XmMessageBoxGetChild(dialog, which);
}

Atom deleteWindowAtom(Widget w)
{
    return XmInternAtom(XtDisplay(w), const_cast<char*>("WM_DELETE_WINDOW"), False);
}
}

DialogManager::DialogManager(const char* name) : UIComponent(name), _posted(nullptr)
{
}

void DialogManager::widgetDestroyed()
{
    // Without this, currentDialog would go on returning the destroyed kept widget.
    if (_posted == _w)
        _posted = nullptr;
    UIComponent::widgetDestroyed();
}

Widget DialogManager::getDialog()
{
    // The kept dialog is free for reuse only while it is unmanaged, that is, off the screen.
    if (_w && !XtIsManaged(_w))
        return _posted = _w;

    // The application's shell is the parent, so Application must have been initialized before the
    // first post.
    Widget dialog = createDialog(theApplication->widget());
    QEN_ASSERT(dialog);
    // A window manager's close goes through windowClosedCallback, never
    // through the shell's own unmapping, so the post is always cleaned up.
    XtVaSetValues(XtParent(dialog), XmNdeleteResponse, XmDO_NOTHING, nullptr);
    if (_w) {
        // XtDestroyWidget called from a callback defers the real destruction until the event has
        // been dispatched, so the okCallback or cancelCallback added later by showDialog can still
        // work on the dialog.
        XtAddCallback(dialog, XmNokCallback, destroyTmpDialogCallback, nullptr);
        XtAddCallback(dialog, XmNcancelCallback, destroyTmpDialogCallback, nullptr);
        XtAddCallback(dialog, XmNdestroyCallback, tmpDialogDestroyedCallback, this);
    } else {
        _w = dialog;
        installDestroyHandler();
    }
    return _posted = dialog;
}

Widget DialogManager::post(const char* text, void* clientData, DialogCallback ok,
                           DialogCallback cancel, DialogCallback help)
{
    Widget dialog = getDialog();
    QEN_ASSERT(dialog);
    XmString message = XmStringCreateLtoR(const_cast<char*>(text ? text : ""),
                                          const_cast<char*>(XmSTRING_DEFAULT_CHARSET));
    XtVaSetValues(dialog, XmNmessageString, message, nullptr);
    // The widget keeps its own copy of the string, so this one can be freed at once.
    XmStringFree(message);
    return showDialog(dialog, clientData, ok, cancel, help);
}

Widget DialogManager::showDialog(Widget dialog, void* clientData, DialogCallback ok,
                                 DialogCallback cancel, DialogCallback help)
{
    // One block serves all the buttons and the close protocol of this post, and cleanup deletes
    // it.
    auto* data = new DialogCallbackData(this, clientData, ok, cancel, help);
    struct {
        DialogCallback callback;
        const char* resource;
        XtCallbackProc proc;
        unsigned char child;
    } buttons[] = {
        {ok, XmNokCallback, okCallback, XmDIALOG_OK_BUTTON},
        {cancel, XmNcancelCallback, cancelCallback, XmDIALOG_CANCEL_BUTTON},
        {help, XmNhelpCallback, helpCallback, XmDIALOG_HELP_BUTTON},
    };
    // A post with only an ok callback shows the OK button and hides Cancel and Help. Buttons are
    // managed again explicitly because an earlier post may have hidden them on the kept dialog.
    for (const auto& b : buttons) {
        Widget button = dialogButton(dialog, b.child);
        if (b.callback) {
            XtAddCallback(dialog, b.resource, b.proc, data);
            XtManageChild(button);
        } else {
            XtUnmanageChild(button);
        }
    }
    XmAddWMProtocolCallback(XtParent(dialog), deleteWindowAtom(dialog), windowClosedCallback, data);
    XtManageChild(dialog);
    return dialog;
}

void DialogManager::answer(Widget dialog, DialogCallbackData* data, DialogCallback callback)
{
    // The callback has to run before cleanup, which deletes data; nothing may touch data after
    // that.
    if (callback)
        callback(data->clientData());
    data->dialogManager()->cleanup(dialog, data);
}

void DialogManager::okCallback(Widget w, XtPointer clientData, XtPointer)
{
    auto* data = static_cast<DialogCallbackData*>(clientData);
    answer(w, data, data->ok());
}

void DialogManager::cancelCallback(Widget w, XtPointer clientData, XtPointer)
{
    auto* data = static_cast<DialogCallbackData*>(clientData);
    answer(w, data, data->cancel());
}

void DialogManager::helpCallback(Widget w, XtPointer clientData, XtPointer)
{
    auto* data = static_cast<DialogCallbackData*>(clientData);
    answer(w, data, data->help());
}

// A window manager's close counts as Cancel, whether or not the post showed
// a Cancel button, so a caller waiting on a reply word is never left waiting.
void DialogManager::windowClosedCallback(Widget shell, XtPointer clientData, XtPointer)
{
    auto* data = static_cast<DialogCallbackData*>(clientData);
    DialogManager* manager = data->dialogManager();
    WidgetList children = nullptr;
    Cardinal count = 0;
    // The protocol callback is handed the shell, so the dialog is found as the shell's first
    // child.
    XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    if (count == 0)
        return;
    Widget dialog = children[0];
    if (data->cancel())
        data->cancel()(data->clientData());
    // A close does not run the OK or Cancel callbacks that destroy a temporary dialog, so that is
    // done here. The kept dialog is only unmanaged.
    bool temporary = dialog != manager->_w;
    manager->cleanup(dialog, data);
    if (temporary)
        XtDestroyWidget(dialog);
}

void DialogManager::cleanup(Widget dialog, DialogCallbackData* data)
{
    XtUnmanageChild(dialog);
    // Xt removes a callback only when both procedure and data match, and ignores pairs that were
    // never added, such as those of hidden buttons. A leftover pair on the kept dialog would fire
    // at the next post with a deleted block.
    XtRemoveCallback(dialog, XmNokCallback, okCallback, data);
    XtRemoveCallback(dialog, XmNcancelCallback, cancelCallback, data);
    XtRemoveCallback(dialog, XmNhelpCallback, helpCallback, data);
    XmRemoveWMProtocolCallback(XtParent(dialog), deleteWindowAtom(dialog), windowClosedCallback,
                               data);
    delete data;
}

void DialogManager::destroyTmpDialogCallback(Widget w, XtPointer, XtPointer)
{
    // The dialog shell goes with its only child.
    XtDestroyWidget(w);
}

void DialogManager::tmpDialogDestroyedCallback(Widget w, XtPointer clientData, XtPointer)
{
    auto* manager = static_cast<DialogManager*>(clientData);
    // With temporaries T1 and then T2 posted, destroying T1 leaves _posted at T2, while destroying
    // T2 falls back to the kept dialog.
    if (manager->_posted == w)
        manager->_posted = manager->_w;
}

void DialogManager::title(const char* text)
{
    Widget dialog = currentDialog();
    if (dialog)
        XtVaSetValues(XtParent(dialog), XmNtitle, text, nullptr);
}

void DialogManager::setButtonLabel(const char* resource, const char* label)
{
    Widget dialog = currentDialog();
    if (!dialog || !label)
        return;
    // The typed argument lets Xt convert the C string to the resource's own type. The size
    // includes the terminating null, so "Yes" is passed with size 4.
    XtVaSetValues(dialog, XtVaTypedArg, resource, XmRString, label, std::strlen(label) + 1,
                  nullptr);
}

void DialogManager::forceUpdate(Widget w)
{
    Widget dialogShell = w;
    while (dialogShell && !XtIsShell(dialogShell))
        dialogShell = XtParent(dialogShell);
    if (!dialogShell)
        return;
    // Climbs from the dialog's shell to the nearest top-level shell, or to the root of the widget
    // tree if there is none.
    Widget topShell = dialogShell;
    while (XtParent(topShell) && !XtIsTopLevelShell(topShell))
        topShell = XtParent(topShell);

    if (XtIsRealized(dialogShell)) {
        Display* display = XtDisplay(dialogShell);
        XtAppContext context = XtWidgetToApplicationContext(dialogShell);
        XWindowAttributes attributes;
        // Dispatch only what is already queued: the map may never come
        // (no window manager, or one that delays it), and we must not block.
        while (XGetWindowAttributes(display, XtWindow(dialogShell), &attributes) &&
               attributes.map_state != IsViewable && XtAppPending(context)) {
            XEvent event;
            XtAppNextEvent(context, &event);
            XtDispatchEvent(&event);
        }
    }
    // Handles the pending expose events so that the dialog is drawn before the caller goes on with
    // work that keeps it out of the event loop.
    XmUpdateDisplay(topShell);
}
