/*
 * Reads a resource database through the PSResource library and returns its entries by type.
 * ReadUpr lists the types, then the files of each, while a warning handler sets a global flag that
 * decides whether the result is valid. SplitFamilyValue then takes apart the FontFamily values it
 * returns.
 */
#include "UprReader.h"

#include "PSResource.h"

namespace {

bool gWarned = false;

void NoteWarning(const char*, const char*)
{
    gWarned = true;
}

} // namespace

UprContents ReadUpr(const std::string& path)
{
    UprContents upr;
    std::string directory = path.substr(0, path.rfind('/'));
    // Drops what the library remembers from earlier reads, so a database rewritten by a test is
    // read afresh.
    FreePSResourceStorage(1);
    PSResFileWarningHandler = NoteWarning;
    // Must be cleared before the first listing call, or an old warning would make this result
    // invalid.
    gWarned = false;
    char** types = nullptr;
    int typeCount = ListPSResourceTypes(directory.c_str(), nullptr, &types);
    for (int t = 0; t < typeCount; ++t) {
        char** names = nullptr;
        char** files = nullptr;
        int count = ListPSResourceFiles(directory.c_str(), nullptr, types[t], nullptr, &names, &files);
        auto& list = upr.entries[types[t]];
        for (int i = 0; i < count; ++i)
            list.emplace_back(names[i], files[i]);
        if (count > 0) {
            PSResFree(names);
            PSResFree(files);
        }
    }
    if (types)
        PSResFree(types);
    upr.valid = !gWarned;
    FreePSResourceStorage(1);
    return upr;
}

std::vector<std::string> SplitFamilyValue(const std::string& value)
{
    // Starting with one part makes an empty value yield one empty string. "A\,B,C" gives "A,B" and
    // "C"; a backslash before any other character is kept.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == ',' || value[i + 1] == '\\'))
            parts.back() += value[++i];
        else if (value[i] == ',')
            parts.emplace_back();
        else
            parts.back() += value[i];
    }
    return parts;
}
