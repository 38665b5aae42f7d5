// Private pieces of the font model: the multiple-master data as read from
// either source, their parsers and checks, and the saved-blend file's lines
// and places. Nothing here is part of the model's interface.
#ifndef FONTPANEL_FONTDATABASEPRIVATE_H
#define FONTPANEL_FONTDATABASEPRIVATE_H

#include "FontDatabase.h"

#include <cstddef>
#include <string>
#include <vector>

// The multiple-master data of one font as a source gives them, in the
// layout of the server's answer: axis names each followed by a blank (or
// the FontAxes value), numAxes positions per design, and per axis the
// number of its map points, the points of all axes one after another.
struct FSBBlendSource {
    int numAxes = 0;
    int numDesigns = 0;
    char axisText[FSB_SERVER_AXIS_TEXT] = {};
    float positions[FSB_SERVER_POSITIONS] = {};
    int pointCounts[FSB_SERVER_MAP_AXES] = {};
    int designPoints[FSB_SERVER_MAP_POINTS] = {};
    float normalizedPoints[FSB_SERVER_MAP_POINTS] = {};
};

enum class FSBBlendParse {
    Ok,
    Syntax,     // not the value's syntax: the font just has no blend data
    TooLarge    // more axes, points, designs or text than the model holds
};

// A decimal number at p, before end: digits with at most one '.', at least
// one digit, no exponent; a '-' may lead when sign is set (the saved-blend
// file writes values outside an axis's range with one). p moves past it.
// False when there is none or it is beyond a float's range.
bool _FSBReadDecimal(const char*& p, const char* end, bool sign, float* value);

// The three resource values. The map and the positions need numAxes from
// the axes first.
FSBBlendParse _FSBParseFontAxes(const char* value, FSBBlendSource* out);
FSBBlendParse _FSBParseFontBlendMap(const char* value, FSBBlendSource* out);
FSBBlendParse _FSBParseFontBlendPositions(const char* value, FSBBlendSource* out);

// The FontAxes, FontBlendMap and FontBlendPositions values of fontName from
// the resource database; numAxes 0 when the font has none (or one is bad).
FSBBlendParse _FSBReadBlendDataFromResources(FSBFontDatabase db, const char* fontName,
                                             FSBBlendSource* out);

// The model's record of a source's data, or null when they do not fit it
// or contradict themselves (counts out of range, an axis without its 0 or
// 1 point, numbers that are not finite, axis names missing).
BlendDataRec* _FSBMakeBlendData(const FSBBlendSource& source);
void _FSBFreeBlendData(BlendDataRec* bd);

// The lookups of a build (the database's buildIndex), by interned name: a
// family, a face of a family, the face of a FontName. Kept only while the
// model is built: a face or a blend that leaves the model later is not
// taken out of it.
struct FSBBuildIndex;
// FSBFindFace through the index while there is one.
FontFaceRec* _FSBIndexedFace(FSBFontDatabase db, FontFamilyRec* family, String faceName);

// Warns through the toolkit under the box's error class.
void _FSBWarning(FSBFontDatabase db, const char* name, const char* type, const char* text,
                 const char* param);

// --- The saved-blend file ------------------------------------------------

struct FSBBlendLine {
    std::string family, face, blend, fontName;
    float values[FSB_MAX_AXES] = {};
    int valueCount = 0;
};

// One line without its newline; false for a line to skip.
bool _FSBParseBlendLine(const char* line, std::size_t length, FSBBlendLine* out);
std::string _FSBFormatBlendLine(const FontFamilyRec& family, const FontFaceRec& face,
                                const BlendRec& blend);

// Adds the blends of the file's text to the model: each face's blends
// sorted once and merged into its list, the first line of a name kept.
void _FSBLoadBlendText(FSBFontDatabase db, const std::string& text);

// A new blend record (labels made on the database's widget), not linked.
BlendRec* _FSBMakeBlend(FSBFontDatabase db, String blendName, String fontName, const float* values,
                        int numAxes);

// The files to try, in order, for a DPSFONTRC value (null or "" for unset)
// and a home directory ("" for none).
std::vector<std::string> _FSBBlendFileCandidates(const char* dpsfontrc, const std::string& home);

#endif
