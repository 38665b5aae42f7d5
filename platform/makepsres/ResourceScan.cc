#include "ResourceScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A font program names itself within its clear-text start; this much covers
// every header we have seen while keeping the scan of big fonts cheap.
const size_t kHeaderBytes = 64 * 1024;

std::string ReadStart(const std::string& path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string data(limit, '\0');
    in.read(&data[0], static_cast<std::streamsize>(limit));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name after "/FontName" in font program text: "/FontName /Abc def".
std::string FontNameInText(const std::string& text)
{
    const std::string key = "/FontName";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t i = at + key.size();
        if (i >= text.size() || !(IsBlank(text[i]) || text[i] == '/' || text[i] == '('))
            continue;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '/' || text[i] == '('))
            ++i;
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != ')')
            ++end;
        if (end > i)
            return text.substr(i, end - i);
    }
    return "";
}

// The clear text of a PFB file: its first segment, when it is a text one.
std::string PfbFirstSegment(const std::string& start)
{
    if (start.size() < 6 || static_cast<unsigned char>(start[0]) != 0x80 || start[1] != 1)
        return "";
    size_t length = 0;
    for (int i = 5; i >= 2; --i)
        length = length * 256 + static_cast<unsigned char>(start[i]);
    return start.substr(6, std::min(length, start.size() - 6));
}

// ---- What a font program says of itself, in its clear text ----------------

bool IsDelimiter(char c)
{
    return IsBlank(c) || strchr("()[]{}<>/%", c) != nullptr;
}

// Where the value of the first entry "/key" starts (past the blanks after
// the key), or npos.
size_t ValueAfterKey(const std::string& text, const std::string& key)
{
    const std::string name = "/" + key;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t i = at + name.size();
        if (i < text.size() && !IsDelimiter(text[i]))
            continue;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        return i;
    }
    return std::string::npos;
}

// The PostScript string "(...)" at `at`, its escapes undone; false when
// there is none or it does not end.
bool ReadString(const std::string& text, size_t at, std::string* value)
{
    if (at >= text.size() || text[at] != '(')
        return false;
    value->clear();
    int depth = 1;
    for (size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            if (next >= '0' && next <= '7') {
                int code = next - '0';
                for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' &&
                                     text[i + 1] <= '7';
                     ++digits)
                    code = code * 8 + (text[++i] - '0');
                *value += static_cast<char>(code & 0xff);
                continue;
            }
            static const char escapes[] = "n\nr\rt\tb\bf\f";
            const char* known = strchr(escapes, next);
            if (next == '\n' || next == '\r')
                continue; // a line continued
            if (known && (known - escapes) % 2 == 0)
                *value += known[1];
            else
                *value += next;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return true;
        *value += c;
    }
    return false;
}

std::string StringEntry(const std::string& text, const char* key)
{
    std::string value;
    size_t at = ValueAfterKey(text, key);
    return at != std::string::npos && ReadString(text, at, &value) ? value : "";
}

// A PostScript array of numbers, names and arrays, as far as the blend
// entries need one.
struct PsValue {
    enum Kind { NUMBER, NAME, ARRAY } kind = NUMBER;
    double number = 0;
    std::string name;
    std::vector<PsValue> items;
};

// Bounds on what a blend entry may hold, well above what a multiple-master
// font can use, so that a hostile file costs little.
const int kMaxArrayDepth = 4;
const size_t kMaxArrayItems = 64;

bool ReadValue(const std::string& text, size_t* at, int depth, PsValue* value)
{
    size_t& i = *at;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i >= text.size())
        return false;
    if (text[i] == '[') {
        if (depth >= kMaxArrayDepth)
            return false;
        value->kind = PsValue::ARRAY;
        ++i;
        for (;;) {
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            if (i >= text.size())
                return false;
            if (text[i] == ']') {
                ++i;
                return true;
            }
            if (value->items.size() >= kMaxArrayItems)
                return false;
            value->items.emplace_back();
            if (!ReadValue(text, at, depth + 1, &value->items.back()))
                return false;
        }
    }
    if (text[i] == '/') {
        size_t end = i + 1;
        while (end < text.size() && !IsDelimiter(text[end]))
            ++end;
        if (end == i + 1)
            return false;
        value->kind = PsValue::NAME;
        value->name = text.substr(i + 1, end - i - 1);
        i = end;
        return true;
    }
    size_t end = i;
    while (end < text.size() && !IsDelimiter(text[end]))
        ++end;
    std::string token = text.substr(i, end - i);
    char* rest = nullptr;
    value->number = strtod(token.c_str(), &rest);
    if (token.empty() || *rest != '\0' || !std::isfinite(value->number))
        return false;
    value->kind = PsValue::NUMBER;
    i = end;
    return true;
}

