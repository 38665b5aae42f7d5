#include "WindowPlacement.h"

#include <X11/cursorfont.h>
#include <Xm/Xm.h>

namespace {

Cursor watchCursor(Display* display)
{
    static Display* madeFor;
    static Cursor watch;
    if (madeFor != display) {
        watch = XCreateFontCursor(display, XC_watch);
        madeFor = display;
    }
    return watch;
}

} // namespace

void setBusyCursor(Widget widget)
{
    if (!XtIsRealized(widget))
        return;
    XDefineCursor(XtDisplay(widget), XtWindow(widget), watchCursor(XtDisplay(widget)));
    XmUpdateDisplay(widget);
}

void unsetBusyCursor(Widget widget)
{
    if (!XtIsRealized(widget))
        return;
    XUndefineCursor(XtDisplay(widget), XtWindow(widget));
    XmUpdateDisplay(widget);
}

void place_popup(const WmFrame& parent, const WmFrame& dialog, int screenWidth,
                 int screenHeight, Position* x, Position* y)
{
    if (parent.y + dialog.height > screenHeight)
        *y = static_cast<Position>(screenHeight - dialog.height - 5);
    else
        *y = parent.y;

    if (parent.x + parent.width + 4 + dialog.width < screenWidth)
        *x = static_cast<Position>(parent.x + parent.width + 4);
    else if (parent.x - 14 - dialog.width > 0)
        *x = static_cast<Position>(parent.x - 14 - dialog.width);
    else
        *x = static_cast<Position>(screenWidth - dialog.width - 11);
}

void determine_popup_position(Widget parent, Widget dialog, Position* x, Position* y)
{
    WmFrame parentFrame, dialogFrame;
    get_attributes_of_wm(parent, &parentFrame.x, &parentFrame.y, &parentFrame.width,
                         &parentFrame.height);
    get_attributes_of_wm(dialog, &dialogFrame.x, &dialogFrame.y, &dialogFrame.width,
                         &dialogFrame.height);
    Screen* screen = XtScreen(parent);
    place_popup(parentFrame, dialogFrame, WidthOfScreen(screen), HeightOfScreen(screen), x, y);
}

void ShowBeside(Widget dialog, Widget near, bool first)
{
    Widget shell = XtParent(dialog);
    if (first) {
        XtVaSetValues(dialog, XmNdefaultPosition, False, nullptr);
        XtSetMappedWhenManaged(dialog, False);
        XtManageChild(dialog);
        Position x = 0, y = 0;
        determine_popup_position(near, dialog, &x, &y);
        // A dialog shell takes its place from the dialog inside it.
        XtVaSetValues(dialog, XmNx, x, XmNy, y, nullptr);
        XtSetMappedWhenManaged(dialog, True);
    }
    XtManageChild(dialog);
    XtPopup(shell, XtGrabNone);
}
