// The actions the installer registers with its application context.
#ifndef INSTALLER_ACTIONS_H
#define INSTALLER_ACTIONS_H

#include <X11/Intrinsic.h>

// "insert-char" with one parameter: inserts the parameter's text into the
// text field at its insertion point; with any other number, nothing.
void insertchar(Widget widget, XEvent* event, String* params, Cardinal* paramCount);

// "insert-char", the splash's "ss_down" and the chooser's "search-list".
void RegisterInstallerActions(XtAppContext app);

#endif
