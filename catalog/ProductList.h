#ifndef PRODUCTLIST_H
#define PRODUCTLIST_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "CatalogReader.h"
#include "UIComponent.h"

class ProductWindow;
class QenScrollingList;
class SetItem;

// The members of one catalog set shown by name or by product number, with
// the buttons to open a member, preview it and add it to the request list.
// Without widgets (never initialized) it holds the main window's request
// list: its items, their strings and their pairs.
class ProductList : public UIComponent {
  public:
    explicit ProductList(const char* name);
    ~ProductList() override;
    const char* typeName() override { return "ProductList"; }

    virtual void close();
    virtual void open(Widget, XtPointer, XtPointer);
    virtual void extendedSelection(Widget, XtPointer, XtPointer);
    virtual void sortBy(Widget, XtPointer, XtPointer);
    virtual void addToOrder(Widget, XtPointer, XtPointer);
    virtual void preview();

    void initialize(ProductWindow* owner, unsigned long code, Widget parent, char withClose);

    // Appends the item and its strings; the list does not own it.
    void insertInProductList(SetItem* item);
    // Keeps the item: deleted with the list.
    void adoptSetItem(SetItem* item);
    SetItem* findSetItemInProductList(const char* name);
    SetItem* findSetItemInProductList(int row);
    void deleteFromProductList(unsigned long code);
    void deleteFromProductList(int row);
    // Takes these items (each in the list once) and a pair of each out of
    // the list in one pass, leaving the marks to the caller; false, with the
    // inconsistency message and nothing changed, when one is not there.
    bool removeItems(const std::vector<SetItem*>& items);
    // Gives MARK_SUBSET again to everything below a requested item of the
    // list, after requested items were taken out.
    void remarkRequested();
    // Sorts both string arrays and both pair arrays by their texts.
    void sortStrings();

    // The name part of a row text of this list.
    const char* getItemName(const char* rowText);
    int itemSoldOnlyAsSet(unsigned long code, unsigned long* set);
    int itemNotSoldAsUnit(unsigned long code);

    // Hide or show again the tree of set windows opened below this list.
    void unmap();
    void map();

    int count() const { return static_cast<int>(_items.size()); }
    SetItem* item(int i) const { return _items[i]; }
    // The product codes in the order of the number strings, which is the
    // order of the product codes once sorted.
    std::vector<unsigned long> codesInNumberOrder() const;
    QenScrollingList* list() const { return _list; }
    ProductWindow* owner() const { return _owner; }
    bool hasPreview() const { return _preview != nullptr; }

  private:
    struct Pair {
        std::string text;
        unsigned long code;
    };

    static void closeCallback(Widget, XtPointer, XtPointer);
    static void openCallback(Widget, XtPointer, XtPointer);
    static void extendedSelectionCallback(Widget, XtPointer, XtPointer);
    static void sortByCallback(Widget, XtPointer, XtPointer);
    static void addToOrderCallback(Widget, XtPointer, XtPointer);
    static void previewCallback(Widget, XtPointer, XtPointer);

    Widget createButton(const char* name, Widget leftWidget, XtCallbackProc callback);
    bool numbersShown() const;
    const std::vector<Pair>& shownPairs() const;
    void showStrings();
    std::string rowText(SetItem* item);
    void addOne(SetItem* item);
    // The first of the items with this product code, or null.
    SetItem* firstWithCode(unsigned long code);

    uint16_t _node;
    CDInfo _info;
    std::vector<SetItem*> _items;
    std::vector<SetItem*> _owned;
    std::vector<Pair> _namePairs;
    std::vector<Pair> _numberPairs;
    // Product code to the first item with it; rebuilt after items were
    // taken out, kept up to date while items are appended.
    std::unordered_map<unsigned long, SetItem*> _firstByCode;
    bool _firstByCodeValid;
    Widget _sortBy;
    Widget _close;
    Widget _open;
    Widget _preview;
    Widget _addToOrder;
    QenScrollingList* _list;
    ProductWindow* _owner;
};

#endif
