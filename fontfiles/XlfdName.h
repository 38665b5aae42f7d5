// The X logical font description name that both programs give an installed
// font in fonts.dir and fonts.alias, and the small readers it is made with.
#ifndef FONTFILES_XLFDNAME_H
#define FONTFILES_XLFDNAME_H

#include <cstdio>

// "-vorel-family-weight-slant-setwidth--0-0-0-0-spacing-0-registry-encoding"
// for the font `fontName` whose PFA file is `path` (a file that cannot be
// opened names a font without weight, proportional, iso8859-1). The result
// is malloc'ed; the caller frees it.
char* MakeXLFD(const char* fontName, const char* path);

// The value of `key` (such as "/Weight") in the font text from the stream's
// position on, "" when the key does not occur. The result lives in a buffer
// of this function until its next call.
const char* ReadFontKeyValue(FILE* font, const char* key);

// 1 when `word` occurs in `string` ignoring the case of ASCII letters, else 0;
// an empty string gives 0.
int ContainsNoCase(const char* string, const char* word);

#endif
