/*
 * Wraps an XmList that sits in its own scrolled window. The widget kept in _w is the list, and its
 * parent is the scroller. Double clicks reach the virtual defaultAction() through a static
 * callback, and the item methods replace or extend the contents.
 */
#include "ScrollingList.h"

#include <vector>

ScrollingList::ScrollingList(Widget parent, const char* name, Arg* args, Cardinal count)
    : UIComponent(name)
{
    _w = XmCreateScrolledList(parent, const_cast<char*>(name), args, count);
    XtAddCallback(_w, XmNdefaultActionCallback, defaultActionCallback, this);
    installDestroyHandler();
}

ScrollingList::~ScrollingList()
{
    // Destroying the scrolled window takes the list with it; the base
    // classes then find no widget left to destroy.
    if (_w) {
        Widget scroller = XtParent(_w);
        XtDestroyWidget(scroller);
    }
}

void ScrollingList::defaultActionCallback(Widget w, XtPointer clientData, XtPointer callData)
{
    auto* list = static_cast<ScrollingList*>(clientData);
    list->defaultAction(w, clientData, static_cast<XmListCallbackStruct*>(callData));
}

// A hook for subclasses; here a double click does nothing.
void ScrollingList::defaultAction(Widget, XtPointer, XmListCallbackStruct*)
{
}

void ScrollingList::items(XmString* list, int count)
{
    XtVaSetValues(_w, XmNitems, list, XmNitemCount, count, nullptr);
}

void ScrollingList::items(char** list, int count)
{
    std::vector<XmString> strings(count > 0 ? count : 0);
    for (int i = 0; i < count; i++)
        strings[i] = XmStringCreateLtoR(list[i], const_cast<char*>(XmSTRING_DEFAULT_CHARSET));
    // The list copies the items it is given, so ours can be freed afterwards.
    XtVaSetValues(_w, XmNitems, strings.data(), XmNitemCount, count, nullptr);
    for (XmString s : strings)
        XmStringFree(s);
}

void ScrollingList::addItem(XmString item)
{
    // Position 0 appends, while 1 in insertItem() puts the item first: adding C to A, B gives A,
    // B, C, inserting it gives C, A, B.
    XmListAddItem(_w, item, 0);
}

void ScrollingList::addItems(XmString* list, int count)
{
    XmListAddItems(_w, list, count, 0);
}

void ScrollingList::insertItem(XmString item)
{
    XmListAddItem(_w, item, 1);
}
