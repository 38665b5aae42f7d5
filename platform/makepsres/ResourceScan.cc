#include "ResourceScan.h"

#include <algorithm>
#include <cstring>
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

void ScanFile(const std::string& path, const std::string& relative, ResourceSet* set)
{
    std::string start = ReadStart(path, kHeaderBytes);
    std::string name;
    if (start.compare(0, 2, "%!") == 0) {
        name = FontNameInText(start);
        if (!name.empty()) {
            set->outlines.push_back({name, relative});
            return;
        }
    } else if (!PfbFirstSegment(start).empty()) {
        name = FontNameInText(PfbFirstSegment(start));
        if (!name.empty()) {
            set->outlines.push_back({name, relative});
            return;
        }
    } else if (start.compare(0, 16, "StartFontMetrics") == 0) {
        AfmHeader afm = ReadAfmHeader(start);
        if (!afm.fontName.empty()) {
            set->afms.push_back({afm.fontName, relative});
            std::string family;
            FamilyFace face = FaceOf(afm, &family);
            set->families[family].push_back(face);
            return;
        }
    }
    set->unidentified.push_back(relative);
}

bool HasSuffix(const std::string& name, const char* suffix)
{
    size_t n = strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

void ScanDirectory(const std::string& directory, const std::string& relative, ResourceSet* set)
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
            ScanDirectory(path, rel, set);
        else if (HasSuffix(name, ".upr"))
            continue;
        else if (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 &&
                                         S_ISREG(st.st_mode)))
            ScanFile(path, rel, set);
    }
}

} // namespace

ResourceSet ScanResourceDirectory(const std::string& directory)
{
    ResourceSet set;
    ScanDirectory(directory, "", &set);
    return set;
}
