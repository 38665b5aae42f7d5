#include "XlfdName.h"

#include "ReplaceFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Names and fields are held to this many bytes, the whole name to kNameSize.
const size_t kFieldSize = 256;
const size_t kNameSize = 1024;


bool IsValueEnd(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ')';
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string KeyValue(FILE* font, const char* key)
{
    rewind(font);
    return ReadFontKeyValue(font, key);
}

// The slant is read from the style, the part of the FontName after its
// family: a family such as NimbusRoman says nothing about the face. A style
// that names no slant ("BdIta") leaves it to the font's own italic angle.
const char* Slant(const std::string& fontName, const std::string& italicAngle)
{
    size_t dash = fontName.find('-');
    std::string style = dash == std::string::npos ? fontName : fontName.substr(dash + 1);
    if (ContainsNoCase(style.c_str(), "roman") || ContainsNoCase(style.c_str(), "regular"))
        return "r";
    if (ContainsNoCase(style.c_str(), "italic"))
        return "i";
    if (ContainsNoCase(style.c_str(), "oblique"))
        return "o";
    return strtod(italicAngle.c_str(), nullptr) != 0 ? "i" : "r";
}

std::string Setwidth(const char* fontName, const char* weight)
{
    std::string width;
    if (ContainsNoCase(fontName, "extra") || ContainsNoCase(weight, "extra"))
        width = "extra";
    else if (ContainsNoCase(fontName, "ultra") || ContainsNoCase(weight, "ultra"))
        width = "ultra";
    for (const char* narrowing : {"condensed", "compressed", "narrow"}) {
        if (ContainsNoCase(fontName, narrowing)) {
            width += narrowing;
            break;
        }
    }
    return width.empty() ? "normal" : width;
}

} // namespace

int ContainsNoCase(const char* string, const char* word)
{
    if (!string || !*string || !word)
        return 0;
    size_t n = strlen(word);
    for (const char* s = string; *s; ++s) {
        if (strncasecmp(s, word, n) == 0)
            return 1;
    }
    return 0;
}

const char* ReadFontKeyValue(FILE* font, const char* key)
{
    static char value[kFieldSize];
    value[0] = '\0';
    size_t keyLength = strlen(key);
    size_t matched = 0;
    int c;

    // Seeking: the key must be followed by white space, '(' or '/'.
    for (;;) {
        if ((c = getc(font)) == EOF)
            return value;
        if (c != key[matched]) {
            matched = 0;
            continue;
        }
        if (++matched < keyLength)
            continue;
        int next = getc(font);
        if (next == EOF)
            return value;
        ungetc(next, font);
        if (isspace(next) || next == '(' || next == '/')
            break;
        matched = 0;
    }

    // Skipping to the value; a leading '/' or '(' belongs to the syntax.
    do {
        if ((c = getc(font)) == EOF)
            return value;
    } while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    size_t length = 0;
    if (c != '/' && c != '(')
        value[length++] = static_cast<char>(c);

    while ((c = getc(font)) != EOF && !IsValueEnd(c)) {
        if (length < sizeof value - 1)
            value[length++] = static_cast<char>(c);
    }
    value[length] = '\0';
    return value;
}

XlfdKeys ReadXlfdKeys(const char* path)
{
    // Read once; each key is then looked for from the start of the text.
    std::string text;
    if (!ReadFileContents(path, &text))
        return XlfdKeys();
    return XlfdKeysOfText(std::move(text));
}

XlfdKeys XlfdKeysOfText(std::string text)
{
    XlfdKeys keys;
    if (text.empty())
        return keys;
    FILE* font = fmemopen(&text[0], text.size(), "r");
    if (!font)
        return keys;
    keys.weight = KeyValue(font, "/Weight");
    keys.italicAngle = KeyValue(font, "/ItalicAngle");
    keys.fixedPitch = KeyValue(font, "/isFixedPitch");
    keys.encoding = KeyValue(font, "/Encoding");
    fclose(font);
    return keys;
}

std::string XlfdFieldText(const std::string& text)
{
    std::string field;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool graphic = (byte > 0x20 && byte < 0x7F) || byte >= 0xA0;
        if (graphic && !strchr("-*?,\"\\", c) && field.size() < kFieldSize - 1)
            field += c;
    }
    return field;
}

std::string XlfdFromKeys(const char* fontName, const XlfdKeys& keys, const std::string& addStyle)
{
    std::string name(fontName, strnlen(fontName, kFieldSize - 1));
    std::string weight = XlfdFieldText(keys.weight);
    bool standard = EqualsNoCase(keys.encoding, "standardencoding");
    char xlfd[kNameSize];
    snprintf(xlfd, sizeof xlfd, "-vorel-%s-%s-%s-%s-%s-0-0-0-0-%s-0-%s-%s",
             XlfdFieldText(name.substr(0, name.find('-'))).c_str(), weight.c_str(),
             Slant(name, keys.italicAngle), Setwidth(name.c_str(), weight.c_str()).c_str(),
             XlfdFieldText(addStyle).c_str(), EqualsNoCase(keys.fixedPitch, "true") ? "m" : "P",
             standard ? "vorel" : "iso8859", standard ? "fontspecific" : "1");
    return xlfd;
}

std::string MakeXLFDName(const char* fontName, const char* path, const std::string& addStyle)
{
    return XlfdFromKeys(fontName, ReadXlfdKeys(path), addStyle);
}

char* MakeXLFD(const char* fontName, const char* path)
{
    return strdup(MakeXLFDName(fontName, path, "").c_str());
}
