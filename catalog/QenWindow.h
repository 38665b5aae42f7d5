#ifndef QENWINDOW_H
#define QENWINDOW_H

#include <Xm/Xm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CatalogReader.h"
#include "MenuWindow.h"

class Cmd;
class CmdList;
class OpenOrders;
class OrderWindow;
class OwnerInfo;
class PaymentInfo;
class PhonesWindow;
class PreviousOrderWindow;
class ProductList;
class ScrollingList;
class SetItem;
class SoftwareSetup;

// The catalog program's main window: the catalog list on the left, the
// request list and its buttons on the right, the File, Setup and Info
// menus. It keeps the request list in "curorder" from one run to the next,
// numbers new orders and owns the windows opened from it, each made on
// first use and then kept.
class QenWindow : public MenuWindow {
  public:
    explicit QenWindow(const char* name);
    ~QenWindow() override;
    const char* typeName() override { return "QenWindow"; }
    void initialize() override;

    virtual void removeItem();
    virtual void removeAll();
    virtual void placeOrder(Widget, XtPointer, XtPointer);
    virtual void installOrdered(Widget, XtPointer, XtPointer);
    virtual void extendedSelection();
    virtual void map(XEvent* event);

    ProductList* catalogList() const { return _catalogList; }
    // The requested items, their strings and pairs; no widgets of its own.
    // Its items stand in the order of the rows shown: the list widget is
    // filled from it, row i showing item i, and every change to the request
    // list goes through the members below, which change both together.
    ProductList* requestList() const { return _requestList; }
    int requestRowCount() const;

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
    int searchForCode(unsigned long code, unsigned long target);
    void setButtonState();
    // The request list as restored at start-up: marked as adding marks it.
    void initializeList(const unsigned long* codes, int count);

    // The request list's file "curorder" in the per-user directory.
    void save();
    void opencur();

    // The number for a new order: one more than the largest in the pend
    // and prev directories, or 0 when 999, the last three-digit number, is
    // already taken.
    uint16_t getNewOrderNumber();
    static int getBiggestOrderNumber(const char* dir);
    static int GetNumericExtension(const char* name);

    // The setup dialog, there for the whole run.
    SoftwareSetup* softwareSetup();
    // The sales-contact window, made on first use.
    PhonesWindow* phonesWindow();
    // The order window, made on first use; Open Orders fills it too.
    OrderWindow* orderWindow();
    // The Open Orders dialog, made on first use and again when its widget
    // is gone.
    OpenOrders* openOrders();
    // The window of processed orders and of all orders, made on first use.
    PreviousOrderWindow* previousOrderWindow();

    // Place Order's last step: the order window filled from the request list.
    void showOrderWindow(uint16_t number);

    // File > Open Orders...: the Open Orders dialog with fresh lists.
    void showOpenOrders();
    // File > Install Ordered Products... and the button below the request
    // list: every ordered item gathered in the previous-order window.
    void openAllOrders();
    // The owner and payment dialogs, made and centred on first use.
    OwnerInfo* ownerInfo();
    PaymentInfo* paymentInfo();
    // Setup > Owner Info... and Payment Information...: the dialog shown.
    void showOwnerInfo();
    void showPaymentInfo();
    // Preview of a font item: the font previewer (until it exists, it says so).
    void previewFont(Widget reference, SetItem* item);

  protected:
    Widget createWorkArea(Widget parent) override;
    // The window manager's close does nothing: File > Exit ends the program.
    void closeRequested() override {}
    void createMenuPanes() override;

  private:
    static void mapCallback(Widget, XtPointer clientData, XEvent* event, Boolean*);
    static void extendedSelectionCallback(Widget, XtPointer clientData, XtPointer);
    static void removeItemCallback(Widget, XtPointer clientData, XtPointer);
    static void removeAllCallback(Widget, XtPointer clientData, XtPointer);
    static void placeOrderCallback(Widget, XtPointer clientData, XtPointer);
    static void installOrderedCallback(Widget, XtPointer clientData, XtPointer);

    Widget createCatalogPanel(Widget form);
    Widget createRequestPanel(Widget form);
    Widget createButton(const char* name, Widget parent, XtCallbackProc callback,
                        Boolean sensitive);
    CmdList* createMenu(const char* name, const std::vector<Cmd*>& commands);
    void iconSetup();
    std::string curorderPath() const;
    // Takes these request rows (from 0) out of the list and its widget,
    // leaving the marks to the caller; false when the list refuses.
    bool removeRequestRows(std::vector<int> rows);

    uint16_t _root;
    CDInfo _rootInfo;
    ProductList* _catalogList;
    ProductList* _requestList;
    ScrollingList* _list;
    struct RequestBatch;
    std::unique_ptr<RequestBatch> _batch;  // the Add to Order under way, or null
    Widget _removeItem;
    Widget _removeAll;
    Widget _placeOrder;
    Widget _installOrdered;

    // The menus' commands (the separator serves both menus that have one)
    // and their lists.
    std::vector<Cmd*> _commands;
    std::vector<CmdList*> _menus;
    Cmd* _newCmd;

    SoftwareSetup* _softwareSetup;
    OwnerInfo* _ownerInfo;
    PaymentInfo* _paymentInfo;
    PhonesWindow* _phonesWindow;
    OrderWindow* _orderWindow;
    OpenOrders* _openOrders;
    PreviousOrderWindow* _previousOrderWindow;

    Pixmap _iconPixmap;
    Window _iconWindow;
};

extern QenWindow* qenwindow;

#endif
