/*
 * Builds and edits the two index files of an installed-font directory, fonts.dir and fonts.alias.
 * MakeFontsDir scans the directory, reduces what it finds to one package per FontName, gives each
 * an X name of its own and hands both finished texts to ReplaceIndexFiles. RemoveXLFDEntries works
 * on the lines already on disk and knows a font by its FontName alone. The two paths share the
 * line formats, so a change to how a line is built must be matched where lines are taken apart.
 */
#include "FontsDirFile.h"

#include "InstallHost.h"
#include "ReplaceFile.h"
#include "XlfdName.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const mode_t kFileMode = 0644;  // the X server and makepsres read them as anyone

// In place, by CompareLines' order (strcmp of the whole lines).
void SortLines(std::vector<std::string>* lines)
{
    std::sort(lines->begin(), lines->end(),
              [](const std::string& a, const std::string& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
}

// The lines follow the prefix `text`, and the last one gets a line end too. With no lines the
// prefix comes back unchanged.
std::string Joined(const std::vector<std::string>& lines, std::string text = "")
{
    size_t size = text.size();
    for (const std::string& line : lines)
        size += line.size() + 1;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Strips one line end from each line; a last line without one is taken whole. False also when
// reading breaks off midway, so that callers give up instead of writing back a shortened file.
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

bool RemoveFromFontsDir(const InstallHost* host, const std::set<std::string>& fontNames,
                        const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) {
        host->procs->fileError(host, path.c_str(), errno);
        return false;
    }
    // Only as many lines as the count line promises are entries.
    long count = lines.empty() ? 0 : atol(lines[0].c_str());
    std::vector<std::string> kept;
    for (size_t i = 1; i < lines.size() && static_cast<long>(i) <= count; ++i) {
        // "fonts/F.font/...": the package's FontName F.
        const std::string& line = lines[i];
        // For "fonts/Foo.font/Foo.pfa ..." end is 9, so the name is the 3 characters from 6 on,
        // "Foo". "fonts/" holds no dot, so once that prefix matches, end is at least 6 and end - 6
        // cannot wrap. Lines of another shape are kept.
        size_t end = line.find(".font/");
        bool removed = line.compare(0, 6, "fonts/") == 0 && end != std::string::npos &&
                       fontNames.count(line.substr(6, end - 6)) != 0;
        if (!removed)
            kept.push_back(line);
    }
    std::string text = std::to_string(kept.size()) + "\n" + Joined(kept);
    if (!Rewrite(path, text, kept.empty())) {
        host->procs->fileError(host, path.c_str(), errno);
        return false;
    }
    return true;
}

void RemoveFromFontsAlias(const InstallHost* host, const std::set<std::string>& fontNames,
                          const std::string& path)
{
    std::vector<std::string> lines;
    if (!ReadLines(path, &lines)) {
        host->procs->fileError(host, path.c_str(), errno);
        return;
    }
    // The file holds escaped names, so the FontNames are escaped in the same way before they are
    // compared.
    std::set<std::string> aliases;
    for (const std::string& fontName : fontNames)
        aliases.insert(FontsAliasName(fontName));
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // The alias is the text before the first tab, the separator FontsAliasLine writes; a line
        // without a tab is compared whole. Case counts here, unlike in NameKey.
        if (aliases.count(line.substr(0, line.find('\t'))) == 0)
            kept.push_back(line);
    }
    if (!Rewrite(path, Joined(kept), kept.empty()))
        host->procs->fileError(host, path.c_str(), errno);
}

// X compares font names without regard to case, in ISO 8859-1.
std::string NameKey(std::string name)
{
    for (char& c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Adding 0x20 turns 'A' (0x41) into 'a' (0x61) and 0xC9 into 0xE9. 0xD7, the
        // multiplication sign, is left out because 0xF7 is the division sign, not its lower case.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
            c = static_cast<char>(byte + 0x20);
    }
    return name;
}

// One package per FontName, in FontName order, so that clashes below are
// settled the same way whatever order the directory lists its entries in.
// Where a FontName has two packages, the one the fonts.dir line names wins.
// The fonts are put in order through their indexes: nothing is copied.
std::vector<const ScannedFont*> FoundPackages(const char* directory,
                                              const std::deque<ScannedFont>& found)
{
    std::vector<char> named(found.size());
    // rfind from position 0 tests only the start of the path.
    for (size_t i = 0; i < found.size(); i++)
        named[i] = found[i].path.rfind(std::string(directory) + "/fonts/" + found[i].fontName + ".font/", 0) == 0;
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    // Equal FontNames end up side by side, the package marked in `named` first and the others by
    // path, so the loop below need only keep the first of each run.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (found[a].fontName != found[b].fontName)
            return found[a].fontName < found[b].fontName;
        if (named[a] != named[b])
            return named[a] > named[b];
        return found[a].path < found[b].path;
    });
    std::vector<const ScannedFont*> packages;
    packages.reserve(found.size());
    for (size_t i : order) {
        const ScannedFont& p = found[i];
        if (!packages.empty() && packages.back()->fontName == p.fontName) {
            fprintf(stderr, "fonts.dir: %s is a second package of the font %s; it is not listed\n",
                    p.path.c_str(), p.fontName.c_str());
            continue;
        }
        // The result points into `found`, which must outlive it and stay unchanged.
        packages.push_back(&p);
    }
    return packages;
}

