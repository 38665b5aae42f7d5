// Blends of multiple-master faces: design and normalized coordinates
// through an axis's blend map, the FontName of an instance, and the
// sorted blend list of a face.
#include "FontDatabasePrivate.h"

#include <X11/Xresource.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// Starts from the axis ends, at 0 and 1, narrows them to the closest known points on either side
// of the design value, and interpolates linearly. With ends 200 and 800 and a break point 400 at
// 0.5, design 300 gives 0 + 100 * 0.5 / 200 = 0.25. Nothing is clamped: a design outside the ends
// gives a result below 0 or above 1.
float _FSBNormalize(int design, const BlendDataRec* bd, int axis)
{
    double v = design;
    double lowerD = bd->minDesign[axis], lowerN = 0.0;
    double upperD = bd->maxDesign[axis], upperN = 1.0;
    if (bd->numBreakPoints[axis] == 0) {
        // A map whose two ends are one design has nothing to divide.
        if (upperD == lowerD)
            return 0.0f;
        return static_cast<float>((v - lowerD) / (upperD - lowerD));
    }
    for (int i = 0; i < bd->numBreakPoints[axis]; i++) {
        double d = bd->breakDesign[axis][i], n = bd->breakNormalized[axis][i];
        // Each test only tightens a bound, so the break points need not be in order.
        if (d > lowerD && d <= v) {
            lowerD = d;
            lowerN = n;
        }
        if (d >= v && d < upperD) {
            upperD = d;
            upperN = n;
        }
    }
    // A break point exactly on the value has become both bounds; interpolating would divide by
    // zero.
    if (lowerD == upperD)
        return static_cast<float>(upperN);
    return static_cast<float>(lowerN + (v - lowerD) * (upperN - lowerN) / (upperD - lowerD));
}

namespace {

// Truncation toward zero of a value that may lie beyond an int.
int truncated(double d)
{
    // The tests are negated so that a NaN, which fails each comparison, is caught here too.
    // Converting it or an out-of-range double to int is undefined.
    if (!(d > INT_MIN))
        return INT_MIN;
    if (!(d < INT_MAX))
        return INT_MAX;
    return static_cast<int>(d);
}

}  // namespace

int _FSBUnnormalize(float normalized, const BlendDataRec* bd, int axis)
{
    double x = normalized;
    double lowerN = 0.0, lowerD = bd->minDesign[axis];
    double upperN = 1.0, upperD = bd->maxDesign[axis];
    if (bd->numBreakPoints[axis] == 0)
        return truncated(x * (upperD - lowerD) + lowerD + 0.5);
    for (int i = 0; i < bd->numBreakPoints[axis]; i++) {
        double d = bd->breakDesign[axis][i], n = bd->breakNormalized[axis][i];
        if (n > lowerN && n <= x) {
            lowerN = n;
            lowerD = d;
        }
        if (n >= x && n < upperN) {
            upperN = n;
            upperD = d;
        }
    }
    // On an exact hit both bounds are the same break point, and the division below would be 0 / 0.
    if (lowerD == upperD)
        return truncated(upperD);
    return truncated((x - lowerN) / (upperN - lowerN) * (upperD - lowerD) + lowerD + 0.5);
}

// Drops control characters and others that are neither printable nor a space, so "a\tb" becomes
// "ab". Null, or a name with nothing but spaces left, gives an empty string; other spaces stay,
// even at the ends.
std::string _FSBCleanBlendName(const char* typed)
{
    std::string name;
    bool visible = false;
    for (const char* p = typed; p && *p; p++) {
        // The ctype functions are undefined for negative values, which a plain char may hold.
        unsigned char ch = static_cast<unsigned char>(*p);
        if (isalnum(ch) || ispunct(ch) || ch == ' ')
            name += *p;
        visible = visible || (ch != ' ' && (isalnum(ch) || ispunct(ch)));
    }
    return visible ? name : std::string();
}

// Appends value and axis name for each axis in order: base Foo with 300 on wt and 600 on wd gives
// Foo_300_wt_600_wd. designValues must hold numAxes entries.
String _FSBGenFontName(const char* baseFontName, const int* designValues, const BlendDataRec* bd)
{
    std::string name = baseFontName;
    for (int a = 0; a < bd->numAxes; a++) {
        char number[16];
        snprintf(number, sizeof number, "_%d_", designValues[a]);
        name += number;
        name += bd->axisName[a];
    }
    return FSBInternName(name.c_str());
}

// Builds a blend without linking or counting it; that is the caller's part. The name pointers are
// stored as they come, so they must be interned for the pointer comparisons elsewhere to hold. The
// zeroed allocation leaves next null and the values of unused axes 0.
BlendRec* _FSBMakeBlend(FSBFontDatabase db, String blendName, String fontName, const float* values,
                        int numAxes)
{
    auto* blend = reinterpret_cast<BlendRec*>(XtCalloc(1, sizeof(BlendRec)));
    blend->blendName = blendName;
    blend->fontName = fontName;
    Widget w = db ? db->box : nullptr;
    blend->label = _FSBCreateSharedCS(blendName, w);
    blend->listLabel = _FSBCreateSharedCS((std::string("   ") + blendName).c_str(), w);
    for (int a = 0; a < numAxes && a < FSB_MAX_AXES; a++)
        blend->values[a] = values[a];
    return blend;
}

// Inserts in strcmp order and returns null, changing nothing, when the face has no blend data or
// already has a blend of that name.
BlendRec* _FSBAddBlend(FSBFontDatabase db, FontFamilyRec* family, FontFaceRec* face,
                       const char* blendName, const char* fontName, const float* values)
{
    BlendDataRec* bd = face->blendData;
    if (!bd)
        return nullptr;
    String name = FSBInternName(blendName);
    BlendRec** place = &bd->blends;
    for (; *place; place = &(*place)->next) {
        // Interned names are equal exactly when their pointers are.
        if ((*place)->blendName == name)
            return nullptr;
        if (strcmp((*place)->blendName, name) > 0)
            break;
    }

    BlendRec* blend = _FSBMakeBlend(db, name, FSBInternName(fontName), values, bd->numAxes);
    blend->next = *place;
    *place = blend;
    // The face list's row arithmetic relies on blendCount matching the length of the linked list.
    face->blendCount++;
    family->blendCount++;
    return blend;
}
