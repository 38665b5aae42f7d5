// The window manager's frame around a top-level window, and the shell a
// widget shows in. Both programs place their windows by them.
#ifndef FONTFILESUI_WINDOWFRAME_H
#define FONTFILESUI_WINDOWFRAME_H

#include <X11/Intrinsic.h>

// The nearest shell at or above the widget (the widget itself when it is
// one); null for a null widget.
Widget ShellOf(Widget widget);

// The window manager's frame of the widget's top-level window, in root
// coordinates; all zero when the widget is unrealized or the window's
// ancestry cannot be read.
void get_attributes_of_wm(Widget widget, short* x, short* y, unsigned short* width,
                          unsigned short* height);

// Makes a realized shell up to `more` pixels higher, as far down as the
// screen has room (a little kept for the window manager's frame).
void GrowShellDown(Widget shell, int more);

#endif
