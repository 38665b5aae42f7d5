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
class ProductList;
class RequestList;
class ScrollingList;

// The catalog program's main window: the catalog list on the left, the
// request list (RequestList) and its buttons on the right, the File, Setup
// and Info menus. The windows it opens come from the application object.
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
    // The request list shown on the right (its model and its file).
    RequestList* requests() const { return _requests; }
    void setButtonState();

    // Place Order's last step: the order window filled from the request list.
    void showOrderWindow(uint16_t number);
    // File > Open Orders...: the Open Orders dialog with fresh lists.
    void showOpenOrders();
    // File > Install Ordered Products... and the button below the request
    // list: every ordered item gathered in the previous-order window.
    void openAllOrders();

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

    uint16_t _root;
    CDInfo _rootInfo;
    ProductList* _catalogList;
    ScrollingList* _list;
    RequestList* _requests;
    Widget _removeItem;
    Widget _removeAll;
    Widget _placeOrder;
    Widget _installOrdered;

    // The menus' commands (the separator serves both menus that have one)
    // and their lists.
    std::vector<Cmd*> _commands;
    std::vector<CmdList*> _menus;
    Cmd* _newCmd;

    Pixmap _iconPixmap;
    Window _iconWindow;
};

extern QenWindow* qenwindow;

#endif
