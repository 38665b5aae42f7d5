#ifndef ORDERPRINTER_H
#define ORDERPRINTER_H

#include <functional>
#include <string>
#include <vector>

#include "OrderForm.h"
#include "UIComponent.h"

class QenApp;

// Print Order... of an order window: the printer dialog "printorder" (made
// on first use and kept, with the printer chosen last), the owner and
// payment checks of the application's dialogs, then the order form through
// the disc's printer script. Each order window has its own.
class OrderPrinter : public UIComponent {
  public:
    // The order's items, or false when they cannot be had (nothing prints).
    using ItemSource = std::function<bool(std::vector<OrderFormItem>* items)>;

    // The dialog goes on `window`; the owner and payment details are those
    // of the application's dialogs.
    OrderPrinter(Widget window, QenApp* app);
    ~OrderPrinter() override;
    const char* typeName() override { return "OrderPrinter"; }

    // Prints order `number`; Cancel in the printer dialog or in either check
    // prints nothing, a failure is shown in "Printer Error".
    void print(int number, const ItemSource& items);
    // OK of the printer dialog: the selected printer becomes the chosen one
    // (none selected: none chosen, so the default printer).
    virtual void printer();

  private:
    void createDialog();
    bool choosePrinter();
    void cancel();
    OrderFormDetails details(int number);
    void printed(const OrderFormDetails& order);

    static void okCallback(Widget, XtPointer clientData, XtPointer);
    static void cancelCallback(Widget, XtPointer clientData, XtPointer);

    Widget _window;
    QenApp* _app;
    Widget _list;
    std::string _chosen;
    int _reply;
};

#endif
