// What the box, the sampler and the creator share (PanelKit.h).
#include "PanelKit.h"

#include "FontSelectionBox.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Offsets come from the class of w and are applied to both widgets, so old must be of the same
// class, as it is in a set_values call.
void _FSBKeepReadOnlyResources(Widget old, Widget w, Cardinal partOffset)
{
    // The class's own table is compiled by Xt in place: the list asked for
    // gives the names and the offsets as declared.
    XtResourceList list = nullptr;
    Cardinal count = 0;
    // Xt allocates this list for the caller, hence the XtFree after the loop.
    XtGetResourceList(XtClass(w), &list, &count);
    for (Cardinal i = 0; i < count; i++) {
        const XtResource& r = list[i];
        // Resources below partOffset belong to superclasses and are passed over. The null test
        // must stand before strcmp.
        if (r.resource_offset < partOffset || !r.resource_class ||
            strcmp(r.resource_class, XtCReadOnly) != 0)
            continue;
        // The raw bytes are copied: a pointer resource gets its old pointer back, while what it
        // points at is neither copied nor freed.
        memcpy(reinterpret_cast<char*>(w) + r.resource_offset,
               reinterpret_cast<const char*>(old) + r.resource_offset, r.resource_size);
    }
    XtFree(reinterpret_cast<char*>(list));
}

// The new geometry is written straight into the child's core fields. The reply stays unfilled
// because no compromise is ever offered.
XtGeometryResult _FSBGrantChildGeometry(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*)
{
    // A query asks just what the answer would be, so it has to return before any field is changed.
    if (request->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    if (request->request_mode & CWWidth)
        child->core.width = request->width;
    if (request->request_mode & CWHeight)
        child->core.height = request->height;
    if (request->request_mode & CWX)
        child->core.x = request->x;
    if (request->request_mode & CWY)
        child->core.y = request->y;
    if (request->request_mode & CWBorderWidth)
        child->core.border_width = request->border_width;
    // On XtGeometryYes, Xt itself brings the child's window into line with the fields stored
    // above.
    return XtGeometryYes;
}

namespace {
void warn(Widget w, const char* method, const char* name, const char* text)
{
    // Xt takes the name before the type, so the fault's name goes first and the method second.
    XtAppWarningMsg(XtWidgetToApplicationContext(w), const_cast<String>(name),
                    const_cast<String>(method), const_cast<String>("FontSelectionBoxError"),
                    const_cast<String>(text), nullptr, nullptr);
}
}  // namespace

// Afterwards a count above 0 implies that sizes is not null. For example, a count of 3 with null
// sizes becomes 0 and gives noSizes, and -2 becomes 0 and gives negative. The fault returned is
// static and must not be freed.
const PanelSizeCountFault* _FSBCorrectPanelSizeCount(const float* sizes, int* sizeCount)
{
    static const PanelSizeCountFault noSizes = {"sizeMismatch",
                                                "Size count specified but no sizes present"};
    static const PanelSizeCountFault negative = {"negativeSize",
                                                 "Size count should not be negative"};
    const PanelSizeCountFault* fault = nullptr;
    if (*sizeCount > 0 && !sizes)
        fault = &noSizes;
    else if (*sizeCount < 0)
        fault = &negative;
    if (fault)
        *sizeCount = 0;
    return fault;
}

void _FSBCheckPanelSizeCount(Widget w, const char* method, const float* sizes, int* sizeCount)
{
    if (const PanelSizeCountFault* fault = _FSBCorrectPanelSizeCount(sizes, sizeCount))
        warn(w, method, fault->type, fault->text);
}

namespace {

// Turns "8,10.5" into the three floats 8, 10.5 and 0. An empty text converts successfully to a
// null list.
Boolean cvtStringToFloatList(Display* dpy, XrmValue*, Cardinal* numArgs, XrmValue* from,
                             XrmValue* to, XtPointer*)
{
    if (*numArgs != 0)
        XtAppErrorMsg(XtDisplayToApplicationContext(dpy), STR("cvtStringToFloatList"),
                      STR("wrongParameters"), STR("XtToolkitError"),
                      STR("String to integer list conversion needs no extra arguments"), nullptr,
                      nullptr);
    // Xt's rule for a caller's buffer that is too small: report the size needed and return False.
    if (to->addr && to->size < sizeof(float*)) {
        to->size = sizeof(float*);
        return False;
    }
    const char* text = reinterpret_cast<const char*>(from->addr);
    float* list = nullptr;
    if (text && *text) {
        int pieces = 1;
        // The whole text is checked before anything is allocated, so a refusal has nothing to
        // free. Blanks and signs are refused too: "10, 12" fails because of its space.
        for (const char* p = text; *p; p++) {
            if (*p == ',')
                pieces++;
            else if ((*p < '0' || *p > '9') && *p != '.') {
                XtDisplayStringConversionWarning(dpy, const_cast<String>(text), STR(XtRFloatList));
                return False;
            }
        }
        // One slot more than the pieces, left 0: the end for readers that look.
        list = reinterpret_cast<float*>(XtCalloc(static_cast<Cardinal>(pieces + 1), sizeof(float)));
        const char* p = text;
        for (int i = 0; i < pieces; i++) {
            // atof stops at the comma by itself. An empty piece, as in "8,,10", reads as 0, and a
            // size menu built from that list ends there.
            list[i] = static_cast<float>(atof(p));
            p = strchr(p, ',');
            if (!p)
                break;
            p++;
        }
    }
    // When the caller gives no storage, the result is handed out in this static, which the next
    // such conversion overwrites; the caller has to take the pointer out before then.
    static float* result;
    if (to->addr)
        *reinterpret_cast<float**>(to->addr) = list;
    else {
        result = list;
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(float*);
    return True;
}

// The converted value is the list pointer, so to->addr is the address of a pointer and is
// dereferenced once to reach the list. The null list of an empty text is fine for XtFree.
void destroyFloatList(XtAppContext, XrmValue* to, XtPointer, XrmValue*, Cardinal*)
{
    XtFree(reinterpret_cast<char*>(*reinterpret_cast<float**>(to->addr)));
}

}  // namespace

void _FSBRegisterFloatListConverter()
{
    // Widgets given the same text share one cached list. With reference counting, Xt can call
    // destroyFloatList once the last user is gone, so no widget may free or alter its list.
    XtSetTypeConverter(XtRString, XtRFloatList, cvtStringToFloatList, nullptr, 0,
                       XtCacheAll | XtCacheRefCount, destroyFloatList);
}

void _FSBTakeChildSize(Widget w, Widget child)
{
    if (!child)
        return;
    // A realized panel must ask its parent for the new size, and the parent may refuse or change
    // it. Before that, the size is simply stored for the parent to find.
    if (XtIsRealized(w))
        XtMakeResizeRequest(w, child->core.width, child->core.height, nullptr, nullptr);
    else {
        w->core.width = child->core.width;
        w->core.height = child->core.height;
    }
}

void _FSBFitChildToPanel(Widget w, Widget child)
{
    if (child)
        XtResizeWidget(child, w->core.width, w->core.height, 0);
}

void _FSBForgetContentsOnResize(Widget area)
{
    // The window attributes are changed directly on the server, so the area must already be
    // realized.
    XSetWindowAttributes attributes;
    attributes.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(XtDisplay(area), XtWindow(area), CWBitGravity, &attributes);
}

int _FSBPanelListSelectedRow(Widget list)
{
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count))
        return 0;
    // XmList counts its positions from 1, which leaves 0 free to mean that no row is selected.
    int row = count > 0 ? positions[0] : 0;
    XtFree(reinterpret_cast<char*>(positions));
    return row;
}

