// What the box, the sampler and the creator share: their geometry methods
// (each holds one child and takes its size), the rule that read-only
// resources keep their values, the default size list, the
// String-to-FloatList converter and the size count's check, the size
// controls (a pulldown of the sizes with its "other" entry, the option menu
// showing the entry of the size typed), the rules of a size field (what may
// be typed, the largest size it keeps, the size its text stands for), and
// placing a panel's shell beside the box.
#ifndef FONTPANEL_PANELKIT_H
#define FONTPANEL_PANELKIT_H

#include <Xm/Xm.h>

// Xt's tables and calls take a String (char*) where the code holds a
// literal.
#define STR(s) const_cast<String>(s)

#include <initializer_list>
#include <string>

// set_values: every resource of class ReadOnly that lies from partOffset
// on (in the part of the class that asks, or of a subclass) keeps the value
// it has in old, whatever the caller gave.
void _FSBKeepReadOnlyResources(Widget old, Widget w, Cardinal partOffset);

// geometry_manager: every request of the child granted as asked.
XtGeometryResult _FSBGrantChildGeometry(Widget child, XtWidgetGeometry* request,
                                        XtWidgetGeometry* reply);
// change_managed: the panel takes the size of its one child.
void _FSBTakeChildSize(Widget w, Widget child);
// resize: the one child (when made) takes the panel's size.
void _FSBFitChildToPanel(Widget w, Widget child);
// A resize clears the realized area's window, so that what it shows is
// drawn afresh rather than kept in a corner.
void _FSBForgetContentsOnResize(Widget area);
// The first selected row of an XmList, 0 for none.
int _FSBPanelListSelectedRow(Widget list);
// A panel made without a width or height takes its child's preferred one.
void _FSBTakePreferredSize(Widget w, Widget child);

// Lays a row of a Form's children out level: each stands on `below` (the
// form's bottom when none), raised so that its middle lies on the middle of
// the row's tallest, which stands the first one's bottomOffset (from the
// resources) above it. Returns the tallest: what lies above the row
// attaches to it. Heights are the widgets' own, so a form's default button
// is set first (its buttons grow a frame for it).
Widget _FSBLayPanelRow(Widget below, std::initializer_list<Widget> row);

// The sizes offered when none are given, for the box, the sampler and the
// creator alike; the 0 after them ends the list, as the converter's lists
// end. The default count is the list's length.
inline constexpr float PanelDefaultSizes[] = {8, 10, 12, 14, 16, 18, 24, 36, 48, 72, 0};
inline constexpr int PanelDefaultSizeCount =
    sizeof PanelDefaultSizes / sizeof PanelDefaultSizes[0] - 1;
// The two as resource defaults (XtRImmediate).
inline XtPointer _FSBPanelDefaultSizesResource()
{
    return const_cast<float*>(PanelDefaultSizes);
}
inline XtPointer _FSBPanelDefaultSizeCountResource()
{
    return reinterpret_cast<XtPointer>(static_cast<long>(PanelDefaultSizeCount));
}

// Registers the String-to-FloatList converter (once per process is enough;
// Xt keeps the last registration).
void _FSBRegisterFloatListConverter();

// What is wrong with a size count: its warning's type and text.
struct PanelSizeCountFault {
    const char* type;
    const char* text;
};
// Makes a size count one the size menus can take: 0 without sizes, never
// below 0. The fault it corrected, or null.
const PanelSizeCountFault* _FSBCorrectPanelSizeCount(const float* sizes, int* sizeCount);
// The sampler's and the creator's check: a fault is warned about (class
// FontSelectionBoxError) under the fault's type as its name, with method as
// its type. (The box names its warnings by its method instead.)
void _FSBCheckPanelSizeCount(Widget w, const char* method, const float* sizes, int* sizeCount);

// Makes "other" (once, in *other) and one entry per size, named by "%g" of
// the size with '.' as '-'; a rebuild destroys the entries but "other".
void _FSBBuildPanelSizeMenu(Widget menu, Widget* other, const float* sizes, int count,
                            XtCallbackProc activate, XtPointer data);
// The option menu shows the entry named by text ('.' as '-'), else "other".
void _FSBShowPanelSizeEntry(Widget optionMenu, Widget menu, Widget other, const char* text);
// The size an entry stands for, as text.
std::string _FSBPanelSizeEntryText(Widget entry);
// The largest size a size field keeps.
inline constexpr double PanelLargestSize = 10000.0;
// The size a size field's text stands for, no larger than the largest; 0
// for an empty text or one that is no number above 0. (A field's first text
// comes from the resources, unchecked.)
double _FSBPanelFieldSize(const std::string& text);
// What a size field shows when a larger size is typed, or "" when text is
// within bounds.
std::string _FSBPanelBoundedSizeText(const std::string& text);
// A size given as a number (a resource, a public operation): false for one
// that is no number above 0, else the size, no larger than the largest.
bool _FSBPanelAcceptedSize(double size, float* accepted);
// Only digits and '.', and one '.' at most in the whole field.
bool _FSBPanelSizeInsertionAccepted(const char* present, long start, long end, const char* inserted,
                                    int length);
// Writes a size field as the program, not the user: *writing (the
// widget's own flag) is set meanwhile, so that the field's callbacks tell
// the two apart and its verify rule lets the text through.
void _FSBWritePanelSizeField(Widget field, Boolean* writing, const char* text);
// A text field's value, "" for none.
std::string _FSBPanelFieldText(Widget field);

#endif
