// The saved-blend file: one line per blend (family, face, blend name and
// FontName, then the normalized value on each axis), so that blends made in
// one run of a program are there in the next.
#include "FontDatabasePrivate.h"
#include "ReplaceFile.h"
#include "UserLookup.h"

#include <X11/Xresource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Bound on a file that is read: far beyond any real one. A larger file, or
// one that is no regular file (a pipe, a device), is passed over.
const std::size_t maxFileSize = 16 * 1024 * 1024;

void appendEscaped(std::string* out, const char* name)
{
    for (const char* p = name; *p; p++) {
        if (*p == ',' || *p == '\\')
            *out += '\\';
        *out += *p;
    }
}

// A field up to its unescaped ','; false when the line ends first.
bool readField(const char*& p, const char* end, std::string* field)
{
    for (; p < end; p++) {
        if (*p == '\\') {
            if (++p == end)
                return false;
        } else if (*p == ',') {
            p++;
            return true;
        }
        *field += *p;
    }
    return false;
}

const std::string& homeDirectory()
{
    static const std::string home = HomeDirectory();
    return home;
}

std::vector<std::string> candidates()
{
    return _FSBBlendFileCandidates(getenv("DPSFONTRC"), homeDirectory());
}

}  // namespace

bool _FSBParseBlendLine(const char* line, std::size_t length, FSBBlendLine* out)
{
    const char* p = line;
    const char* end = line + length;
    *out = FSBBlendLine();
    for (std::string* field : {&out->family, &out->face, &out->blend, &out->fontName})
        if (!readField(p, end, field))
            return false;
    while (out->valueCount < FSB_MAX_AXES &&
           _FSBReadDecimal(p, end, true, &out->values[out->valueCount])) {
        out->valueCount++;
        if (p < end)
            p++;  // the comma
    }
    return true;
}

std::string _FSBFormatBlendLine(const FontFamilyRec& family, const FontFaceRec& face,
                                const BlendRec& blend)
{
    std::string line;
    for (const char* name : {family.name, face.faceName, blend.blendName, blend.fontName}) {
        if (!line.empty())
            line += ',';
        appendEscaped(&line, name);
    }
    for (int a = 0; a < face.blendData->numAxes; a++) {
        char value[64];
        snprintf(value, sizeof value, ",%f", static_cast<double>(blend.values[a]));
        line += value;
    }
    return line + "\n";
}

namespace {

// The lines of the file for one face, in file order.
struct FaceBlends {
    FontFamilyRec* family;
    FontFaceRec* face;
    struct Line {
        String blendName, fontName;
        float values[FSB_MAX_AXES];
    };
    std::vector<Line> lines;
};

// Links the face's new blends into its sorted list in one pass: they are
// sorted by name first, the first line of a name wins, and a name the
// face has already keeps its blend.
void mergeBlends(FSBFontDatabase db, FaceBlends& in)
{
    auto byName = [](const FaceBlends::Line& a, const FaceBlends::Line& b) {
        return strcmp(a.blendName, b.blendName) < 0;
    };
    std::stable_sort(in.lines.begin(), in.lines.end(), byName);
    BlendDataRec* bd = in.face->blendData;
    BlendRec** place = &bd->blends;
    String previous = nullptr;
    for (const FaceBlends::Line& line : in.lines) {
        if (line.blendName == previous)
            continue;
        previous = line.blendName;
        while (*place && strcmp((*place)->blendName, line.blendName) < 0)
            place = &(*place)->next;
        if (*place && (*place)->blendName == line.blendName)
            continue;
        BlendRec* blend =
            _FSBMakeBlend(db, line.blendName, line.fontName, line.values, bd->numAxes);
        blend->next = *place;
        *place = blend;
        place = &blend->next;
        in.face->blendCount++;
        in.family->blendCount++;
    }
}

String intern(const std::string& s)
{
    return FSBInternName(s.c_str());
}

// The face each blend FontName of the model belongs to.
std::unordered_map<String, FontFaceRec*> instanceFaces(FSBFontDatabase db)
{
    std::unordered_map<String, FontFaceRec*> owners;
    for (FontFamilyRec* family = db->families; family; family = family->next)
        for (FontFaceRec* face = family->faces; face; face = face->next)
            if (face->blendData)
                for (BlendRec* blend = face->blendData->blends; blend; blend = blend->next)
                    owners.emplace(blend->fontName, face);
    return owners;
}

}  // namespace

void _FSBLoadBlendText(FSBFontDatabase db, const std::string& text)
{
    std::vector<FaceBlends> faces;
    std::unordered_map<FontFaceRec*, std::size_t> faceIndex;
    std::unordered_map<String, FontFaceRec*> owners = instanceFaces(db);
    FontFamilyRec* family = nullptr;
    FSBBlendLine parsed;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t newline = text.find('\n', start);
        std::size_t stop = newline == std::string::npos ? text.size() : newline;
        bool ok = _FSBParseBlendLine(text.data() + start, stop - start, &parsed);
        start = stop + 1;
        if (!ok)
            continue;

        String familyName = intern(parsed.family);
        if (!family || family->name != familyName)
            family = FSBFindFamily(db, familyName);
        if (!family)
            continue;
        FontFaceRec* face = _FSBIndexedFace(db, family, intern(parsed.face));
        if (!face || !face->blendData)
            continue;
        // A FontName that is another font's (a face's, or another face's
        // blend's) would give the blend that font's name.
        String fontName = intern(parsed.fontName);
        if (FSBFindFontName(db, fontName, nullptr) ||
            owners.emplace(fontName, face).first->second != face)
            continue;
        auto known = faceIndex.emplace(face, faces.size());
        if (known.second)
            faces.push_back(FaceBlends{family, face, {}});
        FaceBlends::Line line = {intern(parsed.blend), fontName, {}};
        for (int a = 0; a < parsed.valueCount && a < face->blendData->numAxes; a++)
            line.values[a] = parsed.values[a];
        faces[known.first->second].lines.push_back(line);
    }
    for (FaceBlends& face : faces)
        mergeBlends(db, face);
}

std::vector<std::string> _FSBBlendFileCandidates(const char* dpsfontrc, const std::string& home)
{
    std::vector<std::string> files;
    if (dpsfontrc && *dpsfontrc)
        files.push_back(dpsfontrc);
    if (!home.empty())
        files.push_back(home + (home.back() == '/' ? "" : "/") + ".dpsfontrc");
    return files;
}

void SaveBlendFile(FSBFontDatabase db)
{
    if (!db->blendsChanged)
        return;
    std::string text;
    for (FontFamilyRec* family = db->families; family; family = family->next)
        for (FontFaceRec* face = family->faces; face; face = face->next)
            if (face->blendData)
                for (BlendRec* blend = face->blendData->blends; blend; blend = blend->next)
                    text += _FSBFormatBlendLine(*family, *face, *blend);
    // The blends go where the next load reads them: into the first file that
    // load would read, whatever happens there; else into the first that can
    // be made. The flag stays set when no file takes them: a later save
    // tries again.
    for (const std::string& file : candidates()) {
        std::string ignored;
        bool readable = ReadSettingsText(file, maxFileSize, &ignored);
        if (!readable && errno != ENOENT)
            continue;
        if (RewriteUserFile(file, text, 0644)) {
            db->blendsChanged = False;
            return;
        }
        if (readable)
            return;
    }
}

void LoadBlendFile(FSBFontDatabase db)
{
    for (const std::string& file : candidates()) {
        std::string text;
        if (!ReadSettingsText(file, maxFileSize, &text))
            continue;
        _FSBLoadBlendText(db, text);
        return;
    }
}