void _FSBTakePreferredSize(Widget w, Widget child)
{
    // Width and height are treated separately below: one that is already set stays, and just the
    // zero one is filled in.
    if (w->core.width != 0 && w->core.height != 0)
        return;
    XtWidgetGeometry preferred;
    // XtQueryGeometry fills in the current value where the child states no preference, so both
    // fields can be read without testing request_mode.
    XtQueryGeometry(child, nullptr, &preferred);
    if (w->core.width == 0)
        w->core.width = preferred.width ? preferred.width : child->core.width;
    if (w->core.height == 0)
        w->core.height = preferred.height ? preferred.height : child->core.height;
}

namespace {

int outerHeight(Widget w)
{
    return w->core.height + 2 * w->core.border_width;
}

// An option menu takes its size only when the form first lays it out:
// until then it is given the size it asks for.
void takeAskedSize(Widget w)
{
    if (!XmIsRowColumn(w))
        return;
    XtWidgetGeometry preferred;
    preferred.request_mode = 0;
    XtQueryGeometry(w, nullptr, &preferred);
    // The size is applied just when the menu states both dimensions; otherwise it keeps the one it
    // has.
    if ((preferred.request_mode & CWWidth) && (preferred.request_mode & CWHeight))
        XtResizeWidget(w, preferred.width, preferred.height, w->core.border_width);
}

}  // namespace

Widget _FSBLayPanelRow(Widget below, std::initializer_list<Widget> row)
{
    Widget tallest = nullptr;
    for (Widget w : row) {
        takeAskedSize(w);
        if (!tallest || outerHeight(w) > outerHeight(tallest))
            tallest = w;
    }
    if (!tallest)
        return nullptr;
    int gap = 0;
    // The gap must be read before the loop below, which overwrites the bottomOffset of the first
    // widget too.
    XtVaGetValues(*row.begin(), XmNbottomOffset, &gap, nullptr);
    // With a gap of 10 and a tallest of 40, a widget 30 high gets the offset 10 + (40 - 30) / 2 =
    // 15. Dropping the top attachment lets it keep its own height.
    for (Widget w : row)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_NONE, XmNbottomAttachment,
                      below ? XmATTACH_WIDGET : XmATTACH_FORM, XmNbottomWidget, below,
                      XmNbottomOffset, gap + (outerHeight(tallest) - outerHeight(w)) / 2, nullptr);
    return tallest;
}

