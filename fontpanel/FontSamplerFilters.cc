// The sampler's typographic filters: the table of toggles and the words
// each looks for in a font's full name, and the test a font passes.
#include "FontSamplerP.h"

#include <cstring>

namespace {

// word occurs in text followed by a blank or the end of the text; what
// comes before it does not matter.
bool wordMatches(const char* text, const char* word)
{
    std::size_t length = strlen(word);
    for (const char* p = strstr(text, word); p; p = strstr(p + 1, word))
        if (p[length] == '\0' || p[length] == ' ')
            return true;
    return false;
}

bool rowMatches(const FSBFilterRow& row, const char* text)
{
    for (const char* word : row.words) {
        if (!word)
            break;
        if (wordMatches(text, word))
            return true;
    }
    return false;
}

enum { italicRow = 1, symbolRow = 2, mediumRow = 16, blackRow = 19 };

Boolean romanTest(const char* text)
{
    return !rowMatches(_FSBFilters[italicRow], text) && !rowMatches(_FSBFilters[symbolRow], text);
}

// No weight word at all reads as medium.
Boolean mediumTest(const char* text)
{
    if (rowMatches(_FSBFilters[mediumRow], text))
        return True;
    for (int row : {14, 15, 17, 18, 19})
        if (rowMatches(_FSBFilters[row], text))
            return False;
    return True;
}

// "Ultra" names a width or a lightness as often as a weight.
Boolean blackTest(const char* text)
{
    for (const char* word : _FSBFilters[blackRow].words) {
        if (!word)
            break;
        if (strcmp(word, "Ultra") != 0) {
            if (wordMatches(text, word))
                return True;
            continue;
        }
        for (const char* p = strstr(text, word); p; p = strstr(p + 1, word)) {
            const char* after = p + strlen(word);
            if (*after == '\0')
                return True;
            if (*after == ' ' && strncmp(after + 1, "Compressed", 10) != 0 && strncmp(after + 1, "Light", 5) != 0)
                return True;
        }
    }
    return False;
}

}  // namespace

extern "C" const FSBFilterRow _FSBFilters[] = {
    {"roman", {"Roman"}, romanTest},
    {"italic", {"Italic", "Kursiv", "Oblique", "Slanted"}, nullptr},
    {"symbol", {"Pi", "Symbol", "Logo", "Math", "Ornaments", "Ostrel", "Brisenne", "Dingbats"}, nullptr},
    {"display", {"Display", "Titling"}, nullptr},
    {"alternate", {"Alternate"}, nullptr},
    {"expert", {"Expert"}, nullptr},
    {"oldstyle", {"Oldstyle Figures", "Old Style Figures", "Expert"}, nullptr},
    {"smallcaps", {"Small Caps"}, nullptr},
    {"swash", {"Swash"}, nullptr},
    {"script", {"Script"}, nullptr},
    {"separator1", {}, nullptr},
    {"condensed", {"Condensed", "Compressed", "Narrow"}, nullptr},
    {"extended", {"Extended"}, nullptr},
    {"separator2", {}, nullptr},
    {"light", {"Light", "Thin"}, nullptr},
    {"book", {"Book"}, nullptr},
    {"medium", {"Medium", "Normal", "Regular", "Roman"}, mediumTest},
    {"demi", {"Demi", "Semi", "Demibold", "Semibold"}, nullptr},
    {"bold", {"Bold"}, nullptr},
    {"black", {"Black", "Heavy", "Poster", "Scal", "Ultra"}, blackTest},
    {"separator3", {}, nullptr},
    {nullptr, {}, nullptr},
};

extern "C" const int _FSBFilterGroups[] = {0, 11, 14, -1};

int _FSBFilterCount(void)
{
    int n = 0;
    while (_FSBFilters[n].name)
        n++;
    return n;
}

Boolean _FSBFontPassesFilters(const char* text, const Boolean* flags, const char* filterText)
{
    const int rows = _FSBFilterCount();
    int hits = 0;
    for (int g = 0; _FSBFilterGroups[g] >= 0; g++) {
        int end = _FSBFilterGroups[g + 1] >= 0 ? _FSBFilterGroups[g + 1] : rows;
        bool anySet = false, anyMatch = false;
        for (int row = _FSBFilterGroups[g]; row < end; row++) {
            const FSBFilterRow& r = _FSBFilters[row];
            if (!flags[row] || !r.words[0])
                continue;
            anySet = true;
            if (r.special ? r.special(text) : rowMatches(r, text))
                anyMatch = true;
        }
        if (anySet && !anyMatch)
            return False;
        if (anyMatch)
            hits++;
    }
    if (!filterText || !*filterText)
        return hits > 0;
    return strstr(text, filterText) != nullptr;
}
