#ifndef QENSCROLLINGLIST_H
#define QENSCROLLINGLIST_H

#include "ScrollingList.h"

class ProductList;
class SetItem;

// The list of a product list: a double click previews a font set's member
// or opens a set's window.
class QenScrollingList : public ScrollingList {
  public:
    QenScrollingList(Widget parent, const char* name, Arg* args, Cardinal count,
                     ProductList* owner);
    void defaultAction(Widget w, XtPointer clientData, XmListCallbackStruct* cbs) override;

    // Open: the window of the first selected row.
    void openSelected();
    void openProductWindow(int row);
    void openProductWindow(const char* name);

  private:
    void openWindowOf(SetItem* item);

    ProductList* _owner;
};

#endif
