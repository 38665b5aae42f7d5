// Window functions shared by the installer's dialogs and main window: the
// busy cursor, the window manager's frame of a window, and where to put a
// dialog beside its parent.
#ifndef INSTALLER_WINDOWPLACEMENT_H
#define INSTALLER_WINDOWPLACEMENT_H

#include <X11/Intrinsic.h>

#include "WindowFrame.h"

// The watch cursor on a realized widget's window, and back; both leave an
// unrealized widget alone.
void setBusyCursor(Widget widget);
void unsetBusyCursor(Widget widget);


// A frame as get_attributes_of_wm reports it.
struct WmFrame {
    short x, y;
    unsigned short width, height;
};

// Where a dialog of frame dialog goes beside a parent of frame parent on a
// screen of the given size: level with the parent's top, to its right, else
// to its left, else against the screen's right edge.
void place_popup(const WmFrame& parent, const WmFrame& dialog, int screenWidth,
                 int screenHeight, Position* x, Position* y);

// place_popup over the measured frames of both; the dialog must have been
// realized, since its own frame is measured.
void determine_popup_position(Widget parent, Widget dialog, Position* x, Position* y);

// Where a dialog of the given size goes centred over the frame `over`, kept
// whole on the screen.
void place_centred(const WmFrame& over, int width, int height, int screenWidth,
                   int screenHeight, Position* x, Position* y);

// Before a message dialog is shown: centred over the window that `parent`
// stands in, or over the main window when that one is not on the screen,
// at the size its present contents ask for.
void PlaceOver(Widget dialog, Widget parent);

// Manages a command's dialog and pops its shell up. The first time it is
// placed beside `near`, measured while it is managed but not yet mapped.
void ShowBeside(Widget dialog, Widget near, bool first);

#endif
