// The FontSelectionBox's twenty public operations, each calling the method
// in its slot of the class record, and the box's own methods behind them:
// setting the selection, rebuilding the font list, questions about the
// model, and the blends of multiple-master faces.
#include "FontSelectionBoxI.h"

#include "PSResource.h"
#include "dpsfontpanelwraps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The block comes from XtMalloc, so whoever receives it frees it with XtFree, and its elements
// start uninitialised. A count of 0 still allocates one element, so an empty list gives a real
// pointer.
template <typename T>
T* newArray(std::size_t count)
{
    return reinterpret_cast<T*>(XtMalloc(static_cast<Cardinal>((count ? count : 1) * sizeof(T))));
}

// A float passed through a varargs resource list keeps its bits.
XtArgVal floatArg(double value)
{
    // A plain cast would convert the number, turning 12.5 into 12. Read back through the int
    // member, 12.5f travels as its bits, 0x41480000. Without any cast, the varargs call would
    // promote the float to a double.
    union {
        float f;
        int i;
    } u;
    u.f = static_cast<float>(value);
    return static_cast<XtArgVal>(u.i);
}

// Tries the face now chosen in the box before searching the model, so it wins if its name occurs
// more than once. Names are compared by pointer, which is why fontName is interned first.
// familyReturn may be null.
FontFaceRec* faceForBlends(FSBWidget box, String fontName, FontFamilyRec** familyReturn)
{
    FontSelectionBoxPart& f = box->fsb;
    String name = _FSBIntern(fontName);
    if (f.currentFace && f.currentFace->fontName == name) {
        if (familyReturn)
            *familyReturn = f.currentFamily;
        return f.currentFace;
    }
    return FSBFindFontName(&f.db, name, familyReturn);
}

// The face must have blendData, which callers check first. The comparison is between pointers, so
// blendName must already have come from _FSBIntern: an equal string at another address finds
// nothing.
BlendRec* findBlend(FontFaceRec* face, String blendName)
{
    for (BlendRec* b = face->blendData->blends; b; b = b->next)
        if (b->blendName == blendName)
            return b;
    return nullptr;
}

}  // namespace

// ---- The box's methods ----

// The names are interned before they are stored: the caller's strings may
// be reused or freed once the call returns.
void _FSBSetFontNameMethod(Widget w, String fontName, Bool multiple)
{
    // The name and XtNuseFontName go in one call, so the widget's set_values sees them change
    // together. The family and face setters put the same flag to False.
    XtVaSetValues(w, XtNfontName, _FSBIntern(fontName), XtNuseFontName, True, XtNfontNameMultiple,
                  multiple, nullptr);
}

// The nullptr after XtNfontBlend is that resource's value and does not end the list. Only the last
// nullptr, standing where a resource name is expected, does.
void _FSBSetFontFamilyFaceMethod(Widget w, String family, String face, Bool familyMultiple,
                                 Bool faceMultiple)
{
    // A blend left from an earlier choice would be looked for in this face.
    XtVaSetValues(w, XtNfontFamily, _FSBIntern(family), XtNfontFace, _FSBIntern(face), XtNfontBlend,
                  nullptr, XtNuseFontName, False, XtNfontFamilyMultiple, familyMultiple,
                  XtNfontFaceMultiple, faceMultiple, nullptr);
}

// Touches only the size and its multiple flag, so the chosen family, face and blend stay as they
// are. The double is narrowed to a float on the way.
void _FSBSetFontSizeMethod(Widget w, double size, Bool multiple)
{
    XtVaSetValues(w, XtNfontSize, floatArg(size), XtNfontSizeMultiple, multiple, nullptr);
}

void _FSBRefreshFontListMethod(Widget w)
{
    FSBWidget box = _FSBOf(w);
    // The rebuild must come first: the selection is then set again from the resources against the
    // new list, not the one being replaced.
    _FSBRebuildFontList(box, True);
    _FSBSetSelectionFromResources(box);
}

// Only the array is allocated here. Its strings are the model's own pointers, so a caller frees
// the array with XtFree but not the names in it.
void _FSBGetFamilyListMethod(Widget w, int* count, String** families)
{
    FontSelectionBoxPart& f = _FSBOf(w)->fsb;
    *count = f.db.familyCount;
    *families = newArray<String>(static_cast<std::size_t>(f.db.familyCount));
    int i = 0;
    // The array is sized by familyCount, so the second test keeps a longer list from writing past
    // its end. The count and the list have to agree, which is why RemoveFace lowers the count as
    // it unlinks a family.
    for (FontFamilyRec* family = f.db.families; family && i < f.db.familyCount;
         family = family->next)
        (*families)[i++] = family->name;
}