bool ArrayEntry(const std::string& text, const char* key, PsValue* value)
{
    size_t at = ValueAfterKey(text, key);
    return at != std::string::npos && at < text.size() && text[at] == '[' &&
           ReadValue(text, &at, 0, value);
}

// A number as the font database reads it: digits with at most one '.',
// no sign and no exponent.
bool FormatNumber(double number, bool whole, std::string* out)
{
    if (number < 0)
        return false;
    char buffer[64];
    if (whole) {
        snprintf(buffer, sizeof buffer, "%.0f", std::round(number));
    } else {
        snprintf(buffer, sizeof buffer, "%.6f", number);
        char* end = buffer + strlen(buffer);
        while (end[-1] == '0')
            *--end = '\0';
        if (end[-1] == '.')
            *--end = '\0';
    }
    *out += buffer;
    return true;
}

bool IsNumberArray(const PsValue& value, size_t count)
{
    if (value.kind != PsValue::ARRAY || value.items.size() != count)
        return false;
    return std::all_of(value.items.begin(), value.items.end(),
                       [](const PsValue& v) { return v.kind == PsValue::NUMBER; });
}

// The font's BlendAxisTypes, BlendDesignMap and BlendDesignPositions in the
// forms of the .upr sections; false for a font that has none of them right.
bool ReadBlendValues(const std::string& text, BlendValues* blend)
{
    PsValue axes, map, positions;
    if (!ArrayEntry(text, "BlendAxisTypes", &axes) || !ArrayEntry(text, "BlendDesignMap", &map) ||
        !ArrayEntry(text, "BlendDesignPositions", &positions))
        return false;
    const size_t axisCount = axes.items.size();
    if (axisCount == 0 || map.items.size() != axisCount || positions.items.empty())
        return false;
    for (const PsValue& axis : axes.items) {
        if (axis.kind != PsValue::NAME)
            return false;
        if (!blend->axes.empty())
            blend->axes += ' ';
        blend->axes += "/" + axis.name;
    }
    for (const PsValue& axis : map.items) {
        if (axis.kind != PsValue::ARRAY || axis.items.empty())
            return false;
        if (!blend->map.empty())
            blend->map += ' ';
        blend->map += '[';
        for (const PsValue& point : axis.items) {
            if (!IsNumberArray(point, 2))
                return false;
            blend->map += '[';
            if (!FormatNumber(point.items[0].number, true, &blend->map))
                return false;
            blend->map += ' ';
            if (!FormatNumber(point.items[1].number, false, &blend->map))
                return false;
            blend->map += ']';
        }
        blend->map += ']';
    }
    for (const PsValue& master : positions.items) {
        if (!IsNumberArray(master, axisCount))
            return false;
        if (!blend->positions.empty())
            blend->positions += ' ';
        blend->positions += '[';
        for (size_t i = 0; i < axisCount; ++i) {
            if (i > 0)
                blend->positions += ' ';
            if (!FormatNumber(master.items[i].number, false, &blend->positions))
                return false;
        }
        blend->positions += ']';
    }
    return true;
}

struct AfmHeader {
    std::string fontName, familyName, fullName, weight;
};

// The header keys of an AFM file, up to its character metrics.
AfmHeader ReadAfmHeader(const std::string& text)
{
    AfmHeader header;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 16, "StartCharMetrics") == 0)
            break;
        size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        std::string key = line.substr(0, blank);
        size_t valueAt = line.find_first_not_of(' ', blank);
        std::string value = valueAt == std::string::npos ? "" : line.substr(valueAt);
        if (key == "FontName")
            header.fontName = value;
        else if (key == "FamilyName")
            header.familyName = value;
        else if (key == "FullName")
            header.fullName = value;
        else if (key == "Weight")
            header.weight = value;
    }
    return header;
}

// The face is what the full name adds to the family name; a font whose
// full name is its family name is known by its weight.
FamilyFace FaceOf(const AfmHeader& afm, std::string* family)
{
    *family = afm.familyName;
    if (family->empty())
        *family = afm.fontName.substr(0, afm.fontName.find('-'));
    std::string face;
    if (afm.fullName.compare(0, family->size(), *family) == 0) {
        face = afm.fullName.substr(family->size());
        face.erase(0, face.find_first_not_of(' '));
    }
    if (face.empty())
        face = afm.weight;
    if (face.empty())
        face = "Regular";
    return FamilyFace{face, afm.fontName};
}

