#ifndef ORDERWINDOW_H
#define ORDERWINDOW_H

#include <Xm/Xm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MsgWindow.h"

class OrderPrinter;
class PhonesList;
class ProductList;
class ScrollingList;
class SetItem;

// The order window: one order, placed from the main window's request list
// or re-opened from a saved order file, with the sales contacts and the
// installation directories. One per process, made on first use and refilled
// for every order: clearList, initializeList, orderNumber, blockmanage.
class OrderWindow : public MsgWindow {
  public:
    // Where the shown order came from. Only an order placed from the request
    // list empties that list once it is saved.
    enum class Source { RequestList, SavedOrder };

    explicit OrderWindow(const char* name);
    ~OrderWindow() override;
    const char* typeName() override { return "OrderWindow"; }

    void clearList();
    // A new order: a copy of the request list's items in product-code order.
    // Hides the main window, which comes back when this window closes.
    void initializeList(ProductList* requestList);
    // A saved order's product numbers in file order; a number without a
    // product shows as discontinued and is saved back as it was read.
    void initializeList(const unsigned long* codes, int count);
    // Stores the number and titles the window "Pending Order <n>".
    void orderNumber(uint16_t number);
    // Fills the destination fields and shows the window.
    void blockmanage() override;
    void delete_window() override;

    // Writes the order as a processed order file (no items: removes its
    // files). True when the files on disk now hold the order.
    bool save();
    // Removes the selected row after asking; removing the last row saves
    // what is left and closes the window.
    void remove();
    // Print Order...: the order form.
    void print();
    void setButtonState();
    // Shows the main window and its set windows again.
    static void remapqen();
    // Reports a failed file operation on path (errno says why) and waits
    // for OK.
    void fileerror(const char* path);

    uint16_t number() const { return _number; }
    Source source() const { return _source; }
    int itemCount() const { return static_cast<int>(_rows.size()); }
    // The product number of row index i (0 for the first row), as it is saved.
    unsigned long itemCode(int i) const { return _rows[i].code; }
    // The product's name, or "[Discontinued item]".
    std::string itemName(int i) const;
    ScrollingList* list() const { return _list; }

  protected:
    Widget createWorkArea(Widget parent) override;

  private:
    // One row of the order list. The code is kept apart from the item: an
    // item without a catalog node still saves the number it was read with.
    struct Row {
        std::unique_ptr<SetItem> item;
        unsigned long code;
    };

    Widget createContacts(Widget form);
    Widget createButtons(Widget form, Widget bottom);
    void appendRow(SetItem* item, unsigned long code);
    void showRows();
    void placeButtons();
    void close();
    void saveAndClose();
    void unlinkOrderFile(const std::string& path);
    void processedOrderSaved();

    static void saveAndCloseCallback(Widget, XtPointer clientData, XtPointer);
    static void removeCallback(Widget, XtPointer clientData, XtPointer);
    static void printCallback(Widget, XtPointer clientData, XtPointer);
    static void closeCallback(Widget, XtPointer clientData, XtPointer);
    static void setButtonStateCallback(Widget, XtPointer clientData, XtPointer);
    static void placeButtonsCallback(Widget, XtPointer clientData, XtPointer);

    std::unique_ptr<OrderPrinter> _printer;
    PhonesList* _phonesList;
    ScrollingList* _list;
    Widget _ow_form;
    Widget _fontsDestTF;
    Widget _softwareDestTF;
    Widget _saveClose;
    Widget _remove;
    Widget _print;
    Widget _close;
    uint16_t _number;
    Source _source;
    std::vector<Row> _rows;
};

#endif