// Fills two parallel arrays: entry i of faceNames and entry i of fontNames describe the same face.
// As with the family list, the arrays go to the caller while the strings remain the model's.
Boolean _FSBGetFaceListMethod(Widget w, String familyName, int* count, String** faceNames,
                              String** fontNames)
{
    FontSelectionBoxPart& f = _FSBOf(w)->fsb;
    FontFamilyRec* family = familyName ? FSBFindFamily(&f.db, _FSBIntern(familyName)) : nullptr;
    // A null or unknown family name gives count 0 and null arrays, leaving the caller nothing to
    // free.
    if (!family) {
        *count = 0;
        *faceNames = *fontNames = nullptr;
        return False;
    }
    *count = family->faceCount;
    *faceNames = newArray<String>(static_cast<std::size_t>(family->faceCount));
    *fontNames = newArray<String>(static_cast<std::size_t>(family->faceCount));
    int i = 0;
    for (FontFaceRec* face = family->faces; face && i < family->faceCount; face = face->next, i++) {
        (*faceNames)[i] = face->faceName;
        (*fontNames)[i] = face->fontName;
    }
    return True;
}

// There are three outcomes: True with newFace set for an exact match, False with newFace set for
// an approximate one, and False with newFace null when nothing matches. A caller must look at
// newFace as well as the result.
Boolean _FSBMatchFontFaceMethod(Widget w, String oldFace, String newFamily, String* newFace)
{
    FontSelectionBoxPart& f = _FSBOf(w)->fsb;
    FontFamilyRec* family = newFamily ? FSBFindFamily(&f.db, _FSBIntern(newFamily)) : nullptr;
    *newFace = nullptr;
    if (!family || !family->faces)
        return False;
    // FindMatchingFace works on a plain array and answers with an index, so the names are gathered
    // in list order and the index is turned back into a name below.
    std::vector<String> names;
    for (FontFaceRec* face = family->faces; face; face = face->next)
        names.push_back(face->faceName);
    Boolean approximate = True;
    int index = FindMatchingFace(names.data(), static_cast<int>(names.size()), _FSBIntern(oldFace),
                                 &approximate);
    if (index < 0 || index >= static_cast<int>(names.size()))
        return False;
    *newFace = names[static_cast<std::size_t>(index)];
    return !approximate;
}

// Goes through the class record, so a subclass that replaces the blend version changes this one
// too. The blend is dropped: for the font name of a blend, the caller learns only the family and
// face it belongs to.
void _FSBFontNameToFamilyFaceMethod(Widget w, String fontName, String* family, String* face)
{
    String blend;
    _FSBClassOf(w)->font_name_to_family_face_blend(w, fontName, family, face, &blend);
}

// The null blend asks for the font name of the face itself, not of one of its blends.
void _FSBFontFamilyFaceToNameMethod(Widget w, String family, String face, String* fontName)
{
    _FSBClassOf(w)->font_family_face_blend_to_name(w, family, face, nullptr, fontName);
}

String _FSBFindAFMMethod(Widget w, String fontName)
{
    // The name goes on as the caller gave it, with no search of the model here. Only the resource
    // type separates this method from _FSBFindFontFileMethod.
    return _FSBFindResourceFile(_FSBOf(w), fontName, PSResFontAFM, True);
}

String _FSBFindFontFileMethod(Widget w, String fontName)
{
    return _FSBFindResourceFile(_FSBOf(w), fontName, PSResFontOutline, True);
}

// All six result pointers must be valid, since they are written before anything is checked. The
// measuring is done in the box's own context, and nothing in this method sends the font there
// first.
Boolean _FSBGetTextDimensionsMethod(Widget w, String text, String font, double size, double x,
                                    double y, float* dx, float* dy, float* left, float* right,
                                    float* top, float* bottom)
{
    // A caller that reads the measures after a failure reads zeros, never
    // what its variables held before.
    for (float* out : {dx, dy, left, right, top, bottom})
        *out = 0.0f;
    DPSContext ctx = _FSBOf(w)->fsb.db.context;
    if (!ctx || !text || !font)
        return False;
    // Starts as failed, so a call that comes back without setting the flag counts as a failure.
    int failed = 1;
    _DPSFGetTextDimensions(ctx, text, font, static_cast<float>(size), static_cast<float>(x),
                           static_cast<float>(y), dx, dy, left, right, top, bottom, &failed);
    // The call may have filled some of the measures before it failed, so they are cleared again.
    if (failed)
        for (float* out : {dx, dy, left, right, top, bottom})
            *out = 0.0f;
    return !failed;
}

