// A small reader of .upr files for the tests: enough of the resource
// library's reading rules to check what makepsres wrote.
#ifndef TESTS_INSTALLED_UPRREADER_H
#define TESTS_INSTALLED_UPRREADER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

struct UprContents {
    bool valid = false;              // header and type list were well formed
    std::vector<std::string> types;  // in the listed order
    std::string directory;           // with a '/' appended
    // type -> (name, value) in file order; file values have the directory in front
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> entries;
};

UprContents ReadUpr(const std::string& path);

// The value list of a FontFamily entry: face, FontName, face, FontName...
std::vector<std::string> SplitFamilyValue(const std::string& value);

#endif
