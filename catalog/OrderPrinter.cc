/*
 * Carries an order from the choice of a printer to the printed form, one step at a time, where a
 * refusal at one step ends the run with nothing printed. The dialog's buttons and the waiting code
 * meet in _reply: 0 while unanswered, 1 when a printer was taken, 2 for Cancel. The printer name
 * passes through _chosen, where empty means none chosen. The details and the items are gathered
 * only after the dialogs are done, so the form has what was entered in them.
 */
#include "OrderPrinter.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>

#include <cstdio>

#include "CatalogHelpers.h"
#include "ErrorDialogManager.h"
#include "InfoDialogManager.h"
#include "OwnerInfo.h"
#include "PaymentInfo.h"
#include "PrinterChoosers.h"
#include "PrinterList.h"
#include "QenApp.h"
#include "ReplyWord.h"

OrderPrinter::OrderPrinter(Widget window, QenApp* app)
    : UIComponent("printorder"), _window(window), _app(app), _list(nullptr), _reply(0)
{
}

OrderPrinter::~OrderPrinter()
{
    // The dialog shell goes with its dialog.
    if (_w)
        XtDestroyWidget(XtParent(_w));
}

void OrderPrinter::createDialog()
{
    // Xt reads these lists while the widget is created, so they may live on the stack; the null
    // entry ends each.
    XtCallbackRec ok[] = {{okCallback, this}, {nullptr, nullptr}};
    XtCallbackRec cancel[] = {{cancelCallback, this}, {nullptr, nullptr}};
    XmString cancelLabel = XmStringCreateLocalized(const_cast<char*>("Cancel"));
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    // A template dialog gets only the buttons whose label or callback is given at creation.
    XtSetArg(args[n], XmNcancelLabelString, cancelLabel); n++;
    XtSetArg(args[n], XmNokCallback, ok); n++;
    XtSetArg(args[n], XmNcancelCallback, cancel); n++;
    _w = XmCreateTemplateDialog(_window, const_cast<char*>(_name.c_str()), args, n);
    XmStringFree(cancelLabel);
    installDestroyHandler();

    Widget rc = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, _w, nullptr);
    XtVaCreateManagedWidget("formX", xmFormWidgetClass, rc, nullptr);
    int count = 0;
    char** names = GetPrinterNames(&count);
    _list = CreatePrinterScrolledList(rc, names, count);
}

// true once a printer (or none, for the default one) is chosen.
bool OrderPrinter::choosePrinter()
{
    // The dialog is made once, so its list still has the earlier selection at the next print.
    if (!_w)
        createDialog();
    UIComponent::manage();
    // Cleared before the wait, as it still holds the answer of the previous print.
    _reply = 0;
    return waitForReply(_w, &_reply) == 1;
}

void OrderPrinter::printer()
{
    XmStringTable selected = nullptr;
    int count = 0;
    // The table belongs to the list widget and must not be freed here.
    XtVaGetValues(_list, XmNselectedItems, &selected, XmNselectedItemCount, &count, nullptr);
    if (count > 1) {
        fprintf(stderr, "Not exactly 1 item selected. This shouldn't happen\n");
        return;
    }
    // The name is stored before _reply is set, since print() goes on to use it once the wait ends.
    _chosen = count == 1 ? XmStringToText(selected[0]) : "";
    _reply = 1;
    unmanage();
}

void OrderPrinter::cancel()
{
    // Ends the wait as a refusal; _chosen keeps the name from the last OK.
    _reply = 2;
}

// Reads both dialogs afresh, so it has to run after their checks. The items stay empty here and
// are filled in by print().
OrderFormDetails OrderPrinter::details(int number)
{
    OrderFormDetails order;
    OwnerInfo* owner = _app->ownerInfo();
    order.name = owner->text(OwnerInfo::Name);
    order.company = owner->text(OwnerInfo::Company);
    order.address = owner->text(OwnerInfo::Address);
    order.city = owner->text(OwnerInfo::City);
    order.state = owner->text(OwnerInfo::State);
    order.zip = owner->text(OwnerInfo::Zip);
    order.phone = owner->text(OwnerInfo::Phone);
    order.fax = owner->text(OwnerInfo::Fax);
    order.orderNumber = number;
    PaymentInfo* payment = _app->paymentInfo();
    order.payment = payment->kind();
    order.holder = payment->text(PaymentInfo::CardName);
    order.cardNumber = payment->text(PaymentInfo::CardNumber);
    order.expiryMonth = payment->text(PaymentInfo::ExMonth);
    order.expiryYear = payment->text(PaymentInfo::ExYear);
    order.vat = payment->text(PaymentInfo::Vat);
    return order;
}

void OrderPrinter::print(int number, const ItemSource& items)
{
    if (!choosePrinter())
        return;
    // 2 is the answer for Cancel; other answers let the print go on.
    if (_app->ownerInfo()->manageifmissingfield() == 2)
        return;
    if (_app->paymentInfo()->manageifmissingfield() == 2)
        return;
    OrderFormDetails order = details(number);
    // The caller writes straight into the order; on false the order is dropped with no message
    // from here.
    if (!items(&order.items))
        return;

    std::string reason;
    if (print_order(order, _chosen.c_str(), theQenApp->rootDirectory(), &reason)) {
        printed(order);
        return;
    }
    // The dialog is answered after this function has returned, so the word it writes to must
    // outlive the call.
    static int reply;  // nothing waits for it
    std::string text = "Can't print order\n" + reason;
    reply = 0;
    theBlockErrorDialogManager->post(text.c_str(), &reply, setChoice1);
    theBlockErrorDialogManager->title("Printer Error");
}

// Printing shows nothing of itself: say where the form went. Without a
// chosen printer the printer script picks the destination.
void OrderPrinter::printed(const OrderFormDetails& order)
{
    const int pages = OrderFormPageCount(order.items.size());
    std::string text = "Order " + std::to_string(order.orderNumber) + " was printed: " +
                       std::to_string(pages) + (pages == 1 ? " page" : " pages");
    // Order 7 on two pages with the printer lp reads "Order 7 was printed: 2 pages sent to the
    // printer lp."
    if (_chosen.empty())
        text += " sent to the default printer,\nor to standard output when the print service "
                "has none.";
    else
        text += " sent to the printer " + _chosen + ".";
    static int reply;  // nothing waits for it
    reply = 0;
    theInfoDialogManager->post(text.c_str(), &reply, setChoice1);
    theInfoDialogManager->title("Quenmark");
}

void OrderPrinter::okCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderPrinter*>(clientData)->printer();
}

void OrderPrinter::cancelCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<OrderPrinter*>(clientData)->cancel();
}
