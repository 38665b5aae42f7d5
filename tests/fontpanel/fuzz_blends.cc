// Fuzz target for the multiple-master data and the saved-blend file. The
// input's first three lines are a font's FontAxes, FontBlendMap and
// FontBlendPositions values and the rest a saved-blend file loaded into a
// model that holds that font; the same bytes also stand for the server's
// raw answer. Blends that load are written out and must read back the same.
#include "FontDatabasePrivate.h"

#include <X11/Xresource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string nextLine(const std::string& text, std::size_t* at)
{
    std::size_t end = text.find('\n', *at);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(*at, end - *at);
    *at = end < text.size() ? end + 1 : end;
    return line;
}

void exercise(const BlendDataRec* bd)
{
    int designs[FSB_MAX_AXES] = {};
    for (int a = 0; a < bd->numAxes; a++) {
        const int probes[] = {bd->minDesign[a], bd->maxDesign[a], (bd->minDesign[a] / 2) + (bd->maxDesign[a] / 2)};
        for (int v : probes)
            designs[a] = _FSBUnnormalize(_FSBNormalize(v, bd, a), bd, a);
        for (int i = 0; i < bd->numBreakPoints[a]; i++)
            _FSBNormalize(bd->breakDesign[a][i], bd, a);
    }
    _FSBGenFontName("FuzzMM", designs, bd);
}

// A built model of one family with one multiple-master face.
void loadAndSave(BlendDataRec* bd, const std::string& text)
{
    FSBFontDatabaseRec db{};
    FontFamilyRec family{};
    FontFaceRec face{};
    family.name = FSBInternName("Fuzz, MM");
    family.faces = &face;
    family.faceCount = 1;
    face.fontName = FSBInternName("FuzzMM");
    face.faceName = FSBInternName("Regular");
    face.blendData = bd;
    db.families = &family;
    db.familyCount = 1;

    _FSBLoadBlendText(&db, text);
    int count = 0;
    for (BlendRec* b = bd->blends; b; b = b->next, count++) {
        if (b->next && strcmp(b->blendName, b->next->blendName) >= 0)
            abort();  // the list is sorted and without duplicates
        std::string line = _FSBFormatBlendLine(family, face, *b);
        FSBBlendLine back;
        if (!_FSBParseBlendLine(line.data(), line.size() - 1, &back) || back.family != family.name ||
            back.face != face.faceName || back.blend != b->blendName || back.fontName != b->fontName)
            abort();
    }
    if (count != face.blendCount || count != family.blendCount)
        abort();
}

}  // namespace

// libX11 looks a quark up with memcmp over the new name's length, which may
// run past a shorter stored name; the bytes compared stop at the first
// difference, so only the strict check of the whole range would object.
extern "C" const char* __asan_default_options()
{
    return "strict_memcmp=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    std::string axes = nextLine(text, &at), map = nextLine(text, &at), positions = nextLine(text, &at);

    FSBBlendSource source;
    bool parsed = _FSBParseFontAxes(axes.c_str(), &source) == FSBBlendParse::Ok &&
                  _FSBParseFontBlendMap(map.c_str(), &source) == FSBBlendParse::Ok &&
                  _FSBParseFontBlendPositions(positions.c_str(), &source) == FSBBlendParse::Ok;
    BlendDataRec* bd = parsed ? _FSBMakeBlendData(source) : nullptr;
    if (bd)
        exercise(bd);
    else
        bd = [] {
            FSBBlendSource fallback;
            _FSBParseFontAxes("/Weight /Width", &fallback);
            _FSBParseFontBlendMap("[[200 0][550 0.5][900 1]] [[300 0][700 1]]", &fallback);
            _FSBParseFontBlendPositions("[0 0] [1 0] [0 1] [1 1]", &fallback);
            return _FSBMakeBlendData(fallback);
        }();
    loadAndSave(bd, text.substr(at));
    _FSBFreeBlendData(bd);

    // The same bytes as the server's answer, unterminated names and all.
    FSBBlendSource raw;
    memcpy(&raw, data, std::min(size, sizeof raw));
    if (BlendDataRec* fromServer = _FSBMakeBlendData(raw)) {
        exercise(fromServer);
        _FSBFreeBlendData(fromServer);
    }
    return 0;
}
