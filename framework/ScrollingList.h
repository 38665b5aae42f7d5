#ifndef SCROLLINGLIST_H
#define SCROLLINGLIST_H

#include <Xm/List.h>

#include "UIComponent.h"

// An XmList in a scrolled window. The component's widget is the list; the
// scrolled window around it goes with it.
class ScrollingList : public UIComponent {
  public:
    ScrollingList(Widget parent, const char* name, Arg* args, Cardinal count);
    ~ScrollingList() override;
    const char* typeName() override { return "ScrollingList"; }
    virtual void defaultAction(Widget w, XtPointer clientData, XmListCallbackStruct* cbs);
    virtual void items(XmString* list, int count);
    virtual void items(char** list, int count);
    virtual void addItem(XmString item);
    virtual void addItems(XmString* list, int count);
    virtual void insertItem(XmString item);

  private:
    static void defaultActionCallback(Widget w, XtPointer clientData, XtPointer callData);
};

#endif
