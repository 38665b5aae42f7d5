/*
 * Gathers the installer's built-in X resource lines on the first call into one array of C strings
 * ended by a null pointer, and hands back that same array afterwards. The text comes from two
 * compiled-in line tables, with lines made from the keypad table and the message table between
 * them. The strings and the pointer list are function statics because the pointers lead into the
 * strings, so both must outlive the call.
 */
#include "FallbackResources.h"

#include "FontSelectionBoxResources.h"
#include "InstallerResources.h"
#include "SettingsFile.h"

#include <cstring>
#include <string>
#include <vector>

const char kernwright_keypad_translations[] =
    "#override\n"
    "@Num_Lock<Key>KP_0: insert-char(0)\n"
    "@Num_Lock<Key>KP_1: insert-char(1)\n"
    "@Num_Lock<Key>KP_2: insert-char(2)\n"
    "@Num_Lock<Key>KP_3: insert-char(3)\n"
    "@Num_Lock<Key>KP_4: insert-char(4)\n"
    "@Num_Lock<Key>KP_5: insert-char(5)\n"
    "@Num_Lock<Key>KP_6: insert-char(6)\n"
    "@Num_Lock<Key>KP_7: insert-char(7)\n"
    "@Num_Lock<Key>KP_8: insert-char(8)\n"
    "@Num_Lock<Key>KP_9: insert-char(9)\n"
    "@Num_Lock<Key>KP_Divide: insert-char(/)\n"
    "@Num_Lock<Key>KP_Multiply: insert-char(*)\n"
    "@Num_Lock<Key>KP_Subtract: insert-char(-)\n"
    "@Num_Lock<Key>KP_Add: insert-char(+)\n"
    "@Num_Lock<Key>KP_Decimal: insert-char(.)\n"
    "@Num_Lock<Key>KP_Equal: insert-char(=)";

// The lines of kernwright.ad, compiled in by the build.
extern const char* const kernwrightResourceLines[];

namespace {

std::string resourceLine(const std::string& specifier, const char* value)
{
    std::string line = specifier + ": ";
    AppendResourceValue(line, value, strlen(value));
    return line;
}

void appendLines(std::vector<std::string>& lines, const char* const* file)
{
    for (; *file; file++)
        lines.push_back(*file);
}

std::vector<std::string> makeLines()
{
    std::vector<std::string> lines;
    appendLines(lines, kernwrightResourceLines);
    lines.push_back(resourceLine("*fontpanel_shell*XmTextField*translations",
                                 kernwright_keypad_translations));
    lines.push_back("! Messages");
    for (Cardinal i = 0; i < installer_message_count; i++) {
        const InstallerMessageText& text = installer_message_texts[i];
        // A message without a fallback text gets its builtin text, so each entry of the table
        // yields a line.
        lines.push_back(resourceLine(std::string("Kernwright.") + text.name,
                                     text.fallback ? text.fallback : text.builtin));
    }
    appendLines(lines, fontSelectionBoxResourceLines);
    return lines;
}

} // namespace

String* KernwrightFallbackResources()
{
    static std::vector<std::string> lines = makeLines();
    static std::vector<String> list;
    if (list.empty()) {
        // Taken by reference, since a pointer into a copy would dangle after each step. Nothing
        // may change lines once these pointers exist.
        for (std::string& line : lines)
            list.push_back(&line[0]);
        list.push_back(nullptr);
    }
    return list.data();
}
