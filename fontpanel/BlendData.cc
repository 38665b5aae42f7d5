// Multiple-master data: the three resource values that describe a font's
// design axes, and the check that turns data from either source into the
// model's record. Everything read here comes from files or the server.
#include "FontDatabasePrivate.h"
#include "PSResource.h"

#include <X11/Xresource.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Space and tab only: a line break is not skipped as a separator.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void skipBlanks(const char*& p)
{
    while (isBlank(*p))
        p++;
}

// Decimal digits, at least one, as an int.
bool readDesign(const char*& p, int* value)
{
    if (!isDigit(*p))
        return false;
    // The limit is tested after each digit, so the wider type cannot overflow however long the
    // number is: 2147483648 is refused at its last digit.
    long long v = 0;
    for (; isDigit(*p); p++) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return false;
    }
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

// Reads digits with at most one point from p up to end, and leaves p at the first character that
// does not belong. Exponents are not part of a number: "1e5" yields 1 with p at the 'e'. A minus
// sign is taken only when sign is set. On failure *value is untouched, though p may have moved.
bool _FSBReadDecimal(const char*& p, const char* end, bool sign, float* value)
{
    const char* start = p;
    if (sign && p < end && *p == '-')
        p++;
    bool point = false, digits = false;
    for (; p < end; p++) {
        if (isDigit(*p))
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    // The copy ends where the scan ended, so strtod cannot read further than the characters
    // accepted above.
    double d = strtod(std::string(start, p).c_str(), nullptr);
    // An overlong number becomes infinite and fails this test, as would a NaN, before the
    // narrowing to float.
    if (!(d <= FLT_MAX && d >= -FLT_MAX))
        return false;
    *value = static_cast<float>(d);
    return true;
}

// Takes names that each start with '/', separated by blanks: "/Weight /Width" gives 2 axes and a
// text of 14 characters, stored as it stands. Nothing in *out changes unless the result is Ok.
FSBBlendParse _FSBParseFontAxes(const char* value, FSBBlendSource* out)
{
    const char* p = value;
    int tokens = 0;
    for (;;) {
        // Refuses a name without its slash, a slash with no name after it, and an empty value.
        if (*p != '/' || p[1] == '\0' || isBlank(p[1]))
            return FSBBlendParse::Syntax;
        p++;
        while (*p && !isBlank(*p))
            p++;
        tokens++;
        if (*p == '\0')
            break;
        skipBlanks(p);
        if (*p == '\0')
            return FSBBlendParse::Syntax;  // a blank after the last token
    }
    std::size_t length = static_cast<std::size_t>(p - value);
    // Tested before the copy into the fixed array. A value that is both too long and malformed has
    // already been reported as Syntax.
    if (tokens > FSB_MAX_AXES || length > FSB_MAX_AXIS_TEXT)
        return FSBBlendParse::TooLarge;
    out->numAxes = tokens;
    memcpy(out->axisText, value, length);
    out->axisText[length] = '\0';
    return FSBBlendParse::Ok;
}

// Needs numAxes from _FSBParseFontAxes, and reads one bracketed group of points per axis. For two
// axes, "[[100 0][900 1]][[300 0][700 1]]" gives counts 2 and 2 and design points 100, 900, 300,
// 700. The points of all axes are packed one after another, so an axis is found by adding up the
// counts before it.
FSBBlendParse _FSBParseFontBlendMap(const char* value, FSBBlendSource* out)
{
    const char* p = value;
    const char* end = value + strlen(value);
    int stored = 0;
    for (int axis = 0; axis < out->numAxes; axis++) {
        skipBlanks(p);
        if (*p++ != '[')
            return FSBBlendParse::Syntax;
        int count = 0;
        for (;;) {
            skipBlanks(p);
            if (*p == ']') {
                p++;
                break;
            }
            // A full axis may only be closed now: another '[' is one point too many, anything else
            // is malformed.
            if (count == FSB_MAX_MAP_POINTS)
                return *p == '[' ? FSBBlendParse::TooLarge : FSBBlendParse::Syntax;
            if (*p++ != '[')
                return FSBBlendParse::Syntax;
            int design;
            float normalized;
            skipBlanks(p);
            if (!readDesign(p, &design))
                return FSBBlendParse::Syntax;
            skipBlanks(p);
            if (!_FSBReadDecimal(p, end, false, &normalized))
                return FSBBlendParse::Syntax;
            skipBlanks(p);
            if (*p++ != ']')
                return FSBBlendParse::Syntax;
            out->designPoints[stored] = design;
            out->normalizedPoints[stored] = normalized;
            stored++;
            count++;
        }
        out->pointCounts[axis] = count;
    }
    skipBlanks(p);
    // Text left over, such as a group for an axis that does not exist, makes the value invalid.
    return *p == '\0' ? FSBBlendParse::Ok : FSBBlendParse::Syntax;
}

// Reads one group per design with one number per axis, stored design by design. With two axes, "[0
// 0][1 0][0 1][1 1]" gives 4 designs; the second number of the third group lands at index 2 * 2 +
// 1 = 5. Also needs numAxes to be set first.
FSBBlendParse _FSBParseFontBlendPositions(const char* value, FSBBlendSource* out)
{
    if (out->numAxes < 1 || out->numAxes > FSB_MAX_AXES)
        return FSBBlendParse::Syntax;
    const char* p = value;
    const char* end = value + strlen(value);
    int groups = 0;
    do {
        skipBlanks(p);
        if (*p++ != '[')
            return FSBBlendParse::Syntax;
        // Comes before any number of the group is stored, which keeps the index within the limits
        // for axes and designs.
        if (groups == FSB_MAX_DESIGNS)
            return FSBBlendParse::TooLarge;
        for (int axis = 0; axis < out->numAxes; axis++) {
            // Blanks are accepted between numbers, but not next to the brackets: "[0 1 ]" is
            // refused.
            if (axis > 0)
                skipBlanks(p);
            if (!_FSBReadDecimal(p, end, false, &out->positions[groups * out->numAxes + axis]))
                return FSBBlendParse::Syntax;
        }
        if (*p++ != ']')
            return FSBBlendParse::Syntax;
        groups++;
    } while (*p != '\0');
    out->numDesigns = groups;
    return FSBBlendParse::Ok;
}

namespace {

// The first value of a type for the font, or null.
const char* firstValue(FSBFontDatabase db, const char* type, const char* fontName,
                       std::string* value)
{
    char** names = nullptr;
    char** files = nullptr;
    int n = ListPSResourceFiles(db->resourcePathOverride, db->defaultResourcePath, type, fontName,
                                &names, &files);
    if (n <= 0)
        return nullptr;
    *value = files[0];
    // The first file string has been copied by now, so both arrays can go. The returned pointer
    // belongs to *value and lasts only as long as that string is unchanged.
    PSResFree(names);
    PSResFree(files);
    return value->c_str();
}

}  // namespace

FSBBlendParse _FSBReadBlendDataFromResources(FSBFontDatabase db, const char* fontName,
                                             FSBBlendSource* out)
{
    // Stays 0 unless all three values parse, and _FSBMakeBlendData refuses a record with 0 axes.
    out->numAxes = 0;
    std::string axes, map, positions;
    if (!firstValue(db, "FontAxes", fontName, &axes))
        return FSBBlendParse::Syntax;
    // Parsed into a local record so that a failure halfway leaves no partial data in *out. The
    // axes go first, because the other two parsers depend on their number.
    FSBBlendSource data;
    FSBBlendParse result = _FSBParseFontAxes(axes.c_str(), &data);
    if (result == FSBBlendParse::Ok)
        result = firstValue(db, "FontBlendMap", fontName, &map)
                     ? _FSBParseFontBlendMap(map.c_str(), &data)
                     : FSBBlendParse::Syntax;
    if (result == FSBBlendParse::Ok)
        result = firstValue(db, "FontBlendPositions", fontName, &positions)
                     ? _FSBParseFontBlendPositions(positions.c_str(), &data)
                     : FSBBlendParse::Syntax;
    if (result == FSBBlendParse::Ok)
        *out = data;
    return result;
}

namespace {

// The axis names of the text (blank- or tab-separated, a leading '/' dropped),
// interned, as many as fit in names; returns how many the text holds.
int SplitAxisNames(const char* text, String* names, int room)
{
    int count = 0;
    const char* p = text;
    for (;;) {
        skipBlanks(p);
        if (*p == '\0')
            return count;
        const char* start = p;
        while (*p && !isBlank(*p))
            p++;
        if (*start == '/')
            start++;
        // Names beyond the room are still counted, so the caller notices the mismatch.
        if (count < room)
            names[count] = FSBInternName(std::string(start, p).c_str());
        count++;
    }
}

}  // namespace

// Checks the whole record before the first XtCalloc, so a refusal has no half-built result to
// free. The record may not have come through the parsers above, so their limits are tested again
// here.
BlendDataRec* _FSBMakeBlendData(const FSBBlendSource& s)
{
    if (s.numAxes < 1 || s.numAxes > FSB_MAX_AXES || s.numDesigns < 1 ||
        s.numDesigns > FSB_MAX_DESIGNS)
        return nullptr;
    // The text must end inside its array before it can be scanned as a string.
    if (!memchr(s.axisText, '\0', sizeof s.axisText))
        return nullptr;
    String names[FSB_MAX_AXES];
    if (SplitAxisNames(s.axisText, names, FSB_MAX_AXES) != s.numAxes)
        return nullptr;
    // At most 12 points on each of at most 4 axes: never past the 48 slots.
    for (int a = 0; a < s.numAxes; a++)
        if (s.pointCounts[a] < 0 || s.pointCounts[a] > FSB_MAX_MAP_POINTS)
            return nullptr;
    int positionCount = s.numAxes * s.numDesigns;
    for (int i = 0; i < positionCount; i++)
        if (!std::isfinite(s.positions[i]))
            return nullptr;

    // Each axis needs its 0 and its 1 point; the others are break points.
    int minDesign[FSB_MAX_AXES], maxDesign[FSB_MAX_AXES], breaks[FSB_MAX_AXES];
    // first is the index of the axis's first point: with counts 3 and 2 it is 0, then 3. It must
    // be advanced before a, since it adds the count of the axis just finished.
    for (int a = 0, first = 0; a < s.numAxes; first += s.pointCounts[a], a++) {
        bool haveMin = false, haveMax = false;
        breaks[a] = 0;
        for (int i = first; i < first + s.pointCounts[a]; i++) {
            float n = s.normalizedPoints[i];
            if (!std::isfinite(n))
                return nullptr;
            // Exact comparison is enough, as "0" and "1" convert to float exactly. If a value
            // occurs twice, the later point wins.
            if (n == 0.0f) {
                minDesign[a] = s.designPoints[i];
                haveMin = true;
            } else if (n == 1.0f) {
                maxDesign[a] = s.designPoints[i];
                haveMax = true;
            } else {
                breaks[a]++;
            }
        }
        if (!haveMin || !haveMax)
            return nullptr;
    }

    // The zeroed record leaves the blend list and the arrays of axes without break points null,
    // which _FSBFreeBlendData relies on.
    auto* bd = reinterpret_cast<BlendDataRec*>(XtCalloc(1, sizeof(BlendDataRec)));
    bd->numAxes = s.numAxes;
    bd->numDesigns = s.numDesigns;
    for (int a = 0, first = 0; a < s.numAxes; first += s.pointCounts[a], a++) {
        bd->minDesign[a] = minDesign[a];
        bd->maxDesign[a] = maxDesign[a];
        bd->axisName[a] = names[a];
        bd->numBreakPoints[a] = breaks[a];
        if (breaks[a] == 0)
            continue;
        // Sized by the count made above: points 100 at 0, 400 at 0.5 and 900 at 1 leave one break
        // point, 400 at 0.5.
        bd->breakDesign[a] = reinterpret_cast<int*>(XtMalloc(sizeof(int) * breaks[a]));
        bd->breakNormalized[a] = reinterpret_cast<float*>(XtMalloc(sizeof(float) * breaks[a]));
        int k = 0;
        for (int i = first; i < first + s.pointCounts[a]; i++) {
            float n = s.normalizedPoints[i];
            // Must stay the same test as in the counting loop, or k would run past the arrays or
            // leave slots unset.
            if (n == 0.0f || n == 1.0f)
                continue;
            bd->breakDesign[a][k] = s.designPoints[i];
            bd->breakNormalized[a][k] = n;
            k++;
        }
    }
    bd->designPositions = reinterpret_cast<float*>(XtMalloc(sizeof(float) * positionCount));
    memcpy(bd->designPositions, s.positions, sizeof(float) * positionCount);
    return bd;
}

// Releases the record with its blends and arrays; null is accepted. The axis names are interned
// and so are not freed here.
void _FSBFreeBlendData(BlendDataRec* bd)
{
    if (!bd)
        return;
    for (BlendRec* b = bd->blends; b;) {
        // Read before the node is freed, as the link lies inside it.
        BlendRec* next = b->next;
        XtFree(reinterpret_cast<char*>(b));
        b = next;
    }
    // Covers unused axes too: their pointers are null, which XtFree ignores.
    for (int a = 0; a < FSB_MAX_AXES; a++) {
        XtFree(reinterpret_cast<char*>(bd->breakDesign[a]));
        XtFree(reinterpret_cast<char*>(bd->breakNormalized[a]));
    }
    XtFree(reinterpret_cast<char*>(bd->designPositions));
    XtFree(reinterpret_cast<char*>(bd));
}