void _FSBSetFontFamilyFaceBlendMethod(Widget w, String family, String face, String blend,
                                      Bool familyMultiple, Bool faceMultiple)
{
    // Unlike the setter without a blend, which clears XtNfontBlend, this one stores the caller's.
    // XtNuseFontName goes to False in the same call, so a font name set earlier does not stay in
    // charge.
    XtVaSetValues(w, XtNfontFamily, _FSBIntern(family), XtNfontFace, _FSBIntern(face),
                  XtNuseFontName, False, XtNfontBlend, _FSBIntern(blend), XtNfontFamilyMultiple,
                  familyMultiple, XtNfontFaceMultiple, faceMultiple, nullptr);
}

// All three results are null when the name is null or unknown. When it names a face rather than
// one of its blends, only blendName is null.
void _FSBFontNameToFamilyFaceBlendMethod(Widget w, String fontName, String* familyName,
                                         String* faceName, String* blendName)
{
    *familyName = *faceName = *blendName = nullptr;
    // Left unset because they are read only after _FSBFindFontName has succeeded.
    FontFamilyRec* family;
    FontFaceRec* face;
    BlendRec* blend;
    if (!fontName || !_FSBFindFontName(_FSBOf(w), _FSBIntern(fontName), &family, &face, &blend))
        return;
    *familyName = family->name;
    *faceName = face->faceName;
    *blendName = blend ? blend->blendName : nullptr;
}

// Narrows from family to face to blend. The result stays null as soon as one step finds nothing,
// so an unknown blend does not fall back to the name of its face.
void _FSBFontFamilyFaceBlendToNameMethod(Widget w, String familyName, String faceName,
                                         String blendName, String* fontName)
{
    FontSelectionBoxPart& f = _FSBOf(w)->fsb;
    *fontName = nullptr;
    FontFamilyRec* family = familyName ? FSBFindFamily(&f.db, _FSBIntern(familyName)) : nullptr;
    FontFaceRec* face = family && faceName ? FSBFindFace(family, _FSBIntern(faceName)) : nullptr;
    if (!face)
        return;
    // No blend asked for: the face's own font name is the answer, whether or not the face has
    // blend data.
    if (!blendName) {
        *fontName = face->fontName;
        return;
    }
    if (!face->blendData)
        return;
    if (BlendRec* blend = findBlend(face, _FSBIntern(blendName)))
        *fontName = blend->fontName;
}

// Returns three arrays for the caller to free, with the strings still owned by the model. An
// unknown face, or one without blend data, gives count 0 and null arrays.
void _FSBGetBlendListMethod(Widget w, String fontName, int* count, String** blendNames,
                            String** fontNames, float** axisValues)
{
    FontFaceRec* face = faceForBlends(_FSBOf(w), fontName, nullptr);
    *count = 0;
    *blendNames = *fontNames = nullptr;
    *axisValues = nullptr;
    if (!face || !face->blendData)
        return;
    std::size_t n = static_cast<std::size_t>(face->blendCount);
    *count = face->blendCount;
    *blendNames = newArray<String>(n);
    *fontNames = newArray<String>(n);
    *axisValues = newArray<float>(n * FSB_MAX_AXES);
    std::size_t i = 0;
    for (BlendRec* blend = face->blendData->blends; blend && i < n; blend = blend->next, i++) {
        (*blendNames)[i] = blend->blendName;
        (*fontNames)[i] = blend->fontName;
        // Each blend takes a full row of FSB_MAX_AXES floats, however many axes the font has. The
        // value of axis 1 in blend 2 is therefore at 2 * FSB_MAX_AXES + 1.
        memcpy(*axisValues + i * FSB_MAX_AXES, blend->values, sizeof blend->values);
    }
}

