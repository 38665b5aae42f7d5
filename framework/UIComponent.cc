/*
 * Keeps a component in step with its toolkit widget and offers resources and cursors on it. A
 * subclass makes _w and then calls installDestroyHandler(); from then on, destruction of the
 * widget by the toolkit leads to widgetDestroyed(), which sets _w to null. manage() asserts that a
 * destroy callback is present, while busy() and normal() do nothing without a realized widget.
 */
#include "UIComponent.h"

#include <X11/cursorfont.h>

#include "FrameworkAssert.h"

UIComponent::UIComponent(const char* name) : BasicComponent(name), _busyCursor(0), _normalCursor(0)
{
}

UIComponent::~UIComponent()
{
    // The base destroys the widget; our callback must not run for an object
    // that is half gone.
    if (_w)
        XtRemoveCallback(_w, XmNdestroyCallback, widgetDestroyedCallback, this);
}

void UIComponent::installDestroyHandler()
{
    QEN_ASSERT(_w != NULL);
    XtAddCallback(_w, XmNdestroyCallback, widgetDestroyedCallback, this);
}

void UIComponent::widgetDestroyedCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<UIComponent*>(clientData)->widgetDestroyed();
}

void UIComponent::widgetDestroyed()
{
    _w = nullptr;
}

void UIComponent::manage()
{
    QEN_ASSERT(_w != NULL);
    QEN_ASSERT(XtHasCallbacks(_w, XmNdestroyCallback) == XtCallbackHasSome);
    XtManageChild(_w);
}

void UIComponent::getResources(const XtResource* resources, int count)
{
    QEN_ASSERT(_w != NULL);
    QEN_ASSERT(resources != NULL);
    Widget parent = XtParent(_w) ? XtParent(_w) : _w;
    // Values are written into this object at the offsets given in resources, so these must count
    // from the UIComponent pointer.
    XtGetSubresources(parent, this, _name.c_str(), typeName(), const_cast<XtResource*>(resources),
                      count, nullptr, 0);
}

void UIComponent::setDefaultResources(Widget w, const char** lines)
{
    XrmDatabase rdb = XrmGetStringDatabase("");
    for (int i = 0; lines[i]; i++) {
        // With the name "menubar", a line "*rows: 2" becomes "*menubar*rows: 2". The array must
        // end with a null pointer.
        std::string line = "*" + _name + lines[i];
        XrmPutLineResource(&rdb, line.c_str());
    }
    // Values the user or the program already set win over these defaults.
    XrmDatabase target = XrmGetDatabase(XtDisplay(w));
    // The merge consumes rdb, so it is not destroyed here.
    XrmCombineDatabase(rdb, &target, False);
    XrmSetDatabase(XtDisplay(w), target);
}

void UIComponent::showCursor(Cursor cursor)
{
    XDefineCursor(XtDisplay(_w), XtWindow(_w), cursor);
    // Handles pending exposures and flushes now, so the cursor appears before a long task starts.
    XmUpdateDisplay(_w);
}

void UIComponent::busy()
{
    if (!_w || !XtIsRealized(_w))
        return;
    if (!_busyCursor)
        _busyCursor = XCreateFontCursor(XtDisplay(_w), XC_watch);
    showCursor(_busyCursor);
}

void UIComponent::normal()
{
    if (!_w || !XtIsRealized(_w))
        return;
    if (!_normalCursor)
        _normalCursor = XCreateFontCursor(XtDisplay(_w), XC_left_ptr);
    showCursor(_normalCursor);
}
