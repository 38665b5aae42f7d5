#include "FontsDirFile.h"

#include "InstallHost.h"
#include "ReplaceFile.h"
#include "XlfdName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const mode_t kFileMode = 0644;  // the X server and makepsres read them as anyone

void SortLines(std::vector<std::string>* lines)
{
    std::vector<const char*> order;
    for (const std::string& line : *lines)
        order.push_back(line.c_str());
    if (order.size() > 1)
        qsort(order.data(), order.size(), sizeof(const char*), CompareLines);
    std::vector<std::string> sorted(order.begin(), order.end());
    lines->swap(sorted);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines)
{
    FILE* in = fopen(path.c_str(), "r");
    if (!in)
        return false;
    char* line = nullptr;
    size_t size = 0;
    ssize_t length;
    while ((length = getline(&line, &size, in)) >= 0) {
        if (length > 0 && line[length - 1] == '\n')
            --length;
        lines->emplace_back(line, static_cast<size_t>(length));
    }
    free(line);
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

// Writes the kept lines back, or removes the file when none is left.
bool Rewrite(const std::string& path, const std::string& contents, bool empty)
{
    if (empty)
        return unlink(path.c_str()) == 0;
    return ReplaceFileContents(path, contents, kFileMode) != 0;
}

bool RemoveFromFontsDir(const InstallHost* host, const std::string& fontName,
                        const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) {
        host->procs->fileError(host, path.c_str(), errno);
        return false;
    }
    // Only as many lines as the count line promises are entries.
    long count = lines.empty() ? 0 : atol(lines[0].c_str());
    std::string prefix = "fonts/" + fontName + ".font/";
    std::vector<std::string> kept;
    for (size_t i = 1; i < lines.size() && static_cast<long>(i) <= count; ++i) {
        if (lines[i].compare(0, prefix.size(), prefix) != 0)
            kept.push_back(lines[i]);
    }
    std::string text = std::to_string(kept.size()) + "\n" + Joined(kept);
    if (!Rewrite(path, text, kept.empty())) {
        host->procs->fileError(host, path.c_str(), errno);
        return false;
    }
    return true;
}

void RemoveFromFontsAlias(const InstallHost* host, const std::string& fontName,
                          const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) {
        host->procs->fileError(host, path.c_str(), errno);
        return;
    }
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.substr(0, line.find('\t')) != fontName)
            kept.push_back(line);
    }
    if (!Rewrite(path, Joined(kept), kept.empty()))
        host->procs->fileError(host, path.c_str(), errno);
}

} // namespace

int CompareLines(const void* a, const void* b)
{
    return strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

void MakeFontsDir(const InstallHost* host, const char* directory)
{
    std::string dirPath = std::string(directory) + "/fonts.dir";
    std::string aliasPath = std::string(directory) + "/fonts.alias";

    FontFileEntry* list =
        GetFontNamesFromFiles(directory, nullptr, SCAN_PACKAGES | host->scanRules);
    std::vector<std::string> dirLines, aliasLines;
    for (FontFileEntry* e = list; e; e = e->next) {
        char* xlfd = MakeXLFD(e->fontName, e->path);
        std::string name = e->fontName;
        dirLines.push_back("fonts/" + name + ".font/" + name + ".pfa " + xlfd);
        aliasLines.push_back(name + "\t\"" + xlfd + "\"");
        free(xlfd);
    }
    FreeFontFileList(list);
    SortLines(&dirLines);
    SortLines(&aliasLines);

    std::string dirText = std::to_string(dirLines.size()) + "\n" + Joined(dirLines);
    if (!ReplaceFileContents(dirPath, dirText, kFileMode)) {
        host->procs->fileError(host, dirPath.c_str(), errno);
        return;
    }
    if (!ReplaceFileContents(aliasPath, Joined(aliasLines), kFileMode))
        host->procs->fileError(host, aliasPath.c_str(), errno);
}

void RemoveXLFDEntry(const InstallHost* host, const FontFileEntry* entry, const char* directory)
{
    std::string dirPath = std::string(directory) + "/fonts.dir";
    std::string aliasPath = std::string(directory) + "/fonts.alias";
    struct stat st;
    if (stat(dirPath.c_str(), &st) == 0 && !RemoveFromFontsDir(host, entry->fontName, dirPath))
        return;
    if (stat(aliasPath.c_str(), &st) == 0)
        RemoveFromFontsAlias(host, entry->fontName, aliasPath);
}