// The font's X name, or, when an earlier font of the directory already has
// it, the name with the font's style (then its whole FontName, then a
// number) in the add-style field.
std::string DistinctXlfd(const ScannedFont& p, std::set<std::string>* taken)
{
    const XlfdKeys& keys = p.keys;
    std::string xlfd = XlfdFromKeys(p.fontName.c_str(), keys, "");
    // The set holds folded names, so names that differ only in case clash. insert tests and claims
    // in one step: second is true only when the name was free.
    if (taken->insert(NameKey(xlfd)).second)
        return xlfd;

    size_t dash = p.fontName.find('-');
    std::string style = dash == std::string::npos ? "" : XlfdFieldText(p.fontName.substr(dash + 1));
    // Short enough that a number after it still fits the field.
    std::string whole = XlfdFieldText(p.fontName).substr(0, 200);
    std::string distinct;
    for (int attempt = 0; distinct.empty(); attempt++) {
        std::string addStyle = attempt == 0   ? style
                               : attempt == 1 ? whole
                                              : whole + std::to_string(attempt);
        // An empty add-style field would give back the name just found taken, so a FontName
        // without a dash goes on to the next attempt. The attempts run style, whole, whole2,
        // whole3 and so on until one is free.
        if (addStyle.empty())
            continue;
        std::string candidate = XlfdFromKeys(p.fontName.c_str(), keys, addStyle);
        if (taken->insert(NameKey(candidate)).second)
            distinct = candidate;
    }
    fprintf(stderr, "fonts.dir: the font %s would have the X name %s of an earlier font; "
                    "it is named %s\n",
            p.fontName.c_str(), xlfd.c_str(), distinct.c_str());
    return distinct;
}

// The files replaced in turn as ReplaceFileContents replaces one (written
// under a temporary name, synced, renamed over the old file), and their
// folder synced once for all the renames. The first that fails is reported
// and ends the run; an existing file keeps its mode.
void ReplaceIndexFiles(const InstallHost* host, const char* directory,
                       const std::vector<std::pair<std::string, const std::string*>>& files)
{
    // `files` must not be empty. The first file's path stands in for the folder in errors that
    // belong to no single file.
    std::string first = std::string(directory) + "/" + files.front().first;
    // A failure here returns before either index file is replaced.
    if (!RunFolderSyncs().SyncAll()) {
        host->procs->fileError(host, first.c_str(), errno);
        return;
    }
    int folder = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        host->procs->fileError(host, first.c_str(), errno);
        return;
    }
    RemoveLeftoverTemporaries(folder);
    bool renamed = false;
    for (const auto& [name, text] : files) {
        mode_t mode = kFileMode;
        // For a file that does not exist yet fstatat fails and kFileMode stands.
        struct stat old;
        if (fstatat(folder, name.c_str(), &old, 0) == 0)
            mode = old.st_mode & 07777;
        FileReplacement replacement(folder, name);
        if (!replacement.Create() || !WriteAll(replacement.fd(), text->data(), text->size()) ||
            !replacement.Commit(mode)) {
            // errno is saved before the sync and the close, which may change it. Files renamed
            // before the failure stay replaced, so the folder is still synced for them.
            int error = errno;
            if (renamed)
                SyncFolder(folder);
            close(folder);
            host->procs->fileError(host, (std::string(directory) + "/" + name).c_str(), error);
            return;
        }
        renamed = true;
    }
    bool synced = SyncFolder(folder);
    int error = errno;
    close(folder);
    if (!synced)
        host->procs->fileError(host, first.c_str(), error);
}

} // namespace

