/*
 * Finds the shell of a widget, measures the window manager's frame by walking up the window tree,
 * and enlarges a shell within the limits of the screen.
 */
#include "WindowFrame.h"

#include <X11/StringDefs.h>

#include <algorithm>

Widget ShellOf(Widget widget)
{
    while (widget && !XtIsShell(widget))
        widget = XtParent(widget);
    return widget;
}

void get_attributes_of_wm(Widget widget, short* x, short* y, unsigned short* width,
                          unsigned short* height)
{
    *x = *y = 0;
    *width = *height = 0;
    if (!XtIsRealized(widget))
        return;
    Display* display = XtDisplay(widget);
    // The frame is the last window below the root on the way up.
    Window frame = XtWindow(widget);
    Window root = 0;
    // Climbs until the parent is the root. With a client window inside a border window inside a
    // frame, it takes two steps and stops at the frame; without a frame it stops at once.
    for (;;) {
        Window parent;
        Window* children = nullptr;
        unsigned int count;
        if (!XQueryTree(display, frame, &root, &parent, &children, &count))
            return;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        frame = parent;
    }
    int rootX, rootY;
    Window child;
    XWindowAttributes attributes;
    if (!XTranslateCoordinates(display, frame, root, 0, 0, &rootX, &rootY, &child) ||
        !XGetWindowAttributes(display, frame, &attributes))
        return;
    *x = static_cast<short>(rootX);
    *y = static_cast<short>(rootY);
    *width = static_cast<unsigned short>(attributes.width);
    *height = static_cast<unsigned short>(attributes.height);
}

void GrowShellDown(Widget shell, int more)
{
    if (more <= 0 || !XtIsRealized(shell))
        return;
    Position x = 0, y = 0;
    XtTranslateCoords(shell, 0, 0, &x, &y);
    Dimension height = 0;
    XtVaGetValues(shell, XtNheight, &height, nullptr);
    // On a screen 1024 high, a shell at y 300 with height 500 has 1024 - 800 - 8 = 216 left, so a
    // request for 300 grows it by 216. Room of zero or less changes nothing.
    const int room = HeightOfScreen(XtScreen(shell)) - (y + height) - 8;
    const int grow = std::min(more, room);
    if (grow > 0)
        XtVaSetValues(shell, XtNheight, static_cast<Dimension>(height + grow), nullptr);
}
