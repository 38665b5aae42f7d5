// The sampler's typographic filters: the table of toggles and the words
// each looks for in a font's full name, and the test a font passes.
#include "FontSamplerP.h"

#include <cstdlib>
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

// The rows the special tests and the groups name, found by name once (the
// sampler's class initialization asks first), so that a row added to the
// table moves nothing.
struct FilterIndex {
    int count;
    int italic, symbol, medium, black;
    int groups[FSB_FILTER_GROUPS + 1];  // first rows, then -1
};

// The first row of each group: the groups are what lies between separators.
const char* const groupFirstRows[FSB_FILTER_GROUPS] = {"roman", "condensed", "light"};

[[noreturn]] void tableError(const char* text, const char* name)
{
    String params[1] = {const_cast<String>(name)};
    Cardinal count = 1;
    XtErrorMsg(const_cast<String>("badFilterTable"), const_cast<String>("initializeFontSampler"),
               const_cast<String>("FontSelectionBoxError"), const_cast<String>(text), params,
               &count);
    abort();  // the toolkit's error handler does not come back
}

bool isSeparator(int row)
{
    return !_FSBFilters[row].words[0];
}

FilterIndex resolveFilters()
{
    FilterIndex index = {};
    while (_FSBFilters[index.count].name)
        index.count++;
    auto find = [&](const char* name) {
        for (int row = 0; row < index.count; row++)
            if (!strcmp(_FSBFilters[row].name, name))
                return row;
        tableError("The sampler's filter table has no row %s", name);
    };
    index.italic = find("italic");
    index.symbol = find("symbol");
    index.medium = find("medium");
    index.black = find("black");
    // A group starts the table or follows a separator, and every separator
    // but a last one starts the group after it.
    for (int g = 0; g < FSB_FILTER_GROUPS; g++) {
        int first = find(groupFirstRows[g]);
        if ((g == 0) != (first == 0) ||
            (g > 0 && (!isSeparator(first - 1) || first <= index.groups[g - 1])))
            tableError("The sampler's filter group %s does not follow a separator",
                       groupFirstRows[g]);
        index.groups[g] = first;
    }
    index.groups[FSB_FILTER_GROUPS] = -1;
    for (int row = 0; row + 1 < index.count; row++) {
        if (!isSeparator(row))
            continue;
        bool starts = false;
        for (int g = 0; g < FSB_FILTER_GROUPS; g++)
            starts = starts || index.groups[g] == row + 1;
        if (!starts)
            tableError("No filter group starts after the separator %s", _FSBFilters[row].name);
    }
    return index;
}

const FilterIndex& filterIndex()
{
    static const FilterIndex index = resolveFilters();
    return index;
}

// The rows of the group that holds row: [*first, *end).
void groupOf(int row, int* first, int* end)
{
    const FilterIndex& index = filterIndex();
    *first = 0;
    *end = index.count;
    for (int g = 0; g < FSB_FILTER_GROUPS; g++) {
        if (index.groups[g] <= row)
            *first = index.groups[g];
        else if (index.groups[g] < *end) {
            *end = index.groups[g];
            break;
        }
    }
}

Boolean romanTest(const char* text)
{
    const FilterIndex& index = filterIndex();
    return !rowMatches(_FSBFilters[index.italic], text) &&
           !rowMatches(_FSBFilters[index.symbol], text);
}

// No weight word at all reads as medium: none of the other rows of its group.
Boolean mediumTest(const char* text)
{
    const int medium = filterIndex().medium;
    if (rowMatches(_FSBFilters[medium], text))
        return True;
    int first = 0, end = 0;
    groupOf(medium, &first, &end);
    for (int row = first; row < end; row++)
        if (row != medium && rowMatches(_FSBFilters[row], text))
            return False;
    return True;
}

// "Ultra" names a width or a lightness as often as a weight.
Boolean blackTest(const char* text)
{
    for (const char* word : _FSBFilters[filterIndex().black].words) {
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
            if (*after == ' ' && strncmp(after + 1, "Compressed", 10) != 0 &&
                strncmp(after + 1, "Light", 5) != 0)
                return True;
        }
    }
    return False;
}

}  // namespace

extern "C" const FSBFilterRow _FSBFilters[] = {
    {"roman", {"Roman"}, romanTest},
    {"italic", {"Italic", "Kursiv", "Oblique", "Slanted"}, nullptr},
    {"symbol",
     {"Pi", "Symbol", "Logo", "Math", "Ornaments", "Ostrel", "Brisenne", "Dingbats"},
     nullptr},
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

void _FSBInitializeFilters(void)
{
    filterIndex();
}

const int* _FSBFilterGroupStarts(void)
{
    return filterIndex().groups;
}

int _FSBFilterCount(void)
{
    return filterIndex().count;
}

Boolean _FSBFontPassesFilters(const char* text, const Boolean* flags, const char* filterText)
{
    const FilterIndex& index = filterIndex();
    int hits = 0;
    for (int g = 0; index.groups[g] >= 0; g++) {
        int end = index.groups[g + 1] >= 0 ? index.groups[g + 1] : index.count;
        bool anySet = false, anyMatch = false;
        for (int row = index.groups[g]; row < end; row++) {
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
