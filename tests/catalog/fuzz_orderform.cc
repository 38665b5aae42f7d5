// Any text as an order-form value: in the edit script it is one single-
// quoted sed replacement that sed turns back into the data of a PostScript
// string, which a PostScript scanner reads back as the very text; and no key
// of the edit can match in it. The whole edit of a page with such values
// keeps one expression a line, each quote closed on its own line.
#include "OrderForm.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const size_t kMaxValue = 1 << 14;

// What sed makes of a replacement written between single quotes: the shell
// takes '\'' as one quote; then a backslash takes the next character as it
// is. An unescaped '&' or '@' would be the match or the end of the
// replacement: none may be there.
bool SedReplacement(const std::string& written, std::string* out)
{
    std::string shell;
    for (size_t i = 0; i < written.size(); i++) {
        if (written[i] != '\'') {
            shell += written[i];
        } else if (written.compare(i, 4, "'\\''") == 0) {
            shell += '\'';
            i += 3;
        } else {
            return false;
        }
    }
    for (size_t i = 0; i < shell.size(); i++) {
        char c = shell[i];
        if (c == '\\') {
            if (++i == shell.size() || shell[i] == '\n')
                return false;
            out->push_back(shell[i]);
        } else if (c == '&' || c == '@' || c == '\n') {
            return false;
        } else {
            out->push_back(c);
        }
    }
    return true;
}

// The bytes of the data of a PostScript string that runs to the end of the
// text; false when something in it would end the string or is not data.
bool StringData(const std::string& data, std::string* out)
{
    int depth = 0;
    for (size_t i = 0; i < data.size(); i++) {
        char c = data[i];
        if (c == '\\') {
            if (i + 3 >= data.size())
                return false;
            int value = 0;
            for (size_t k = 1; k <= 3; k++) {
                char digit = data[i + k];
                if (digit < '0' || digit > '7')
                    return false;
                value = value * 8 + (digit - '0');
            }
            out->push_back(static_cast<char>(value));
            i += 3;
        } else if (c == '(') {
            depth++;
            out->push_back(c);
        } else if (c == ')') {
            if (--depth < 0)
                return false;
            out->push_back(c);
        } else if (c == '\r' || c == '\n') {
            return false;
        } else {
            out->push_back(c);
        }
    }
    return depth == 0;
}

std::vector<std::string> Keys()
{
    std::vector<std::string> keys = {"Page 1 of 7", "NAME", "ORGANIZATION", "ADDRESS", "CITY",
                                     "STATE", "ZIP", "PHONE", "FAX", "ORDERDATE", "ORDERNUMBER",
                                     "VATNUMBER", "PLATFORM", "CARDTYPE", "CARDHOLDER",
                                     "CARDNUMBER", "EXPIRATIONDATE"};
    for (int slot = 1; slot <= OrderFormPageItems; slot++) {
        char item[8];
        snprintf(item, sizeof item, "I%02d.", slot);
        keys.push_back(item);
        keys.push_back("PROD" + std::to_string(slot) + ")");
        keys.push_back("DESC" + std::to_string(slot) + ")");
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxValue)
        return 0;
    const std::string value(reinterpret_cast<const char*>(data), size);

    std::string replaced, decoded;
    if (!SedReplacement(EscapeSedReplacement(OrderFormText(value)), &replaced) ||
        !StringData(replaced, &decoded) || decoded != value)
        __builtin_trap();
    static const std::vector<std::string> keys = Keys();
    for (const std::string& key : keys)
        if (replaced.find(key) != std::string::npos)
            __builtin_trap();

    OrderFormDetails order;
    order.name = order.fax = order.vat = order.holder = value;
    order.payment = size % 6;
    order.items = {{size, value}, {101, value}};
    std::string script = OrderFormEditScript(order, 0, value);
    size_t lines = 0;
    for (size_t at = 0; at < script.size(); lines++) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos)
            __builtin_trap();
        std::string line = script.substr(at, end - at);
        at = end + 1;
        bool expression = line.compare(0, 8, "  -e 's@") == 0 &&
                          line.size() >= 12 && line.compare(line.size() - 4, 4, "@' \\") == 0;
        if (lines == 0 ? line != "sed \\" : at == script.size() ? line != "$1; cat $2 $3"
                                                                : !expression)
            __builtin_trap();
    }
    return 0;
}
