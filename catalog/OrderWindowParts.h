// The parts the order window and the previous-order window are both built
// from: the installation directories at the bottom, filled from the setup
// dialog, push buttons that Return activates, and the sizing of a window to
// its layout (which the main window uses too).
#ifndef ORDERWINDOWPARTS_H
#define ORDERWINDOWPARTS_H

#include <Xm/Xm.h>

struct DestinationFields {
    Widget form;      // "dest_form", attached to the bottom of its parent
    Widget fonts;     // "fontsDestTF"
    Widget software;  // "softwareDestTF"
};

// A field after each label, the fields lined up below each other and as wide
// as the window lets them be (20 columns at the least); `editable` when what
// they hold is read back.
DestinationFields CreateDestinationFields(Widget parent, bool editable);

// The setup dialog's font and software directories in the fields, each
// with the insertion point at its end, so that the end of a path too long
// for its field is what shows.
void ShowSetupDestinations(Widget fontsField, Widget softwareField);

// Realizes the window no smaller than the minimum size it gives the window
// manager, which first becomes no narrower than its layout needs in the
// server's fonts. Called before the window is shown.
void FitWindowToLayout(Widget shell);

// A separator across the form, just above `below`.
Widget CreateSeparatorAbove(Widget parent, Widget below);

// A push button placed by its left position in a form.
Widget CreateOrderButton(Widget parent, const char* name, XtCallbackProc callback,
                         XtPointer clientData);

// Gives every button the widest one's width plus 20; returns that width.
Dimension GiveButtonsOneWidth(const Widget* buttons, int count);

// A row of `count` buttons `buttonWidth` wide asks for room for them and
// for the gaps between them.
void ReserveRowWidth(Widget row, Dimension buttonWidth, int count);

// Places buttons of one width side by side across a form `formWidth` wide,
// with equal room before, between and after them.
void SpreadButtons(const Widget* buttons, int count, int formWidth);

#endif
