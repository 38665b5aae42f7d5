#include "ProgressDialog.h"

#include "InstallProgress.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <chrono>
#include <thread>

namespace {

Widget gDialog = nullptr;
Widget gCancelButton = nullptr;

void DialogDestroyed(Widget, XtPointer, XtPointer)
{
    gDialog = nullptr;
    gCancelButton = nullptr;
}

void SetMessage(const char* text)
{
    XmString message = XmStringCreateLtoR(const_cast<char*>(text),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(gDialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
}

// The dialog's one button is its OK button, labelled Cancel: the user can
// stop the run but has nothing to confirm.
void CreateDialog(Widget parent)
{
    Arg args[1];
    XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    gDialog = XmCreateInformationDialog(parent, const_cast<char*>("infodialog"), args, 1);
    XtUnmanageChild(XmMessageBoxGetChild(gDialog, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(gDialog, XmDIALOG_HELP_BUTTON));
    XmString cancel = XmStringCreateLocalized(const_cast<char*>("Cancel"));
    XtVaSetValues(gDialog, XmNokLabelString, cancel, nullptr);
    XmStringFree(cancel);
    gCancelButton = XmMessageBoxGetChild(gDialog, XmDIALOG_OK_BUTTON);
    XtAddCallback(gDialog, XmNokCallback, progress_cancel_cb, nullptr);
    XtAddCallback(gDialog, XmNdestroyCallback, DialogDestroyed, nullptr);
    XtVaSetValues(XtParent(gDialog), XmNtitle, "Quenmark", nullptr);
}

// How long a window manager may take to put the dialog on the screen; one
// that never does (the program is iconified, say) costs the install no more.
const auto kMapWait = std::chrono::seconds(2);

bool Viewable(Widget w)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) &&
           attributes.map_state == IsViewable;
}

// The install runs outside the event loop, so the dialog is drawn here: a
// newly managed dialog first waits for the window manager to map it, then
// the exposures that the mapping (or a new text) caused are handled.
void DrawNow(bool newlyShown)
{
    Widget shell = XtParent(gDialog);
    Display* display = XtDisplay(gDialog);
    XSync(display, False);
    if (newlyShown && XtIsRealized(shell)) {
        auto deadline = std::chrono::steady_clock::now() + kMapWait;
        while (!Viewable(gDialog) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        XSync(display, False);
    }
    XmUpdateDisplay(gDialog);
    XFlush(display);
}

} // namespace

Widget progress_dialog() { return gDialog; }
Widget progress_cancel_button() { return gCancelButton; }

void progress_cancel_cb(Widget, XtPointer, XtPointer)
{
    set_cancel_flag(1);
}

Widget PostInstallProgress(Widget parent, const char* text)
{
    if (!gDialog)
        CreateDialog(parent);
    SetMessage(text);
    XtSetSensitive(gCancelButton, True);
    bool newlyShown = !XtIsManaged(gDialog);
    XtManageChild(gDialog);
    DrawNow(newlyShown);
    return gDialog;
}

void update_infodialog_message(const char* text)
{
    if (!gDialog)
        return;
    SetMessage(text);
    DrawNow(false);
}

void redraw_install_progress()
{
    if (gDialog)
        DrawNow(false);
}

void desensitize_infodialog_cancel()
{
    if (gCancelButton)
        XtSetSensitive(gCancelButton, False);
}

void pop_down_info()
{
    if (gDialog)
        XtUnmanageChild(gDialog);
}

// A gadget (the message box's buttons may be gadgets) gets its clicks
// through the window of the widget that holds it.
void UpdateButtonEvent(Widget widget)
{
    if (!XtIsRealized(widget))
        return;
    Display* display = XtDisplayOfObject(widget);
    XSync(display, False);
    XEvent event;
    while (XCheckWindowEvent(display, XtWindowOfObject(widget), ButtonPressMask | ButtonReleaseMask,
                             &event))
        XtDispatchEvent(&event);
}