// Describes the axes of a multiple-master face. The points of all axes lie end to end in
// designPoints and normalizedPoints, and pointCounts tells how many belong to each axis. On
// failure the counts are 0 and the pointers null.
Boolean _FSBGetBlendInfoMethod(Widget w, String fontName, int* numAxes, int* numDesigns,
                               String** axisNames, float** designPositions, int** pointCounts,
                               int** designPoints, float** normalizedPoints)
{
    FontFaceRec* face = faceForBlends(_FSBOf(w), fontName, nullptr);
    *numAxes = *numDesigns = 0;
    *axisNames = nullptr;
    *designPositions = *normalizedPoints = nullptr;
    *pointCounts = *designPoints = nullptr;
    if (!face || !face->blendData)
        return False;
    const BlendDataRec* bd = face->blendData;
    std::size_t axes = static_cast<std::size_t>(bd->numAxes);
    *numAxes = bd->numAxes;
    *numDesigns = bd->numDesigns;
    *axisNames = newArray<String>(axes);
    *designPositions = newArray<float>(axes * static_cast<std::size_t>(bd->numDesigns));
    memcpy(*designPositions, bd->designPositions,
           axes * static_cast<std::size_t>(bd->numDesigns) * sizeof(float));
    *pointCounts = newArray<int>(axes);
    // The first pass only counts, so that both point arrays can be allocated once. The + 2 stands
    // for the two ends of the axis: axes with 1 and 0 break points have 3 and 2 points, 5 in all.
    std::size_t points = 0;
    for (std::size_t a = 0; a < axes; a++) {
        (*axisNames)[a] = bd->axisName[a];
        (*pointCounts)[a] = bd->numBreakPoints[a] + 2;
        points += static_cast<std::size_t>(bd->numBreakPoints[a] + 2);
    }
    *designPoints = newArray<int>(points);
    *normalizedPoints = newArray<float>(points);
    // p is not reset between axes, so an axis starts at the sum of the counts before it. With
    // counts 3 and 2, the second axis begins at index 3. This pass must write exactly as many
    // points as the first one counted.
    std::size_t p = 0;
    for (std::size_t a = 0; a < axes; a++) {
        (*designPoints)[p] = bd->minDesign[a];
        (*normalizedPoints)[p++] = 0.0f;
        // The break points go between the ends, which are fixed at 0 for minDesign and 1 for
        // maxDesign.
        for (int b = 0; b < bd->numBreakPoints[a]; b++) {
            (*designPoints)[p] = bd->breakDesign[a][b];
            (*normalizedPoints)[p++] = bd->breakNormalized[a][b];
        }
        (*designPoints)[p] = bd->maxDesign[a];
        (*normalizedPoints)[p++] = 1.0f;
    }
    return True;
}

// Unlinks the blend and frees it. The face must have blendData, and the caller's pointer is dead
// afterwards. The lists on screen are not touched: callers follow with _FSBShowChangedBlends.
void _FSBRemoveBlend(FSBWidget box, FontFamilyRec* family, FontFaceRec* face, BlendRec* blend)
{
    FontSelectionBoxPart& f = box->fsb;
    // The panels and the box's own pointers let go of the record first, while it still exists. One
    // left behind would point to freed memory.
    _FSBPanelsForgetBlend(box, blend);
    if (f.currentBlend == blend)
        f.currentBlend = nullptr;
    if (f.previewBlend == blend)
        f.previewBlend = nullptr;
    // Walking the links rather than the records lets the first blend be removed like any other.
    for (BlendRec** link = &face->blendData->blends; *link; link = &(*link)->next)
        if (*link == blend) {
            *link = blend->next;
            // Both counts drop together, because RemoveFace later subtracts the face's count from
            // the family's.
            face->blendCount--;
            family->blendCount--;
            break;
        }
    // The labels are shared with every blend of the same name.
    XtFree(reinterpret_cast<char*>(blend));
}

// Brings the creator and the face list into line after a blend was added, replaced or removed. It
// reads currentBlend, so a removed blend must already have been cleared from there.
void _FSBShowChangedBlends(FSBWidget box, FontFamilyRec* family, FontFaceRec* face)
{
    FontSelectionBoxPart& f = box->fsb;
    if (face->inCreator)
        _FSBShowCreatorFamily(box, family);
    // The face list shows one family at a time, so a change in another family needs no refill. The
    // row is worked out again after the refill because a blend more or less can move it.
    if (family == f.currentFamily) {
        _FSBSetFaceListItems(box, family);
        if (f.currentFace)
            _FSBSelectListPosition(f.faceScrolledListChild,
                                   _FSBFaceRow(family, f.currentFace, f.currentBlend), False);
    }
}

