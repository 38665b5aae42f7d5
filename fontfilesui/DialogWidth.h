// A window manager writes a dialog's title across the top of its frame,
// between its buttons: a dialog narrower than that shows its title cut, and
// a dialog sized by what it holds at the moment (an empty list, a short
// path) is too narrow for what it holds later.
#ifndef FONTFILESUI_DIALOGWIDTH_H
#define FONTFILESUI_DIALOGWIDTH_H

#include <X11/Intrinsic.h>

// Widens the dialog (the child of a dialog shell) to at least `atLeast`
// pixels and to room for its shell's title, and keeps it from shrinking
// below that afterwards. Call before the dialog is first shown: before it
// is managed, or once it is realized (a box that lays out a form of its own
// is best widened once realized, when it has its height).
void FitDialogWidth(Widget dialog, Dimension atLeast = 0);

#endif
