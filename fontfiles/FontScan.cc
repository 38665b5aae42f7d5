#include "FontScan.h"

#include "FileUtils.h"
#include "FontNames.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

namespace {

// The catalog program skips every dot-file; the installer only "." and
// "..", so that it sees ".HSResource" directories.
bool skippedName(const char* name, int mask)
{
    if (mask & SCAN_DOT_FILES)
        return strncmp(name, "..", 2) == 0 || strcmp(name, ".") == 0;
    return name[0] == '.';
}

bool endsWith(const char* path, const char* suffix)
{
    return PathHasExtension(path, suffix);
}

std::string joined(const char* directory, const char* name)
{
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + name;
}

template <typename ScanEntry>
FontFileEntry* scanDirectory(const char* directory, FontFileEntry* list, int mask, bool* opened,
                             ScanEntry scanEntry)
{
    DIR* dir = opendir(directory);
    *opened = dir != nullptr;
    if (!dir)
        return list;
    while (struct dirent* entry = readdir(dir)) {
        if (skippedName(entry->d_name, mask))
            continue;
        list = scanEntry(joined(directory, entry->d_name).c_str(), list);
    }
    closedir(dir);
    return list;
}

FontFileEntry* addWhenNamed(const char* path, const char* fontName, FontFileEntry* list, int kind)
{
    return fontName ? AddFontListEntry(path, fontName, list, kind) : list;
}

} // namespace

FontFileEntry* AddFontListEntry(const char* path, const char* fontName, FontFileEntry* list,
                                int kind)
{
    auto* entry = static_cast<FontFileEntry*>(malloc(sizeof(FontFileEntry)));
    if (!entry)
        return list;
    entry->next = nullptr;
    entry->path = strdup(path);
    entry->fontName = strdup(fontName);
    entry->kind = kind;
    if (!list)
        return entry;
    FontFileEntry* last = list;
    while (last->next)
        last = last->next;
    last->next = entry;
    return list;
}

void FreeFontFileList(FontFileEntry* list)
{
    while (list) {
        FontFileEntry* next = list->next;
        free(list->path);
        free(list->fontName);
        free(list);
        list = next;
    }
}

FontFileEntry* ScanPfaFile(const char* path, FontFileEntry* list)
{
    if (!IsFile(path))
        return list;
    return addWhenNamed(path, FindFontNameInPfa(path), list, FONTFILE_ASCII);
}

FontFileEntry* ScanPfbFile(const char* path, FontFileEntry* list)
{
    return addWhenNamed(path, FindFontNameInPfb(path), list, FONTFILE_PFB);
}

FontFileEntry* ScanMacFontFile(const char* path, FontFileEntry* list)
{
    return addWhenNamed(path, FindFontNameInMac(path), list, FONTFILE_MAC);
}

FontFileEntry* ScanFontPackage(const char* path, FontFileEntry* list)
{
    if (!IsDirectory(path))
        return list;
    std::string package = path;
    while (package.size() > 1 && package.back() == '/')
        package.pop_back();
    size_t slash = package.rfind('/');
    std::string name = package.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return list;
    name.erase(dot);
    std::string candidate = package + "/" + name + ".pfa";
    if (!FileExists(candidate.c_str()))
        candidate = package + "/" + name;
    if (!IsFile(candidate.c_str()))
        return list;
    return addWhenNamed(candidate.c_str(), FindFontNameInPfa(candidate.c_str()), list,
                        FONTFILE_ASCII);
}

FontFileEntry* ScanFontPath(const char* path, FontFileEntry* list, int mask)
{
    if (endsWith(path, ".pfb") || endsWith(path, ".PFB"))
        return mask & SCAN_BINARY ? ScanPfbFile(path, list) : list;
    if (endsWith(path, ".pfa") || endsWith(path, ".PFA"))
        return mask & SCAN_ASCII ? ScanPfaFile(path, list) : list;
    if (endsWith(path, ".font"))
        return mask & SCAN_PACKAGES ? ScanFontPackage(path, list) : list;
    if (endsWith(path, "/fonts") && (mask & SCAN_PACKAGES))
        return ProcessFontsDirectory(path, list, mask);
    if (endsWith(path, "/.HSResource") && (mask & SCAN_BINARY) && (mask & SCAN_MAC_FONTS))
        return ProcessMacFontsDirectory(path, list);
    return list;
}

FontFileEntry* GetFontNamesFromFiles(const char* directory, FontFileEntry* oldList, int mask)
{
    FreeFontFileList(oldList);
    bool opened;
    FontFileEntry* list = scanDirectory(directory, nullptr, mask, &opened,
                                        [mask](const char* path, FontFileEntry* l) {
                                            return ScanFontPath(path, l, mask);
                                        });
    return opened ? list : nullptr;
}

FontFileEntry* ProcessFontsDirectory(const char* directory, FontFileEntry* list, int mask)
{
    bool opened;
    return scanDirectory(directory, list, mask, &opened,
                         [mask](const char* path, FontFileEntry* l) {
                             return ScanFontPath(path, l, mask);
                         });
}

FontFileEntry* ProcessMacFontsDirectory(const char* directory, FontFileEntry* list)
{
    bool opened;
    return scanDirectory(directory, list, SCAN_DOT_FILES, &opened, ScanMacFontFile);
}

FontFileEntry* GetFontNamesFromFilesAppend(const SelectAllProgress* progress,
                                           const char* directory, FontFileEntry* list, int mask)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return nullptr;
    while (struct dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, "..", 2) == 0 || strcmp(entry->d_name, ".") == 0)
            continue;
        std::string path = std::string(directory) + entry->d_name;
        const char* p = path.c_str();
        if (progress && progress->showProgress &&
            (endsWith(p, ".pfb") || endsWith(p, ".pfa") || endsWith(p, ".font"))) {
            std::string text = "Processing " + path;
            progress->showProgress(progress->client, text.c_str());
        }
        list = ScanFontPath(p, list, mask);
        if (progress && progress->interrupted && progress->interrupted(progress->client))
            break;
    }
    closedir(dir);
    return list;
}
