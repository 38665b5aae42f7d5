/*
 * Decides where dialogs appear and shows the watch cursor during long work. Two functions do the
 * arithmetic on plain frames and screen sizes, one placing a dialog beside its parent and one
 * centring it; the others measure the widgets, call them and store the result in the dialog.
 * Positions are set on the dialog with XmNdefaultPosition off, as Motif would otherwise choose the
 * place itself.
 */
#include "WindowPlacement.h"

#include <X11/cursorfont.h>
#include <Xm/Xm.h>

#include <algorithm>

namespace {

// Keeps one cursor for the display last used, so repeated calls create nothing new on the server.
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

Widget applicationShellOf(Widget widget)
{
    while (XtParent(widget))
        widget = XtParent(widget);
    return widget;
}

// The order of the tests matters: XtWindow is meaningful only after realization, and the
// attributes only after a successful query. IsViewable also needs every ancestor mapped, so an
// iconified shell fails.
bool isViewable(Widget shell)
{
    XWindowAttributes attributes;
    return shell && XtIsRealized(shell) &&
           XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) &&
           attributes.map_state == IsViewable;
}

} // namespace

void setBusyCursor(Widget widget)
{
    if (!XtIsRealized(widget))
        return;
    XDefineCursor(XtDisplay(widget), XtWindow(widget), watchCursor(XtDisplay(widget)));
    // Handles pending exposures and brings the cursor to the screen now, as the work that follows
    // may not return to the event loop for a while.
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
    // With parent.y 700, a dialog 400 high and a screen of 1024, 1100 is too low, so y becomes
    // 619; otherwise the tops line up.
    if (parent.y + dialog.height > screenHeight)
        *y = static_cast<Position>(screenHeight - dialog.height - 5);
    else
        *y = parent.y;

    // Tries the right, then the left, then the screen's right edge. On a 1280 screen with a 500
    // wide parent and a 300 wide dialog, a parent at 100 gives 604 and one at 700 gives 386. If
    // neither side has room, x is 969 and the dialog may overlap the parent.
    if (parent.x + parent.width + 4 + dialog.width < screenWidth)
        *x = static_cast<Position>(parent.x + parent.width + 4);
    else if (parent.x - 14 - dialog.width > 0)
        *x = static_cast<Position>(parent.x - 14 - dialog.width);
    else
        *x = static_cast<Position>(screenWidth - dialog.width - 11);
}

void place_centred(const WmFrame& over, int width, int height, int screenWidth,
                   int screenHeight, Position* x, Position* y)
{
    // A 300 wide dialog over a 500 wide frame at 100 starts at 200. The result is then held on the
    // screen, with 0 applied last, so a dialog larger than the screen keeps its top left corner
    // visible.
    int left = over.x + (over.width - width) / 2;
    int top = over.y + (over.height - height) / 2;
    *x = static_cast<Position>(std::max(0, std::min(left, screenWidth - width)));
    *y = static_cast<Position>(std::max(0, std::min(top, screenHeight - height)));
}

void PlaceOver(Widget dialog, Widget parent)
{
    Widget shell = ShellOf(parent);
    // A hidden or iconified parent shell has no useful place, so the dialog is centred over the
    // top of the widget tree instead.
    if (!isViewable(shell))
        shell = applicationShellOf(parent);
    WmFrame frame = {};
    get_attributes_of_wm(shell, &frame.x, &frame.y, &frame.width, &frame.height);
    XtWidgetGeometry preferred = {};
    XtQueryGeometry(dialog, nullptr, &preferred);
    Dimension width = 0, height = 0;
    XtVaGetValues(dialog, XmNwidth, &width, XmNheight, &height, nullptr);
    // The dialog may not have been laid out yet, so its preferred size wins over the current one,
    // but just for the fields whose bit is set in the reply.
    if (preferred.request_mode & CWWidth)
        width = preferred.width;
    if (preferred.request_mode & CWHeight)
        height = preferred.height;
    Screen* screen = XtScreen(dialog);
    Position x = 0, y = 0;
    place_centred(frame, width, height, WidthOfScreen(screen), HeightOfScreen(screen), &x, &y);
    // A dialog shell takes its place from the dialog inside it.
    XtVaSetValues(dialog, XmNdefaultPosition, False, XmNx, x, XmNy, y, XmNwidth, width,
                  XmNheight, height, nullptr);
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
    // Placement happens on the first showing alone; later ones leave the dialog where the user
    // moved it.
    if (first) {
        XtVaSetValues(dialog, XmNdefaultPosition, False, nullptr);
        // Managing it unmapped gives the dialog its real size, which the placement needs, without
        // it flashing up in the wrong place.
        XtSetMappedWhenManaged(dialog, False);
        XtManageChild(dialog);
        Position x = 0, y = 0;
        determine_popup_position(near, dialog, &x, &y);
        // A dialog shell takes its place from the dialog inside it.
        XtVaSetValues(dialog, XmNx, x, XmNy, y, nullptr);
        XtSetMappedWhenManaged(dialog, True);
    }
    XtManageChild(dialog);
    // If the shell is already popped up, XtPopup raises it, so asking again brings a covered
    // dialog to the front.
    XtPopup(shell, XtGrabNone);
}
