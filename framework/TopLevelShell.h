#ifndef TOPLEVELSHELL_H
#define TOPLEVELSHELL_H

#include <Xm/Xm.h>

// What main windows and message windows do alike to their shells.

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

#endif
