// One font text as the installers read it: the FontName and header keys
// become the X name and the fonts.alias line that the writers produce, and
// the line is read back by the rules the X server reads fonts.alias by. It
// must give exactly one alias, the FontName, for exactly that X name, and
// the X name must be one the server takes as it stands: fourteen hyphens,
// no wildcard, no quote, nothing that is not a graphic character.
//
// The server's rules, as this project's tests find them on Xvfb: a line
// whose first character that is not blank is '!' is a comment; a line holds
// two names separated by blanks; a backslash takes the next character as
// it is; a double quote begins or ends a run in which blanks belong to the
// name; both names are compared in ISO 8859-1 lower case.
#include "FontNames.h"
#include "FontsDirFile.h"
#include "XlfdName.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kMaxInput = 1 << 16;

std::string Lowered(std::string name)
{
    for (char& c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
            c = static_cast<char>(byte + 0x20);
    }
    return name;
}

// The names of each line that is not blank or a comment; a line whose
// quotes do not close gives no names at all.
std::vector<std::vector<std::string>> ReadAliasFile(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '!')
            continue;
        std::vector<std::string> names;
        std::string name;
        bool inName = false, quoted = false;
        for (size_t i = first; i < line.size(); i++) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                name += line[++i];
                inName = true;
            } else if (c == '"') {
                quoted = !quoted;
                inName = true;
            } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
                if (inName)
                    names.push_back(Lowered(name));
                name.clear();
                inName = false;
            } else {
                name += c;
                inName = true;
            }
        }
        if (quoted)
            names.clear();
        else if (inName)
            names.push_back(Lowered(name));
        lines.push_back(names);
    }
    return lines;
}

bool UsableXlfd(const std::string& xlfd)
{
    size_t hyphens = 0;
    for (char c : xlfd) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '-')
            hyphens++;
        if (strchr("*?\"\\", c) || byte <= 0x20 || (byte >= 0x7F && byte < 0xA0))
            return false;
    }
    return hyphens == 14 && xlfd.size() < 1024;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* found = FindFontNameInBuffer(text.data(), text.size());
    if (!found)
        return 0;
    const std::string fontName = found;
    const XlfdKeys keys = XlfdKeysOfText(text);
    // Both the plain name and the one fonts.dir gives a font whose plain
    // name another font has taken.
    for (const std::string& addStyle : {std::string(), XlfdFieldText(fontName)}) {
        const std::string xlfd = XlfdFromKeys(fontName.c_str(), keys, addStyle);
        if (!UsableXlfd(xlfd))
            __builtin_trap();
        std::vector<std::vector<std::string>> read =
            ReadAliasFile(FontsAliasLine(fontName, xlfd) + "\n");
        if (read.size() != 1 || read[0].size() != 2 || read[0][0] != Lowered(fontName) ||
            read[0][1] != Lowered(xlfd))
            __builtin_trap();
    }
    return 0;
}
