/*
 * Prints an order by generating one sed command per page and running the printer script on it
 * through the shell. print_order drives the work: it finds the scripts directory, then for each
 * page builds the edit, writes it to a scratch file, runs the command and removes the file,
 * stopping at the first failure. Buyer and item text passes through two encodings, first for the
 * PostScript string and then for sed inside shell quotes, and their order matters.
 */
#include "OrderForm.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ReplaceFile.h"
#include "ScratchFile.h"
#include "ScriptDirectory.h"
#include "ShellCommand.h"
#include "ShellQuote.h"

namespace {

// The card's name as the form prints it.
const char* const cardNames[] = {"Visa", "MasterCard", " American Express", "EuroCard"};
// Indexed by OrderPayment, so the words must stay in that enum's order.
const char* const paymentWords[] = {"visa", "mc", "amex", "empty", "empty", "empty"};

const char missingScripts[] = "Error finding scripts directory. Check installation";

// One replacement of the key's first match on each line of the template;
// the replacement is put in as it stands.
std::string replace(const std::string& key, const std::string& replacement)
{
    // The trailing backslash continues the shell command, so another expression or the input file
    // can follow. The key is a regular expression, not plain text.
    return "  -e 's@" + key + "@" + replacement + "@' \\\n";
}

// The value in the edit: string data of the form, escaped for sed.
std::string value(const std::string& text)
{
    // Octal comes first, then its backslashes are doubled for sed: "A" becomes \101, stands as
    // \\101 in the script, and sed puts \101 into the page.
    return EscapeSedReplacement(OrderFormText(text));
}

std::string number(const char* format, unsigned long a, unsigned long b = 0)
{
    char text[64];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

bool isCard(int payment)
{
    // The card kinds are the first four values; this range also keeps the cardNames index inside
    // its array.
    return payment >= PayVisa && payment <= PayEuroCard;
}

std::string orderDate()
{
    time_t now = time(nullptr);
    char text[64];
    if (!ctime_r(&now, text))
        return "";
    std::string date = text;
    // ctime_r ends its text with a line end, which would otherwise be encoded into the printed
    // date.
    if (!date.empty() && date.back() == '\n')
        date.pop_back();
    return date;
}

} // namespace

std::string EscapeSedReplacement(const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size() * 2);
    for (char c : value) {
        if (c == '\'') {
            escaped += "'\\''";
            continue;
        }
        if (c == '\\' || c == '@' || c == '&' || c == '\n')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string OrderFormText(const std::string& value)
{
    std::string text;
    text.reserve(value.size() * 4);
    for (char c : value) {
        unsigned char byte = static_cast<unsigned char>(c);
        // For 'A', 65, the digits are 1, 0 and 1. Shifting an unsigned byte keeps values above 127
        // from turning negative.
        const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                              static_cast<char>('0' + ((byte >> 3) & 7)),
                              static_cast<char>('0' + (byte & 7))};
        text.append(octal, sizeof octal);
    }
    return text;
}

int OrderFormPageCount(size_t items)
{
    // Rounds up: 12 items give 11 / 12 + 1 = 1 page, 13 give 2. Zero is handled apart because 0 -
    // 1 wraps to a huge size_t.
    return items == 0 ? 1 : static_cast<int>((items - 1) / OrderFormPageItems + 1);
}

const char* OrderFormPaymentWord(int payment)
{
    return payment >= PayVisa && payment <= PayIntlMo ? paymentWords[payment] : "empty";
}

std::string OrderFormEditScript(const OrderFormDetails& order, int page, const std::string& date)
{
    const int pages = OrderFormPageCount(order.items.size());
    std::string script = "sed \\\n";
    script += replace("Page 1 of 7",
                      value(pages == 1 ? "" : number("Page %lu of %lu", page + 1, pages)));
    const std::pair<const char*, const std::string*> owner[] = {
        {"NAME", &order.name},   {"ORGANIZATION", &order.company}, {"ADDRESS", &order.address},
        {"CITY", &order.city},   {"STATE", &order.state},          {"ZIP", &order.zip},
        {"PHONE", &order.phone}, {"FAX", &order.fax}};
    for (const auto& [key, text] : owner)
        script += replace(key, value(*text));
    script += replace("ORDERDATE", value(date));
    script += replace("ORDERNUMBER", value(std::to_string(order.orderNumber)));
    script += replace("VATNUMBER", value(order.vat));
    script += replace("PLATFORM", value(order.platform));
    if (isCard(order.payment)) {
        script += replace("CARDTYPE", value(cardNames[order.payment]));
        script += replace("CARDHOLDER", value(order.holder));
        script += replace("CARDNUMBER", value(order.cardNumber));
        script += replace("EXPIRATIONDATE", value(order.expiryMonth + "/" + order.expiryYear));
    } else {
        script += replace("CARDTYPE", value("Payment Enclosed"));
        // The card keys are still replaced, or the key words themselves would print.
        script += replace("CARDHOLDER", "");
        script += replace("CARDNUMBER", "");
        script += replace("EXPIRATIONDATE", "");
    }
    // The product and description keys keep their closing parenthesis: it
    // ends the string the template opened before the key.
    for (int slot = 1; slot <= OrderFormPageItems; slot++) {
        // Pages count from 0 and slots from 1: slot 1 of page 1 is index 12 and prints as "13.".
        const size_t index = static_cast<size_t>(page) * OrderFormPageItems + (slot - 1);
        const std::string itemKey = number("I%02lu\\.", slot);
        const std::string prodKey = number("PROD%lu)", slot);
        const std::string descKey = number("DESC%lu)", slot);
        if (index < order.items.size()) {
            const OrderFormItem& item = order.items[index];
            script += replace(itemKey, value(number("%lu.", index + 1)));
            // Code 1205 prints as 12-05. The parenthesis is added after the encoding, so it still
            // ends the string.
            script += replace(prodKey,
                              value(number("%lu-%02lu", item.code / 100, item.code % 100)) + ")");
            script += replace(descKey, value(item.name) + ")");
        } else {
            script += replace(itemKey, "");
            script += replace(prodKey, ")");
            script += replace(descKey, ")");
        }
    }
    // The first argument of the shell running this script becomes sed's input file; the files
    // named by the other two are copied out after the edited page.
    return script + "$1; cat $2 $3\n";
}

int print_order(const OrderFormDetails& order, const char* printer, const char* rootDirectory,
                std::string* reason)
{
    // Nothing is written or run without the printer script's directory.
    const char* found = FindScriptDirectory(rootDirectory);
    if (!found) {
        fprintf(stderr, "%s\n", missingScripts);
        *reason = missingScripts;
        return 0;
    }
    const std::string scripts = found;
    const bool chosen = printer && *printer;
    // Taken once, so that all pages bear the same date and time.
    const std::string date = orderDate();
    const int pages = OrderFormPageCount(order.items.size());
    // Without a print service the printer script writes the pages to our
    // standard output: what the program wrote before goes out first.
    fflush(stdout);

    for (int page = 0; page < pages; page++) {
        ScratchFile edit("qen");
        // The edit can hold a card number, hence the owner-only mode. If the scratch file was not
        // made, the write is skipped and the error comes from that object instead of errno.
        if (!edit.made() ||
            !ReplaceFileContents(edit.path(), OrderFormEditScript(order, page, date), 0600,
                                 ReplaceMode::Set)) {
            int error = edit.made() ? errno : edit.error();
            *reason = std::string("Cannot write the order form's edit script: ") + strerror(error);
            return 0;
        }
        // With no printer chosen, NONE fills its place so that the later arguments keep their
        // positions.
        std::string command = "/bin/sh " + ShellQuote(scripts) + "/qenprt.scr " +
                              (chosen ? "PrintOrder " : "PrintOrderDefault ") +
                              ShellQuote(chosen ? printer : "NONE") + " " +
                              ShellQuote(edit.path()) + " " +
                              ShellQuote(OrderFormPaymentWord(order.payment));
        ShellCommandResult ran = RunShellCommand(command);
        // Removed before the result is looked at, so a failed page does not leave its edit script
        // behind.
        edit.remove();
        if (!ran.succeeded()) {
            *reason = ran.reason();
            return 0;
        }
    }
    return 1;
}
