// What the sampler and the creator share: their geometry methods (each
// holds one child and takes its size), and their size controls: a pulldown
// of the sizes with its "other" entry, the option menu showing the entry of
// the size typed, and the rule of what the size field accepts.
#ifndef FONTPANEL_PANELKIT_H
#define FONTPANEL_PANELKIT_H

#include <Xm/Xm.h>

#include <string>

// geometry_manager: every request of the child granted as asked.
XtGeometryResult GrantChildGeometry(Widget child, XtWidgetGeometry* request, XtWidgetGeometry* reply);
// change_managed: the panel takes the size of its one child.
void TakeChildSize(Widget w, Widget child);
// resize: the one child (when made) takes the panel's size.
void FitChildToPanel(Widget w, Widget child);
// A resize clears the realized area's window, so that what it shows is
// drawn afresh rather than kept in a corner.
void ForgetContentsOnResize(Widget area);
// The first selected row of an XmList, 0 for none.
int PanelListSelectedRow(Widget list);
// A panel made without a width or height takes its child's preferred one.
void TakePreferredSize(Widget w, Widget child);

// A size count without sizes, or below zero, is warned about (class
// FontSelectionBoxError, as the box warns) and made 0.
void CheckPanelSizeCount(Widget w, const char* method, const float* sizes, int* sizeCount);

// Makes "other" (once, in *other) and one entry per size, named by "%g" of
// the size with '.' as '-'; a rebuild destroys the entries but "other".
void BuildPanelSizeMenu(Widget menu, Widget* other, const float* sizes, int count, XtCallbackProc activate,
                        XtPointer data);
// The option menu shows the entry named by text ('.' as '-'), else "other".
void ShowPanelSizeEntry(Widget optionMenu, Widget menu, Widget other, const char* text);
// The size an entry stands for, as text.
std::string PanelSizeEntryText(Widget entry);
// Only digits and '.', and one '.' at most in the whole field.
bool PanelSizeInsertionAccepted(const char* present, long start, long end, const char* inserted, int length);
// A text field's value, "" for none.
std::string PanelFieldText(Widget field);

#endif
