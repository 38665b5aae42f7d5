// Small helpers for the resource-database tests: a temporary tree of .upr
// files, and the library's answers copied into plain containers.
#ifndef TESTS_FONTPANEL_RESOURCEFILES_H
#define TESTS_FONTPANEL_RESOURCEFILES_H

#include "PSResource.h"
#include "ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class TempTree {
public:
    const std::string& root() const { return dir_.path(); }
    std::string path(const std::string& relative) const { return dir_ / relative; }

    // Writes a file below the root, making its directories.
    std::string write(const std::string& relative, const std::string& text) const
    {
        std::string p = path(relative);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
        return p;
    }

    std::string mkdir(const std::string& relative) const
    {
        std::string p = path(relative);
        std::filesystem::create_directories(p);
        return p;
    }

private:
    harness::ScratchDirectory dir_{"psres-test"};
};

using Entries = std::vector<std::pair<std::string, std::string>>;

inline Entries ListEntries(const char* override, const char* defaultPath, const char* type,
                           const char* name = nullptr)
{
    char** names = nullptr;
    char** files = nullptr;
    int n = ListPSResourceFiles(override, defaultPath, type, name, &names, &files);
    Entries out;
    for (int i = 0; i < n; i++)
        out.emplace_back(names[i], files[i]);
    if (n > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    return out;
}

inline std::vector<std::string> EntryNames(const Entries& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.first);
    return out;
}

// A .upr file listing one entry per name under FontOutline, the file named
// after the entry.
inline std::string OutlineFile(const std::vector<std::string>& names, bool exclusive = false)
{
    std::string text = exclusive ? "PS-Resources-Exclusive-1.0\n" : "PS-Resources-1.0\n";
    text += "FontOutline\n.\nFontOutline\n";
    for (const auto& n : names)
        text += n + "=" + n + ".pfa\n";
    return text + ".\n";
}

#endif