// What a scan gathers before the families are settled: a font's AFM file
// names its family, and only fonts without one take theirs from the font.
struct Scan {
    ResourceSet set;
    std::set<std::string> facedByAfm;
    std::vector<std::pair<std::string, FamilyFace>> facedByFont;
    std::set<std::string> blended;
};

// The font's name and file can go into the database; when they cannot, the
// font is left out with a warning.
bool Listable(const std::string& fontName, const std::string& relative, Scan* scan)
{
    const char* bad = !UprCanCarry(relative) ? "file name" : !UprCanCarry(fontName) ? "FontName" : nullptr;
    if (!bad)
        return true;
    scan->set.leftOut.push_back("The font " + Printable(fontName) + " (" + Printable(relative) +
                                ") is left out: its " + bad + " holds a control character.");
    return false;
}

// The font's family and face can go into the database; when one of the
// names they come from cannot, the font is listed without them, with a
// warning.
bool Faceable(const AfmHeader& facts, const std::string& relative, Scan* scan)
{
    const std::pair<const char*, const std::string*> names[] = {
        {"FamilyName", &facts.familyName}, {"FullName", &facts.fullName}, {"Weight", &facts.weight}};
    for (const auto& [key, value] : names) {
        if (UprCanCarry(*value))
            continue;
        scan->set.leftOut.push_back("The family of " + Printable(facts.fontName) + " (" + Printable(relative) +
                                    ") is left out: its " + key + " holds a control character.");
        return false;
    }
    return true;
}

// A font program's clear text: it is listed as an outline, its FontInfo
// gives its family and face, and its blend entries its design axes.
bool NoteFontProgram(const std::string& text, const std::string& relative, Scan* scan)
{
    AfmHeader facts;
    facts.fontName = FontNameInText(text);
    if (facts.fontName.empty())
        return false;
    if (!Listable(facts.fontName, relative, scan))
        return true;
    scan->set.outlines.push_back({facts.fontName, relative});
    facts.familyName = StringEntry(text, "FamilyName");
    facts.fullName = StringEntry(text, "FullName");
    facts.weight = StringEntry(text, "Weight");
    if (Faceable(facts, relative, scan)) {
        std::string family;
        FamilyFace face = FaceOf(facts, &family);
        scan->facedByFont.emplace_back(family, face);
    }
    BlendValues blend;
    blend.fontName = facts.fontName;
    if (ReadBlendValues(text, &blend) && UprCanCarry(blend.axes) && scan->blended.insert(facts.fontName).second)
        scan->set.blends.push_back(blend);
    return true;
}

void ScanFile(const std::string& path, const std::string& relative, Scan* scan)
{
    std::string start = ReadStart(path, kHeaderBytes);
    if (start.compare(0, 2, "%!") == 0) {
        if (NoteFontProgram(start, relative, scan))
            return;
    } else if (!PfbFirstSegment(start).empty()) {
        if (NoteFontProgram(PfbFirstSegment(start), relative, scan))
            return;
    } else if (start.compare(0, 16, "StartFontMetrics") == 0) {
        AfmHeader afm = ReadAfmHeader(start);
        if (!afm.fontName.empty()) {
            if (!Listable(afm.fontName, relative, scan))
                return;
            scan->set.afms.push_back({afm.fontName, relative});
            // Faced by its metrics, bad or not: the font does not take
            // another family from its own FontInfo.
            if (!scan->facedByAfm.insert(afm.fontName).second || !Faceable(afm, relative, scan))
                return;
            std::string family;
            FamilyFace face = FaceOf(afm, &family);
            scan->set.families[family].push_back(face);
            return;
        }
    }
    scan->set.unidentified.push_back(relative);
}

bool HasSuffix(const std::string& name, const char* suffix)
{
    size_t n = strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

void ScanDirectory(const std::string& directory, const std::string& relative, Scan* scan)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        std::string path = directory + "/" + name;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ScanDirectory(path, rel, scan);
        else if (HasSuffix(name, ".upr"))
            continue;
        else if (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 &&
                                         S_ISREG(st.st_mode)))
            ScanFile(path, rel, scan);
    }
}

} // namespace

bool UprCanCarry(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string Printable(const std::string& text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char octal[8];
            snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

ResourceSet ScanResourceDirectory(const std::string& directory)
{
    Scan scan;
    ScanDirectory(directory, "", &scan);
    // Every font listed belongs to a family, once, so that the font panels
    // offer it whether or not it came with metrics.
    std::set<std::string> faced = scan.facedByAfm;
    for (const auto& [family, face] : scan.facedByFont) {
        if (faced.insert(face.fontName).second)
            scan.set.families[family].push_back(face);
    }
    return scan.set;
}
