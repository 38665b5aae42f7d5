#include "FontScan.h"

#include "FileUtils.h"
#include "FontNames.h"
#include "XlfdName.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <deque>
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

// The list being built, its last link at hand: appending a record costs the
// same however long the list has grown. A scan that collects keys gathers
// its fonts, each with the keys of its X name, in a deque instead.
class ListTail {
public:
    explicit ListTail(FontFileEntry* list, std::deque<ScannedFont>* fonts = nullptr)
        : head_(list), end_(&head_), keys_(fonts)
    {
        while (*end_)
            end_ = &(*end_)->next;
    }
    ListTail(const ListTail&) = delete;
    ListTail& operator=(const ListTail&) = delete;

    // A record with copies of both strings goes at the end.
    void append(const char* path, const char* fontName, int kind)
    {
        if (keys_) {
            keys_->push_back({path, fontName, std::move(pendingKeys_)});
            return;
        }
        auto* entry = static_cast<FontFileEntry*>(malloc(sizeof(FontFileEntry)));
        if (!entry)
            return;
        entry->next = nullptr;
        entry->path = strdup(path);
        entry->fontName = strdup(fontName);
        entry->kind = kind;
        *end_ = entry;
        end_ = &entry->next;
    }

    void appendWhenNamed(const char* path, const char* fontName, int kind)
    {
        bool keysRead = keysRead_;
        keysRead_ = false;
        if (!fontName)
            return;
        // Fonts whose reader cannot take the keys in its own pass have them
        // read here.
        if (keys_ && !keysRead)
            pendingKeys_ = ReadXlfdKeys(path);
        append(path, fontName, kind);
    }

    // The FontName of a PFA file, and the keys when the list collects them,
    // in one pass over the file.
    const char* readPfa(const char* path, bool* missing = nullptr)
    {
        if (!keys_)
            return FindFontNameInPfaFeeding(path, nullptr, missing);
        XlfdKeyReader reader;
        const char* name = FindFontNameInPfaFeeding(
            path, [&reader](const char* bytes, size_t count) { return reader.feed(bytes, count); },
            missing);
        pendingKeys_ = reader.keys();
        keysRead_ = true;
        return name;
    }

    FontFileEntry* head() const { return head_; }

private:
    FontFileEntry* head_;
    FontFileEntry** end_;
    std::deque<ScannedFont>* keys_;
    XlfdKeys pendingKeys_;
    bool keysRead_ = false;
};

void scanPfa(const char* path, ListTail& list)
{
    list.appendWhenNamed(path, list.readPfa(path), FONTFILE_ASCII);
}

void scanPfb(const char* path, ListTail& list)
{
    list.appendWhenNamed(path, FindFontNameInPfb(path), FONTFILE_PFB);
}

void scanMac(const char* path, ListTail& list)
{
    list.appendWhenNamed(path, FindFontNameInMac(path), FONTFILE_MAC);
}

// The package must be a directory and its candidate a regular file: a file
// cannot be opened through a path that is neither, so opening the candidate
// tells what a look at each would.
void scanPackage(const char* path, ListTail& list)
{
    std::string package = path;
    while (package.size() > 1 && package.back() == '/')
        package.pop_back();
    size_t slash = package.rfind('/');
    std::string name = package.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return;
    name.erase(dot);
    // X.pfa, else, when there is no such file, X.
    std::string candidate = package + "/" + name + ".pfa";
    bool missing = false;
    const char* fontName = list.readPfa(candidate.c_str(), &missing);
    if (missing) {
        candidate = package + "/" + name;
        fontName = list.readPfa(candidate.c_str());
    }
    list.appendWhenNamed(candidate.c_str(), fontName, FONTFILE_ASCII);
}

template <typename ScanEntry>
bool scanDirectory(const char* directory, int mask, ScanEntry scanEntry)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir)) {
        if (!skippedName(entry->d_name, mask))
            scanEntry(joined(directory, entry->d_name).c_str());
    }
    closedir(dir);
    return true;
}

