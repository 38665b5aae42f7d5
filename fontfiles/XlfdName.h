// The X logical font description name that both programs give an installed
// font in fonts.dir and fonts.alias, and the small readers it is made with.
#ifndef FONTFILES_XLFDNAME_H
#define FONTFILES_XLFDNAME_H

#include <cstdio>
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

// The value of `key` (such as "/Weight") in the font text from the stream's
// position on, "" when the key does not occur. The result lives in a buffer
// of this function until its next call.
const char* ReadFontKeyValue(FILE* font, const char* key);

// 1 when `word` occurs in `string` ignoring the case of ASCII letters, else 0;
// an empty string gives 0.
int ContainsNoCase(const char* string, const char* word);

#endif
