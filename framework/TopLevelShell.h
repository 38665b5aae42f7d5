#ifndef TOPLEVELSHELL_H
#define TOPLEVELSHELL_H

#include <Xm/Xm.h>

// What windows and dialogs do alike to their shells.

// Pops the shell up and, when it has a window, raises it, so that showing
// a window that is already up brings it to the front.
inline void popUpAndRaise(Widget shell, XtGrabKind grab)
{
    XtPopup(shell, grab);
    if (XtIsRealized(shell))
        XMapRaised(XtDisplay(shell), XtWindow(shell));
}

inline void iconifyShell(Widget shell)
{
    XtVaSetValues(shell, XmNiconic, True, nullptr);
    if (XtIsRealized(shell))
        XIconifyWindow(XtDisplay(shell), XtWindow(shell), 0);
}

// Places the shell in the middle of its screen. `sized` (the shell itself,
// or the dialog inside it) is realized unmapped first, so that its size is
// known before it appears anywhere; a shell wider than the screen gets a
// negative x.
inline void centerShell(Widget shell, Widget sized)
{
    XtVaSetValues(sized, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(shell);
    XtRealizeWidget(sized);

    Screen* screen = XtScreen(shell);
    Dimension width = 0, height = 0;
    XtVaGetValues(sized, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = static_cast<Position>(WidthOfScreen(screen) / 2 - width / 2);
    Position y = static_cast<Position>(HeightOfScreen(screen) / 2 - height / 2);

    XtVaSetValues(sized, XmNmappedWhenManaged, True, nullptr);
    XtVaSetValues(shell, XmNx, x, XmNy, y, nullptr);
}

#endif
