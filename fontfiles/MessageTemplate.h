// Message texts that a user can change through resources and that carry
// %s or %d. Such a text is never handed to printf as its format: its
// conversions are filled here, and a text whose conversions are not the
// ones its caller fills gives way to the built-in text.
#ifndef FONTFILES_MESSAGETEMPLATE_H
#define FONTFILES_MESSAGETEMPLATE_H

#include <initializer_list>
#include <string>

// One value for a %s or a %d.
struct MessageArg {
    MessageArg(const char* text) : conversion('s'), text(text ? text : "") {}
    MessageArg(const std::string& text) : conversion('s'), text(text) {}
    MessageArg(int number) : conversion('d'), text(std::to_string(number)) {}

    char conversion;
    std::string text;
};

// Fills the template's conversions, in order, from args ("%%" is one '%'; a
// '%' that starts no printf conversion, as in "% kernwright", is text).
// false, with *out unspecified, when the template holds a conversion other
// than %s, %d and %%, or its conversions differ from the args in number or
// kind.
bool FillTemplate(const std::string& tmpl, std::initializer_list<MessageArg> args,
                  std::string* out);

// `text` filled from args; the built-in text filled instead when `text` is
// null or asks for other conversions.
std::string FillMessage(const char* text, const char* builtin,
                        std::initializer_list<MessageArg> args);

#endif
