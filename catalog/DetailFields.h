// What the owner and payment dialogs share: their text fields, and the
// check before printing that shows a dialog until the details it holds are
// complete.
#ifndef DETAILFIELDS_H
#define DETAILFIELDS_H

#include <Xm/Xm.h>

#include <functional>
#include <string>

// The modal template dialog both dialogs are built on, its Save and Cancel
// calling ok and cancel with the dialog's object.
Widget CreateDetailsDialog(Widget parent, const char* name, XtCallbackProc ok,
                           XtCallbackProc cancel, XtPointer object);

// The field's text ("" for none).
std::string FieldText(Widget field);
// Puts the text into the field with the insertion point at its end.
void ShowInField(Widget field, const std::string& text);

// Until missing() says nothing (""): shows the dialog through manage, posts
// what is missing in an information titled "Missing Information", and waits
// on *reply for the dialog's Save (1: check again) or Cancel (2, also a
// window manager's close). 1 once complete, 2 when cancelled.
int WaitUntilComplete(Widget dialog, int* reply, const std::function<void()>& manage,
                      const std::function<std::string()>& missing);

#endif
