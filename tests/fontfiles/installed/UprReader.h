// What the resource library (fontpanel's PSResource) reads from the .upr
// files of one directory: the way the programs will see a PSres.upr.
#ifndef TESTS_INSTALLED_UPRREADER_H
#define TESTS_INSTALLED_UPRREADER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

struct UprContents {
    bool valid = false;  // read without a warning from the library
    // type -> (name, file) in the library's order
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> entries;
};

// The .upr files of the directory that holds `path` (PSres.upr first).
UprContents ReadUpr(const std::string& path);

// The value list of a FontFamily entry: face, FontName, face, FontName...
std::vector<std::string> SplitFamilyValue(const std::string& value);

#endif
