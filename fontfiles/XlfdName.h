// The X logical font description name that both programs give an installed
// font in fonts.dir and fonts.alias, and the small readers it is made with.
#ifndef FONTFILES_XLFDNAME_H
#define FONTFILES_XLFDNAME_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// "-vorel-family-weight-slant-setwidth--0-0-0-0-spacing-0-registry-encoding"
// for the font `fontName` whose PFA file is `path` (a file that cannot be
// opened names a font without weight, proportional, iso8859-1). The slant
// comes from the style, the FontName after its family ("Italic" in
// NimbusRoman-Italic), or from the font's /ItalicAngle when the style names
// none. The result is malloc'ed; the caller frees it.
char* MakeXLFD(const char* fontName, const char* path);

// The same name with `addStyle` in its add-style field, which MakeXLFD
// leaves empty: how fonts.dir tells apart two fonts that would share a name.
std::string MakeXLFDName(const char* fontName, const char* path, const std::string& addStyle);

// The values of the font's keys that its X name is made from; empty when a
// key is missing or the file is not a regular file that can be read.
struct XlfdKeys {
    std::string weight, italicAngle, fixedPitch, encoding;
};
XlfdKeys ReadXlfdKeys(const char* path);
// The same keys read from a font's text fed in pieces from the file's start,
// so that a reader of other values (the FontName) can take them in the same
// pass over the file.
class XlfdKeyReader {
public:
    XlfdKeyReader();
    ~XlfdKeyReader();
    XlfdKeyReader(const XlfdKeyReader&) = delete;
    XlfdKeyReader& operator=(const XlfdKeyReader&) = delete;
    // False once every key is read.
    bool feed(const char* bytes, size_t count);
    XlfdKeys keys() const;

private:
    struct Matchers;
    std::unique_ptr<Matchers> matchers_;
};
// The same from the font's text.
XlfdKeys XlfdKeysOfText(const std::string& text);
// The name of the font `fontName` whose file holds `keys`.
std::string XlfdFromKeys(const char* fontName, const XlfdKeys& keys, const std::string& addStyle);

// What of `text` may stand in one field of an X font name, at most 255
// bytes of it: the ISO 8859-1 graphic characters but the name's own
// punctuation (- * ? , ") and the backslash, which the alias file reads as
// an escape. Family, weight and add-style are written through it, so that
// nothing a font file says can make the server misread fonts.dir or
// fonts.alias.
std::string XlfdFieldText(const std::string& text);

// The value of `key` (such as "/Weight") in the font text from the stream's
// position on, "" when the key does not occur. The result lives in a buffer
// of this function until its next call.
const char* ReadFontKeyValue(FILE* font, const char* key);

// 1 when `word` occurs in `string` ignoring the case of ASCII letters, else 0;
// an empty string gives 0.
int ContainsNoCase(const char* string, const char* word);

#endif