// Works in stages: find the face, clean the name, work out the coordinates, change the model, then
// update the screen and the file. Each refusal returns False before the model is changed.
Boolean _FSBChangeBlendsMethod(Widget w, String baseFontName, String blendName,
                               FSBBlendAction action, int* designValues, float* normalizedValues)
{
    FSBWidget box = _FSBOf(w);
    FontSelectionBoxPart& f = box->fsb;
    FontFamilyRec* family = nullptr;
    FontFaceRec* face =
        baseFontName ? FSBFindFontName(&f.db, _FSBIntern(baseFontName), &family) : nullptr;
    if (!face || !face->blendData || !blendName)
        return False;
    BlendDataRec* bd = face->blendData;
    // The name as the creator takes a typed one: nothing but blanks is none.
    std::string cleaned = _FSBCleanBlendName(blendName);
    if (cleaned.empty())
        return False;
    // Interned only after cleaning, so that findBlend can compare pointers and a name differing
    // only in what the cleaning removes meets the existing blend.
    String name = _FSBIntern(cleaned.c_str());
    BlendRec* blend = findBlend(face, name);

    // Coordinates on the axis, as the creator's sliders give them.
    int design[FSB_MAX_AXES] = {};
    // Axes the font does not have stay 0. Replacing a blend copies the whole array, so these
    // entries must hold a defined value.
    float normalized[FSB_MAX_AXES] = {};
    // Deleting needs no coordinates and ignores both arrays. For the other two actions,
    // designValues wins when both are given.
    if (action == FSBAddBlend || action == FSBReplaceBlend) {
        if (designValues) {
            for (int a = 0; a < bd->numAxes; a++) {
                // std::clamp needs its lower bound first, and an axis may run downwards. With
                // minDesign 900 and maxDesign 200, low is 200 and high 900, so a value of 1000
                // becomes 900.
                int low = std::min(bd->minDesign[a], bd->maxDesign[a]);
                int high = std::max(bd->minDesign[a], bd->maxDesign[a]);
                design[a] = std::clamp(designValues[a], low, high);
                // Taken from the clamped value, so the coordinates stored and the font name
                // generated from design describe the same point.
                normalized[a] = _FSBNormalize(design[a], bd, a);
            }
        } else if (normalizedValues) {
            for (int a = 0; a < bd->numAxes; a++) {
                // std::clamp would let a NaN through, since its comparisons with one are false.
                // Infinities are refused too rather than moved to an end of the axis.
                if (!std::isfinite(normalizedValues[a]))
                    return False;
                normalized[a] = std::clamp(normalizedValues[a], 0.0f, 1.0f);
                design[a] = _FSBUnnormalize(normalized[a], bd, a);
            }
        } else {
            return False;
        }
    }

    switch (action) {
    case FSBAddBlend:
        // A name already in use is refused before a font name is generated or the model touched.
        // Changing an existing blend takes FSBReplaceBlend.
        if (blend || !_FSBAddBlend(&f.db, family, face, name,
                                   _FSBGenFontName(face->fontName, design, bd), normalized))
            return False;
        break;
    case FSBReplaceBlend:
        if (!blend)
            return False;
        // The record is changed in place, so currentBlend, previewBlend and its position in the
        // list remain valid.
        memcpy(blend->values, normalized, sizeof blend->values);
        blend->fontName = _FSBGenFontName(face->fontName, design, bd);
        break;
    case FSBDeleteBlend:
        if (!blend)
            return False;
        _FSBRemoveBlend(box, family, face, blend);
        // The record has been freed, so the pointer must not reach the comparison with
        // previewBlend at the end.
        blend = nullptr;
        break;
    default:
        return False;
    }

    // Only a change that succeeded gets this far, so a refused one neither redraws the lists nor
    // writes the blend file.
    _FSBShowChangedBlends(box, family, face);
    f.db.blendsChanged = True;
    SaveBlendFile(&f.db);
    // Last: a blend the server rejects leaves the model here, and the
    // application hears of it.
    if (action == FSBReplaceBlend && blend == f.previewBlend)
        _FSBRenderPreview(box, False);
    return True;
}

// ---- The public operations: each through its slot of the class record ----

void FSBSetFontName(Widget w, String fontName, Bool multiple)
{
    // The class record is looked up from the widget itself, so a subclass that puts its own method
    // in the slot is reached by the same public call.
    _FSBClassOf(w)->set_font_name(w, fontName, multiple);
}