void scanPath(const char* path, ListTail& list, int mask);

bool scanFontsDirectory(const char* directory, ListTail& list, int mask)
{
    return scanDirectory(directory, mask,
                         [&list, mask](const char* path) { scanPath(path, list, mask); });
}

void scanPath(const char* path, ListTail& list, int mask)
{
    if (endsWith(path, ".pfb") || endsWith(path, ".PFB")) {
        if (mask & SCAN_BINARY)
            scanPfb(path, list);
    } else if (endsWith(path, ".pfa") || endsWith(path, ".PFA")) {
        if (mask & SCAN_ASCII)
            scanPfa(path, list);
    } else if (endsWith(path, ".font")) {
        if (mask & SCAN_PACKAGES)
            scanPackage(path, list);
    } else if (endsWith(path, "/fonts") && (mask & SCAN_PACKAGES)) {
        scanFontsDirectory(path, list, mask);
    } else if (endsWith(path, "/.HSResource") && (mask & SCAN_BINARY) && (mask & SCAN_MAC_FONTS)) {
        scanDirectory(path, SCAN_DOT_FILES, [&list](const char* font) { scanMac(font, list); });
    }
}

} // namespace

FontFileEntry* AddFontListEntry(const char* path, const char* fontName, FontFileEntry* list,
                                int kind)
{
    ListTail tail(list);
    tail.append(path, fontName, kind);
    return tail.head();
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

// Each public scan finds the list's end once, then appends as it goes.
FontFileEntry* ScanPfaFile(const char* path, FontFileEntry* list)
{
    ListTail tail(list);
    scanPfa(path, tail);
    return tail.head();
}

FontFileEntry* ScanPfbFile(const char* path, FontFileEntry* list)
{
    ListTail tail(list);
    scanPfb(path, tail);
    return tail.head();
}

FontFileEntry* ScanMacFontFile(const char* path, FontFileEntry* list)
{
    ListTail tail(list);
    scanMac(path, tail);
    return tail.head();
}

FontFileEntry* ScanFontPackage(const char* path, FontFileEntry* list)
{
    ListTail tail(list);
    scanPackage(path, tail);
    return tail.head();
}

FontFileEntry* ScanFontPath(const char* path, FontFileEntry* list, int mask)
{
    ListTail tail(list);
    scanPath(path, tail, mask);
    return tail.head();
}

FontFileEntry* GetFontNamesFromFiles(const char* directory, FontFileEntry* oldList, int mask)
{
    FreeFontFileList(oldList);
    ListTail list(nullptr);
    if (!scanFontsDirectory(directory, list, mask)) {
        FreeFontFileList(list.head());
        return nullptr;
    }
    return list.head();
}

std::deque<ScannedFont> ScanFontsWithKeys(const char* directory, int mask)
{
    std::deque<ScannedFont> fonts;
    ListTail list(nullptr, &fonts);
    scanFontsDirectory(directory, list, mask);
    return fonts;
}

FontFileEntry* ProcessFontsDirectory(const char* directory, FontFileEntry* list, int mask)
{
    ListTail tail(list);
    scanFontsDirectory(directory, tail, mask);
    return tail.head();
}

FontFileEntry* ProcessMacFontsDirectory(const char* directory, FontFileEntry* list)
{
    ListTail tail(list);
    scanDirectory(directory, SCAN_DOT_FILES, [&tail](const char* font) { scanMac(font, tail); });
    return tail.head();
}

FontFileEntry* GetFontNamesFromFilesAppend(const SelectAllProgress* progress,
                                           const char* directory, FontFileEntry* list, int mask)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return nullptr;
    ListTail tail(list);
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
        scanPath(p, tail, mask);
        if (progress && progress->interrupted && progress->interrupted(progress->client))
            break;
    }
    closedir(dir);
    return tail.head();
}
