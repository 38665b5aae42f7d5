// What the sampler and the creator share.
#include "PanelKit.h"

#include <Xm/List.h>
#include <Xm/PushBG.h>
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <vector>

XtGeometryResult GrantChildGeometry(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*)
{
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
    return XtGeometryYes;
}

namespace {
void warn(Widget w, const char* method, const char* name, const char* text)
{
    XtAppWarningMsg(XtWidgetToApplicationContext(w), const_cast<String>(name), const_cast<String>(method),
                    const_cast<String>("FontSelectionBoxError"), const_cast<String>(text), nullptr, nullptr);
}
}  // namespace

void CheckPanelSizeCount(Widget w, const char* method, const float* sizes, int* sizeCount)
{
    if (*sizeCount > 0 && !sizes) {
        warn(w, method, "sizeMismatch", "Size count specified but no sizes present");
        *sizeCount = 0;
    }
    if (*sizeCount < 0) {
        warn(w, method, "negativeSize", "Size count should not be negative");
        *sizeCount = 0;
    }
}

void TakeChildSize(Widget w, Widget child)
{
    if (!child)
        return;
    if (XtIsRealized(w))
        XtMakeResizeRequest(w, child->core.width, child->core.height, nullptr, nullptr);
    else {
        w->core.width = child->core.width;
        w->core.height = child->core.height;
    }
}

void FitChildToPanel(Widget w, Widget child)
{
    if (child)
        XtResizeWidget(child, w->core.width, w->core.height, 0);
}

void ForgetContentsOnResize(Widget area)
{
    XSetWindowAttributes attributes;
    attributes.bit_gravity = ForgetGravity;
    XChangeWindowAttributes(XtDisplay(area), XtWindow(area), CWBitGravity, &attributes);
}

int PanelListSelectedRow(Widget list)
{
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count))
        return 0;
    int row = count > 0 ? positions[0] : 0;
    XtFree(reinterpret_cast<char*>(positions));
    return row;
}

void TakePreferredSize(Widget w, Widget child)
{
    if (w->core.width != 0 && w->core.height != 0)
        return;
    XtWidgetGeometry preferred;
    XtQueryGeometry(child, nullptr, &preferred);
    if (w->core.width == 0)
        w->core.width = preferred.width ? preferred.width : child->core.width;
    if (w->core.height == 0)
        w->core.height = preferred.height ? preferred.height : child->core.height;
}

void BuildPanelSizeMenu(Widget menu, Widget* other, const float* sizes, int count, XtCallbackProc activate,
                        XtPointer data)
{
    if (*other) {
        WidgetList children;
        Cardinal n;
        XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        std::vector<Widget> old(children, children + n);
        for (Widget child : old)
            if (child != *other)
                XtDestroyWidget(child);
    } else {
        *other = XtVaCreateManagedWidget("other", xmPushButtonGadgetClass, menu, nullptr);
    }
    std::vector<Widget> entries;
    for (int i = 0; i < count && sizes; i++) {
        // A list from the converter ends in 0: a shorter list ends there.
        if (!(sizes[i] > 0))
            break;
        char label[32];
        snprintf(label, sizeof label, "%g", static_cast<double>(sizes[i]));
        std::string name = label;
        for (char& c : name)
            if (c == '.')
                c = '-';
        XmString text = XmStringCreateLocalized(label);
        Widget entry =
            XtVaCreateWidget(name.c_str(), xmPushButtonGadgetClass, menu, XmNlabelString, text, nullptr);
        XmStringFree(text);
        XtAddCallback(entry, XmNactivateCallback, activate, data);
        entries.push_back(entry);
    }
    if (!entries.empty())
        XtManageChildren(entries.data(), static_cast<Cardinal>(entries.size()));
}

void ShowPanelSizeEntry(Widget optionMenu, Widget menu, Widget other, const char* text)
{
    Widget entry = nullptr;
    if (text && *text) {
        std::string name = text;
        for (char& c : name)
            if (c == '.')
                c = '-';
        entry = XtNameToWidget(menu, name.c_str());
    }
    XtVaSetValues(optionMenu, XmNmenuHistory, entry ? entry : other, nullptr);
}

std::string PanelSizeEntryText(Widget entry)
{
    std::string text = XtName(entry);
    for (char& c : text)
        if (c == '-')
            c = '.';
    return text;
}

bool PanelSizeInsertionAccepted(const char* present, long start, long end, const char* inserted, int length)
{
    int points = 0;
    for (int i = 0; i < length; i++) {
        if (inserted[i] == '.')
            points++;
        else if (inserted[i] < '0' || inserted[i] > '9')
            return false;
    }
    for (long i = 0; present && present[i]; i++)
        if (present[i] == '.' && (i < start || i >= end))
            points++;
    return points <= 1;
}

std::string PanelFieldText(Widget field)
{
    char* text = XmTextFieldGetString(field);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}
