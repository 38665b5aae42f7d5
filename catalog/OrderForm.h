// Order-form printing: the program does not lay the form out. For each
// page of up to 12 items it writes an edit script (sed over the disc's
// order-form template, replacing the template's keys with the buyer's
// details, the payment and the items) and hands it to the disc's printer
// script "qenprt.scr", which fills in the page and prints it.
#ifndef ORDERFORM_H
#define ORDERFORM_H

#include <string>
#include <vector>

// Items on one page of the form.
const int OrderFormPageItems = 12;

struct OrderFormItem {
    unsigned long code;  // printed as "%d-%02d" (code / 100, code % 100)
    std::string name;
};

// The payment kinds in the payment dialog's order.
enum OrderPayment { PayVisa, PayMasterCard, PayAmex, PayEuroCard, PayCheck, PayIntlMo };

// What one order form says.
struct OrderFormDetails {
    std::string name, company, address, city, state, zip, phone, fax;  // the owner
    int orderNumber = 0;
    std::string vat;
    std::string platform = "UNIX/Sun";
    int payment = PayCheck;
    std::string holder, cardNumber, expiryMonth, expiryYear;
    std::vector<OrderFormItem> items;
};

// The value ready for a single-quoted replacement of the edit script: every
// backslash, '@' (the delimiter) and '&' preceded by a backslash, a line end
// by a backslash too, and a single quote written as '\''. Any text then
// reaches the form as it is.
std::string EscapeSedReplacement(const std::string& value);

// A value as the form's template takes it in place of a key, which it
// holds as the only text of a PostScript string, (KEY): the data of that
// string, every byte an octal escape. Nothing typed can end its string or
// add code, and no key of the edit can match in it, so whatever a value
// holds prints as it is.
std::string OrderFormText(const std::string& value);

// Pages for this many items; an empty order has one page of free slots.
int OrderFormPageCount(size_t items);
// The printer script's payment word: "visa", "mc", "amex" or "empty".
const char* OrderFormPaymentWord(int payment);
// The edit script of page `page` (from 0), with `date` as the order date.
std::string OrderFormEditScript(const OrderFormDetails& order, int page,
                                const std::string& date);

// Prints every page, in order, through the printer script of the scripts
// directory below rootDirectory: to `printer`, or with no printer (null or
// empty) to the print service's default. Each page's edit script is a
// private temporary file, removed once the page is done. 1 when every page
// was taken; 0 when nothing more could be printed, with *reason saying why
// (pages before stay printed).
int print_order(const OrderFormDetails& order, const char* printer, const char* rootDirectory,
                std::string* reason);

#endif
