// The catalog's built-in knowledge of its fonts' preview copies: the
// Macintosh name of each font (its preview file's name on a Macintosh disc),
// the glyphs each preview copy holds, and the product codes whose preview
// lies under another code.
#ifndef FONTPREVIEWTABLES_H
#define FONTPREVIEWTABLES_H

#include <cstdint>

#include "PreviewWraps.h"

// The Macintosh name of the font whose item file begins with the five
// characters `shortName` ("nr_rg" for "nr_rg___.pf_"), or null.
const char* FindMacFontName(const char* shortName);

// The glyphs a preview draws of the font with that Macintosh name: true
// with the names of its row (an empty name reads "x"), false when the table
// has no row for it (or no name is given).
bool FindCharsInPreviewFont(const char* macName, const char* glyphs[PREVIEW_GLYPH_COUNT]);

// The glyphs drawn for a font that has no row.
extern const char* const DefaultPreviewGlyphs[PREVIEW_GLYPH_COUNT];

// The code under which an old product's preview lies, or 0 when the table
// does not know the code.
uint32_t get_remapped_code(uint32_t code);

#endif
