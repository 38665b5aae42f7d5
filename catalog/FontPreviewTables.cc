/*
 * Three lookups about preview copies: short name to Macintosh name, Macintosh name to glyph names,
 * and old product code to the code its preview lies under. The first two chain: what
 * FindMacFontName returns is the key FindCharsInPreviewFont takes, and a null from the one is
 * answered with false by the other. The two name tables are searched by bisection, so their order
 * matters; the code table is walked from the top.
 */
#include "FontPreviewTables.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct FontNameRow {
    const char* shortName;
    const char* fontName;
    const char* macName;
};

// By short name, almost in order: it is sorted once before the first search.
FontNameRow fontNameTable[] = {
    {"a____", "Aalto-Regular", "AaltoReg"},
    {"a_aaa", "Aalto-Alternates", "AaltoAlt"},
    {"ab___", "Abelard-Book", "AbelaBoo"},
    {"c0_rm", "C059-Roman", "C059Rom"},
    {"c0_it", "C059-Italic", "C059Ita"},
    {"c0_bd", "C059-Bold", "C059Bol"},
    {"c0_bi", "C059-BdIta", "C059BolIta"},
    {"d0_rg", "D050000L", "D050000L"},
    {"nm_rg", "NimbusMonoPS-Regular", "NimbMonPSReg"},
    {"nm_it", "NimbusMonoPS-Italic", "NimbMonPSIta"},
    {"nm_bd", "NimbusMonoPS-Bold", "NimbMonPSBol"},
    {"nm_bi", "NimbusMonoPS-BoldItalic", "NimbMonPSBolIta"},
    {"nn_rg", "NimbusSansNarrow-Regular", "NimbSanNarReg"},
    {"nn_ob", "NimbusSansNarrow-Oblique", "NimbSanNarObl"},
    {"nn_bd", "NimbusSansNarrow-Bold", "NimbSanNarBol"},
    {"nn_bo", "NimbusSansNarrow-BoldOblique", "NimbSanNarBolObl"},
    {"nr_rg", "NimbusRoman-Regular", "NimbRomReg"},
    {"nr_it", "NimbusRoman-Italic", "NimbRomIta"},
    {"nr_bd", "NimbusRoman-Bold", "NimbRomBol"},
    {"nr_bi", "NimbusRoman-BoldItalic", "NimbRomBolIta"},
    {"ns_rg", "NimbusSans-Regular", "NimbSanReg"},
    {"ns_it", "NimbusSans-Italic", "NimbSanIta"},
    {"ns_bd", "NimbusSans-Bold", "NimbSanBol"},
    {"ns_bi", "NimbusSans-BoldItalic", "NimbSanBolIta"},
    {"p0_rm", "P052-Roman", "P052Rom"},
    {"p0_it", "P052-Italic", "P052Ita"},
    {"p0_bd", "P052-Bold", "P052Bol"},
    {"p0_bi", "P052-BoldItalic", "P052BolIta"},
    {"ss_rg", "StandardSymbolsPS", "StanSymPS"},
    {"ub_lt", "URWBookman-Light", "URWBooLig"},
    {"ub_li", "URWBookman-LightItalic", "URWBooLigIta"},
    {"ub_dm", "URWBookman-Demi", "URWBooDem"},
    {"ub_di", "URWBookman-DemiItalic", "URWBooDemIta"},
    {"ug_bk", "URWGothic-Book", "URWGotBoo"},
    {"ug_bo", "URWGothic-BookOblique", "URWGotBooObl"},
    {"ug_dm", "URWGothic-Demi", "URWGotDem"},
    {"ug_do", "URWGothic-DemiOblique", "URWGotDemObl"},
    {"z0_mi", "Z003-MediumItalic", "Z003MedIta"},
};

const size_t fontNameCount = sizeof fontNameTable / sizeof fontNameTable[0];

