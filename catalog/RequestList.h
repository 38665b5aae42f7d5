// The request list: the products the buyer asked for, kept in "curorder"
// from one run of the program to the next. The model owns the rows: a
// ProductList of the requested items, their strings and pairs, with no
// widgets of its own. The main window's list widget is filled from it, row
// i showing item i, and every change goes through the members below, which
// change both together.
#ifndef CATALOG_REQUESTLIST_H
#define CATALOG_REQUESTLIST_H

#include <memory>
#include <string>
#include <vector>

class ProductList;
class ScrollingList;
class SetItem;

class RequestList {
  public:
    // `view` is the main window's list "list", which shows the rows.
    explicit RequestList(ScrollingList* view);
    ~RequestList();
    RequestList(const RequestList&) = delete;
    RequestList& operator=(const RequestList&) = delete;

    // The requested items ("orProductsList").
    ProductList* products() const { return _products; }
    int count() const;

    // Add to Order: the rows of one batch stand after the rows there before,
    // in text order among themselves. An item joins at once, with its marks,
    // so a later set of the same batch that contains it takes it out again;
    // the list and its widget take the batch's changes at its end.
    void beginRequestBatch();
    void addRequestRow(SetItem* item);
    void endRequestBatch();
    // Takes every requested item that the product `code` contains out of the
    // request list; their numbered list ("%3d. %s\n" each), or "" for none.
    // Inside a batch the caller then adds that product, which gives their
    // nodes MARK_SUBSET again.
    std::string itemIsParentOfListItem(unsigned long code);
    // 1 when the product `code` is `target` or holds it at any depth.
    static int searchForCode(unsigned long code, unsigned long target);

    // Remove Item: the rows selected in the widget; what the remaining
    // requests hold is marked again once. Remove All: every row.
    void removeSelected();
    void removeAll();

    // The request list as restored at start-up: marked as adding marks it,
    // the rows sorted by their texts.
    void initializeList(const unsigned long* codes, int count);

    // The file "curorder" in the per-user directory: written whole, or
    // removed when the list is empty; read back at start-up.
    void save();
    void opencur();

  private:
    struct RequestBatch;
    // Takes these rows (from 0) out of the model and the widget, leaving the
    // marks to the caller; false when the model refuses.
    bool removeRequestRows(std::vector<int> rows);
    std::string curorderPath() const;

    ProductList* _products;
    ScrollingList* _view;
    std::unique_ptr<RequestBatch> _batch; // the Add to Order under way, or null
};

#endif