void _FSBBuildPanelSizeMenu(Widget menu, Widget* other, const float* sizes, int count,
                            XtCallbackProc activate, XtPointer data)
{
    if (*other) {
        WidgetList children;
        Cardinal n;
        XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        // The children array belongs to the menu and may change as children are destroyed, so the
        // loop runs over a copy.
        std::vector<Widget> old(children, children + n);
        for (Widget child : old)
            if (child != *other)
                XtDestroyWidget(child);
    } else {
        *other = XtVaCreateManagedWidget("other", xmPushButtonGadgetClass, menu, nullptr);
    }
    // Entries are created unmanaged and managed together at the end, so that the menu is laid out
    // once rather than for each entry.
    std::vector<Widget> entries;
    for (int i = 0; i < count && sizes; i++) {
        // A list from the converter ends in 0: a shorter list ends there.
        if (!(sizes[i] > 0))
            break;
        char label[32];
        snprintf(label, sizeof label, "%g", static_cast<double>(sizes[i]));
        // Xt separates the parts of a resource name with '.', so 10.5 is labelled "10.5" but its
        // widget is named "10-5".
        std::string name = label;
        for (char& c : name)
            if (c == '.')
                c = '-';
        XmString text = XmStringCreateLocalized(label);
        Widget entry = XtVaCreateWidget(name.c_str(), xmPushButtonGadgetClass, menu, XmNlabelString,
                                        text, nullptr);
        XmStringFree(text);
        XtAddCallback(entry, XmNactivateCallback, activate, data);
        entries.push_back(entry);
    }
    if (!entries.empty())
        XtManageChildren(entries.data(), static_cast<Cardinal>(entries.size()));
}

void _FSBShowPanelSizeEntry(Widget optionMenu, Widget menu, Widget other, const char* text)
{
    Widget entry = nullptr;
    // The match is by spelling, not by value: "10.5" finds the entry "10-5", but "12.0" looks for
    // "12-0", misses the entry "12" and shows "other".
    if (text && *text) {
        std::string name = text;
        for (char& c : name)
            if (c == '.')
                c = '-';
        // Not by XtNameToWidget: inside a callback the entries of a size
        // list just replaced are still there, on their way out, under the
        // same names as the new ones.
        WidgetList entries = nullptr;
        Cardinal count = 0;
        XtVaGetValues(menu, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count && !entry; i++)
            if (!entries[i]->core.being_destroyed && name == XtName(entries[i]))
                entry = entries[i];
    }
    XtVaSetValues(optionMenu, XmNmenuHistory, entry ? entry : other, nullptr);
}

// Undoes the naming of _FSBBuildPanelSizeMenu: "10-5" gives "10.5". The "other" entry gives
// "other", which is no size, so callers must tell it apart.
std::string _FSBPanelSizeEntryText(Widget entry)
{
    std::string text = XtName(entry);
    for (char& c : text)
        if (c == '-')
            c = '.';
    return text;
}

double _FSBPanelFieldSize(const std::string& text)
{
    float size = 0.0f;
    // The && makes sure size is filled in before it is read: "20000" gives 10000, and "." gives 0.
    return !text.empty() && _FSBPanelAcceptedSize(atof(text.c_str()), &size) ? size : 0.0;
}

std::string _FSBPanelBoundedSizeText(const std::string& text)
{
    // The bound itself is allowed: "10000" gives "", while "12000" gives "10000".
    if (text.empty() || !(atof(text.c_str()) > PanelLargestSize))
        return "";
    char bounded[16];
    snprintf(bounded, sizeof bounded, "%g", PanelLargestSize);
    return bounded;
}

bool _FSBPanelAcceptedSize(double size, float* accepted)
{
    // Written as a negation so that a NaN is refused as well. On false, *accepted is left as it
    // was.
    if (!(size > 0.0))
        return false;
    *accepted = static_cast<float>(size > PanelLargestSize ? PanelLargestSize : size);
    return true;
}

bool _FSBPanelSizeInsertionAccepted(const char* present, long start, long end, const char* inserted,
                                    int length)
{
    int points = 0;
    for (int i = 0; i < length; i++) {
        if (inserted[i] == '.')
            points++;
        else if (inserted[i] < '0' || inserted[i] > '9')
            return false;
    }
    // Points between start and end are about to be replaced and do not count. In "10.5", typing
    // '.' over the old point is accepted, while adding one at the end makes two and is refused.
    for (long i = 0; present && present[i]; i++)
        if (present[i] == '.' && (i < start || i >= end))
            points++;
    return points <= 1;
}

void _FSBWritePanelSizeField(Widget field, Boolean* writing, const char* text)
{
    // The old value is put back rather than False, so a write made inside another leaves the outer
    // one still marked.
    Boolean saved = *writing;
    *writing = True;
    XmTextFieldSetString(field, const_cast<char*>(text));
    *writing = saved;
}

std::string _FSBPanelFieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    std::string out = text ? text : "";
    // Motif allocates the string it returns; it is copied into out first and then freed here.
    XtFree(text);
    return out;
}
