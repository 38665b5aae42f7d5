/*
 * Opens product windows for the rows of a ProductList. A double click, the selected row or a
 * product's name is resolved by the owner to a SetItem, and one shared routine shows that item's
 * window. The owner is held as a plain pointer and must outlive its use here.
 */
#include "QenScrollingList.h"

#include <memory>

#include "CatalogHelpers.h"
#include "ProductList.h"
#include "ProductWindow.h"
#include "QenApp.h"
#include "QenWindow.h"
#include "SetItem.h"

QenScrollingList::QenScrollingList(Widget parent, const char* name, Arg* args, Cardinal count,
                                   ProductList* owner)
    : ScrollingList(parent, name, args, count), _owner(owner)
{
}

void QenScrollingList::defaultAction(Widget, XtPointer, XmListCallbackStruct* cbs)
{
    _owner->busy();
    if (_owner->hasPreview())
        _owner->preview();
    else
        openProductWindow(cbs->item_position - 1);
    _owner->normal();
}

void QenScrollingList::openSelected()
{
    _owner->busy();
    int* positions = nullptr;
    int count = 0;
    // Motif counts positions from 1 and the rows here start at 0, so position 3 opens row 2. The
    // array must be freed by the caller.
    if (XmListGetSelectedPos(_w, &positions, &count)) {
        openProductWindow(positions[0] - 1);
        XtFree(reinterpret_cast<char*>(positions));
    }
    _owner->normal();
}

void QenScrollingList::openProductWindow(int row)
{
    openWindowOf(_owner->findSetItemInProductList(row));
}

void QenScrollingList::openProductWindow(const char* name)
{
    openWindowOf(_owner->findSetItemInProductList(name));
}

// A set's window is made once, next to this list, and brought back after
// it was closed.
void QenScrollingList::openWindowOf(SetItem* item)
{
    if (!item)
        return;
    if (item->window()) {
        item->window()->manage();
        return;
    }
    if (item->get_members() <= 0)
        return;
    // Owns the name's array until return; a null name shows DiscontinuedItemName.
    std::unique_ptr<char[]> name(item->get_name());
    auto* window = new ProductWindow(item->code(), name ? name.get() : DiscontinuedItemName);
    window->initialize(theQenApp->mainWindow()->widget());
    window->position(_w);
    window->manage();
    item->setWindow(window);
}