std::string FontsAliasName(const std::string& fontName)
{
    std::string alias;
    // The characters are escaped wherever they stand, not just at the start: a!b becomes a\!b.
    for (char c : fontName) {
        if (c == '\\' || c == '"' || c == '!')
            alias += '\\';
        alias += c;
    }
    return alias;
}

std::string FontsAliasLine(const std::string& fontName, const std::string& xlfd)
{
    return FontsAliasName(fontName) + "\t\"" + xlfd + "\"";
}

int CompareLines(const void* a, const void* b)
{
    return strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

void MakeFontsDir(const InstallHost* host, const char* directory)
{
    // `found` owns the fonts that `packages` points at, so it has to live until the loop is done.
    const std::deque<ScannedFont> found = ScanFontsWithKeys(directory, SCAN_PACKAGES | host->scanRules);
    const std::vector<const ScannedFont*> packages = FoundPackages(directory, found);
    std::vector<std::string> dirLines, aliasLines;
    dirLines.reserve(packages.size());
    aliasLines.reserve(packages.size());
    std::set<std::string> xlfds, aliases;
    for (const ScannedFont* package : packages) {
        const ScannedFont& p = *package;
        // Names are claimed in FontName order: of two fonts that clash, the earlier one keeps the
        // X name or the alias.
        std::string xlfd = DistinctXlfd(p, &xlfds);
        const std::string& name = p.fontName;
        // RemoveFromFontsDir reads the FontName back out of this shape.
        dirLines.push_back("fonts/" + name + ".font/" + name + ".pfa " + xlfd);
        if (aliases.insert(NameKey(name)).second)
            aliasLines.push_back(FontsAliasLine(name, xlfd));
        else
            fprintf(stderr, "fonts.alias: %s differs from an earlier FontName only in case; "
                            "it has no alias\n",
                    name.c_str());
    }
    // The count line is added only after the sort, since it has to stay first.
    SortLines(&dirLines);
    SortLines(&aliasLines);

    std::string dirText = Joined(dirLines, std::to_string(dirLines.size()) + "\n");
    std::string aliasText = Joined(aliasLines);
    // With no packages both files are still written, fonts.dir with a count of 0 and fonts.alias
    // empty, whereas a removal that leaves no entries deletes the file.
    ReplaceIndexFiles(host, directory, {{"fonts.dir", &dirText}, {"fonts.alias", &aliasText}});
}

void RemoveXLFDEntry(const InstallHost* host, const FontFileEntry* entry, const char* directory)
{
    RemoveXLFDEntries(host, {entry->fontName}, directory);
}

void RemoveXLFDEntries(const InstallHost* host, const std::set<std::string>& fontNames,
                       const char* directory)
{
    std::string dirPath = std::string(directory) + "/fonts.dir";
    std::string aliasPath = std::string(directory) + "/fonts.alias";
    struct stat st;
    // A file that is not there is passed over without a report. When fonts.dir cannot be edited,
    // fonts.alias is left alone too.
    if (stat(dirPath.c_str(), &st) == 0 && !RemoveFromFontsDir(host, fontNames, dirPath))
        return;
    if (stat(aliasPath.c_str(), &st) == 0)
        RemoveFromFontsAlias(host, fontNames, aliasPath);
}
