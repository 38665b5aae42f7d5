#include "MessageTemplate.h"

#include <cstring>

namespace {

// The length of the printf conversion that starts at tmpl[at] (a '%'), or 0
// when what follows is no conversion: a '%' before "kernwright" in a shell
// prompt is text.
size_t conversionLength(const std::string& tmpl, size_t at)
{
    size_t end = at + 1;
    while (end < tmpl.size() && strchr("-+ #0123456789.*hlLqjzt", tmpl[end]))
        ++end;
    if (end < tmpl.size() && strchr("diouxXeEfFgGaAcspn%", tmpl[end]))
        return end - at + 1;
    return 0;
}

} // namespace

bool FillTemplate(const std::string& tmpl, std::initializer_list<MessageArg> args,
                  std::string* out)
{
    out->clear();
    const MessageArg* next = args.begin();
    for (size_t i = 0; i < tmpl.size(); ++i) {
        size_t length = tmpl[i] == '%' ? conversionLength(tmpl, i) : 0;
        if (length == 0) {
            *out += tmpl[i];
            continue;
        }
        std::string conversion = tmpl.substr(i, length);
        i += length - 1;
        if (conversion == "%%") {
            *out += '%';
            continue;
        }
        if (next == args.end() || conversion.size() != 2 || conversion[1] != next->conversion)
            return false;
        *out += next->text;
        ++next;
    }
    return next == args.end();
}

std::string FillMessage(const char* text, const char* builtin,
                        std::initializer_list<MessageArg> args)
{
    std::string out;
    if (text && FillTemplate(text, args, &out))
        return out;
    FillTemplate(builtin, args, &out);
    return out;
}