// The Macintosh name, then the glyphs of that font's preview copy; rows in
// case-insensitive order of the name, never sorted. The empty last row ends
// the table and takes no part in the search.
const char* const glyphTable[][1 + PREVIEW_GLYPH_COUNT] = {
    {"AaltoAlt", "longdbls", "st", "ct", "longsh", "longsi", "k", "longsl", "longs", "longst",
     "v", "w", "", "", "", "", "", "", "", "", "", "", ""},
    {"D050000L", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13",
     "a14", "a15", "a16", "a17", "a18", "a19", "a20", "a21", "a22"},
    {"StanSymPS", "Alpha", "Beta", "Gamma", "Delta", "Theta", "Lambda", "Pi", "Sigma", "Omega",
     "alpha", "beta", "gamma", "delta", "epsilon", "pi", "sigma", "omega", "infinity",
     "summation", "integral", "radical", "partialdiff"},
    {"Z003MedIta", "Z", "a", "e", "f", "g", "k", "s", "y", "ampersand", "one", "two", "three", "",
     "", "", "", "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
};

// Leaves out the empty last row: of 5 rows, 4 are searched. Counted in, its empty name would stand
// after Z003MedIta and break the order bsearch needs.
const size_t glyphRowCount = sizeof glyphTable / sizeof glyphTable[0] - 1;

// Old product codes and the codes their previews are filed under, ended by {0, 0}.
const uint32_t codeTable[][2] = {
    {95101, 90222}, {95102, 90221}, {95103, 90223}, {95104, 90224},
    {95201, 10101}, {96117, 14501}, {0, 0},
};

// Orders by shortName alone, byte by byte, for both qsort and bsearch, so a search key needs no
// other field. An underscore sorts before the small letters: "a____" comes before "a_aaa".
int compare(const void* a, const void* b)
{
    return strcmp(static_cast<const FontNameRow*>(a)->shortName,
                  static_cast<const FontNameRow*>(b)->shortName);
}

// Each argument points at a pointer to a name, either the key's or the first element of a row;
// hence the extra dereference.
int compareNoCase(const void* a, const void* b)
{
    return strcasecmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

} // namespace

const char* const DefaultPreviewGlyphs[PREVIEW_GLYPH_COUNT] = {
    "ampersand", "one", "two", "three", "H", "R", "a", "b", "e", "g", "h",
    "m", "n", "o", "r", "s", "u", "v", "x", "x", "x", "x"};

const char* FindMacFontName(const char* shortName)
{
    // The initializer of the static runs once, on the first call, and turns rows such as c0_rm,
    // c0_it, c0_bd into c0_bd, c0_it, c0_rm. Without it bsearch could miss names that are in the
    // table.
    static const bool sorted = [] {
        qsort(fontNameTable, fontNameCount, sizeof fontNameTable[0], compare);
        return true;
    }();
    (void)sorted;
    FontNameRow key = {shortName, nullptr, nullptr};
    // The whole string must match, so the caller passes just the five characters: "nr_rg" finds
    // NimbRomReg, "nr_rg___" finds nothing.
    const void* row = bsearch(&key, fontNameTable, fontNameCount, sizeof fontNameTable[0], compare);
    return row ? static_cast<const FontNameRow*>(row)->macName : nullptr;
}

bool FindCharsInPreviewFont(const char* macName, const char* glyphs[PREVIEW_GLYPH_COUNT])
{
    if (!macName)
        return false;
    const void* found =
        bsearch(&macName, glyphTable, glyphRowCount, sizeof glyphTable[0], compareNoCase);
    if (!found)
        return false;
    const char* const* row = static_cast<const char* const*>(found);
    // Every slot is filled: AaltoAlt names 11 glyphs and its remaining slots become "x". Rows must
    // be padded with "" in the table, since a slot left out would be null and is dereferenced
    // here.
    for (int i = 0; i < PREVIEW_GLYPH_COUNT; i++)
        glyphs[i] = *row[1 + i] ? row[1 + i] : "x";
    return true;
}

uint32_t get_remapped_code(uint32_t code)
{
    // Only a row with both codes zero ends the walk. 95101 gives 90222; an unknown code, and 0
    // itself, gives 0.
    for (size_t i = 0; codeTable[i][0] != 0 || codeTable[i][1] != 0; i++)
        if (codeTable[i][0] == code)
            return codeTable[i][1];
    return 0;
}
