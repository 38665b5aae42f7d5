/*
 * Shows the splash picture in a centred, border-only window and takes it down on a click or Close.
 * The shell is built on first use, reused for later showings, and forgotten only when it is
 * destroyed. splash_screen returns the shell and leaves the record's splashShell to its caller;
 * takeDown pops down the shell held in that field. Clicks arrive through the action name ss_down,
 * which must be registered with the application context.
 */
#include "InstallerSplash.h"

#include "SplashPicture.h"
#include "XpmPixmap.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <X11/xpm.h>
#include <Xm/Label.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

namespace {

Widget splashShell;

// Down, by a click or the window manager's Close: the shell stays for About
// to show again, and the start-up timeout has nothing left to do.
void takeDown(InstallerData* record)
{
    if (record->splashShell)
        XtPopdown(record->splashShell);
    // Zeroing the id keeps a second click or Close from removing the same timeout twice.
    if (record->splashTimer) {
        XtRemoveTimeOut(record->splashTimer);
        record->splashTimer = 0;
    }
}

void splash_closed_cb(Widget, XtPointer record, XtPointer)
{
    takeDown(static_cast<InstallerData*>(record));
}

// Clears both pointers to the destroyed shell, so takeDown cannot use it and the next
// splash_screen builds a new one.
void forget_splash_cb(Widget, XtPointer record, XtPointer)
{
    splashShell = nullptr;
    static_cast<InstallerData*>(record)->splashShell = nullptr;
}

// Asks an OPEN LOOK window manager to leave off the title bar and the resize
// corners, as the Motif hints do for other window managers.
void dropOpenLookDecorations(Widget shell)
{
    Display* display = XtDisplay(shell);
    Atom decorations[2] = {XInternAtom(display, "_OL_DECOR_HEADER", False),
                           XInternAtom(display, "_OL_DECOR_RESIZE", False)};
    XChangeProperty(display, XtWindow(shell), XInternAtom(display, "_OL_DECOR_DEL", False),
                    XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(decorations), 2);
}

Widget createSplash(InstallerData* record)
{
    // XmDO_NOTHING leaves Close to splash_closed_cb; otherwise Motif would act on the shell
    // itself.
    Widget shell = XtVaCreatePopupShell("splashscreen", transientShellWidgetClass,
                                        record->toplevel, XmNmappedWhenManaged, False,
                                        XmNmwmDecorations, MWM_DECOR_BORDER,
                                        XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"),
                                     False);
    XmAddWMProtocolCallback(shell, deleteWindow, splash_closed_cb, record);
    XtAddCallback(shell, XmNdestroyCallback, forget_splash_cb, record);
    Display* display = XtDisplay(shell);
    Pixmap picture = 0, mask = 0;
    XpmAttributes attributes = {};
    bool drawn = XpmDataToPixmap(display, RootWindowOfScreen(XtScreen(shell)),
                                 const_cast<char**>(kernwright_splash_xpm), &picture, &mask,
                                 &attributes) != 0;
    Widget label;
    // Both kinds of label carry the record in XmNuserData, because an action procedure such as
    // ss_down gets no client data.
    if (drawn)
        label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, shell, XmNmarginWidth, 0,
                                        XmNmarginHeight, 0, XmNlabelType, XmPIXMAP,
                                        XmNlabelPixmap, picture, XmNuserData, record, nullptr);
    else
        label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, shell, XmNmarginWidth, 0,
                                        XmNmarginHeight, 0, XmNlabelType, XmSTRING,
                                        XmNuserData, record, nullptr);
    XtOverrideTranslations(label, XtParseTranslationTable("<BtnDown>: ss_down()"));

    // Realizing comes first: the OPEN LOOK property needs a window, and the shell takes its size
    // from the label when it is realized. On a 1280 by 1024 screen a 400 by 300 shell lands at
    // 440, 362.
    XtRealizeWidget(shell);
    dropOpenLookDecorations(shell);
    Dimension width, height;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    Screen* screen = XtScreen(shell);
    Position x = static_cast<Position>(WidthOfScreen(screen) / 2 - width / 2);
    Position y = static_cast<Position>(HeightOfScreen(screen) / 2 - height / 2);
    XtVaSetValues(shell, XmNmappedWhenManaged, True, XmNx, x, XmNy, y, nullptr);
    return shell;
}

} // namespace

Widget splash_screen(InstallerData* record)
{
    if (!splashShell)
        splashShell = createSplash(record);
    // XtGrabNone leaves the program's other windows usable while the splash is up.
    XtPopup(splashShell, XtGrabNone);
    return splashShell;
}

void ss_down(Widget widget, XEvent*, String*, Cardinal*)
{
    XtPointer data = nullptr;
    XtVaGetValues(widget, XmNuserData, &data, nullptr);
    auto* record = static_cast<InstallerData*>(data);
    if (record)
        takeDown(record);
}