void FSBSetFontFamilyFace(Widget w, String family, String face, Bool familyMultiple,
                          Bool faceMultiple)
{
    _FSBClassOf(w)->set_font_family_face(w, family, face, familyMultiple, faceMultiple);
}

void FSBSetFontSize(Widget w, double size, Bool multiple)
{
    _FSBClassOf(w)->set_font_size(w, size, multiple);
}

void FSBRefreshFontList(Widget w)
{
    _FSBClassOf(w)->refresh_font_list(w);
}

void FSBGetFamilyList(Widget w, int* count, String** families)
{
    _FSBClassOf(w)->get_family_list(w, count, families);
}

Boolean FSBGetFaceList(Widget w, String family, int* count, String** faceNames, String** fontNames)
{
    return _FSBClassOf(w)->get_face_list(w, family, count, faceNames, fontNames);
}

void FSBUndefineUnusedFonts(Widget w)
{
    // The box's own method purges with all set: maxPendingDeletes is ignored, and only pending
    // fonts still in use stay defined.
    _FSBClassOf(w)->undef_unused_fonts(w);
}

Boolean FSBDownloadFontName(Widget w, String fontName)
{
    // Stopped here, so that no method in the slot has to deal with a null name.
    if (!fontName)
        return False;
    return _FSBClassOf(w)->download_font_name(w, fontName);
}

Boolean FSBMatchFontFace(Widget w, String oldFace, String newFamily, String* newFace)
{
    // False does not mean that newFace is empty: the box's own method also returns it for an
    // approximate match.
    return _FSBClassOf(w)->match_font_face(w, oldFace, newFamily, newFace);
}

void FSBFontNameToFamilyFace(Widget w, String fontName, String* family, String* face)
{
    _FSBClassOf(w)->font_name_to_family_face(w, fontName, family, face);
}

void FSBFontFamilyFaceToName(Widget w, String family, String face, String* fontName)
{
    _FSBClassOf(w)->font_family_face_to_name(w, family, face, fontName);
}

String FSBFindAFM(Widget w, String fontName)
{
    return _FSBClassOf(w)->find_afm(w, fontName);
}

String FSBFindFontFile(Widget w, String fontName)
{
    return _FSBClassOf(w)->find_font_file(w, fontName);
}

Boolean FSBGetTextDimensions(Widget w, String text, String font, double size, double x, double y,
                             float* dx, float* dy, float* left, float* right, float* top,
                             float* bottom)
{
    return _FSBClassOf(w)->get_text_dimensions(w, text, font, size, x, y, dx, dy, left, right, top,
                                               bottom);
}

void FSBSetFontFamilyFaceBlend(Widget w, String family, String face, String blend,
                               Bool familyMultiple, Bool faceMultiple)
{
    _FSBClassOf(w)->set_font_family_face_blend(w, family, face, blend, familyMultiple,
                                               faceMultiple);
}

void FSBFontNameToFamilyFaceBlend(Widget w, String fontName, String* family, String* face,
                                  String* blend)
{
    _FSBClassOf(w)->font_name_to_family_face_blend(w, fontName, family, face, blend);
}

void FSBFontFamilyFaceBlendToName(Widget w, String family, String face, String blend,
                                  String* fontName)
{
    _FSBClassOf(w)->font_family_face_blend_to_name(w, family, face, blend, fontName);
}

void FSBGetBlendList(Widget w, String fontName, int* count, String** blendNames, String** fontNames,
                     float** axisValues)
{
    // The axis values come back normalized, from 0 to 1, as _FSBChangeBlendsMethod stores them,
    // and not in design units.
    _FSBClassOf(w)->get_blend_list(w, fontName, count, blendNames, fontNames, axisValues);
}

Boolean FSBGetBlendInfo(Widget w, String fontName, int* numAxes, int* numDesigns,
                        String** axisNames, float** designPositions, int** pointCounts,
                        int** designPoints, float** normalizedPoints)
{
    return _FSBClassOf(w)->get_blend_info(w, fontName, numAxes, numDesigns, axisNames,
                                          designPositions, pointCounts, designPoints,
                                          normalizedPoints);
}

Boolean FSBChangeBlends(Widget w, String baseFontName, String blendName, FSBBlendAction action,
                        int* designValues, float* normalizedValues)
{
    // Adding or replacing needs at least one of the two value arrays, with an entry for each axis
    // of the font. Deleting can pass null for both.
    return _FSBClassOf(w)->change_blends(w, baseFontName, blendName, action, designValues,
                                         normalizedValues);
}
