#include "UprReader.h"

#include <fstream>
#include <set>

namespace {

const std::set<std::string> kNonFileTypes = {"FontFamily",   "FontBDFSizes",      "FontAxes",
                                             "FontBlendMap", "FontBlendPositions", "mkpsresPrivate"};

// One logical line: comments cut, escapes resolved, continuation lines
// joined, trailing blanks dropped. `keepCommaEscape` keeps "\," as it is.
bool NextLine(std::istream& in, bool keepCommaEscape, std::string* out, size_t* equalsAt)
{
    for (;;) {
        out->clear();
        *equalsAt = std::string::npos;
        std::string raw;
        bool more = true;
        while (more) {
            std::string part;
            if (!std::getline(in, part))
                return false;
            more = false;
            for (size_t i = 0; i < part.size(); ++i) {
                char c = part[i];
                if (c == '\\') {
                    if (i + 1 == part.size()) {
                        more = true;
                        break;
                    }
                    if (keepCommaEscape && part[i + 1] == ',')
                        *out += '\\';
                    *out += part[++i];
                    continue;
                }
                if (c == '%')
                    break;
                if (c == '=' && *equalsAt == std::string::npos)
                    *equalsAt = out->size();
                *out += c;
            }
        }
        while (!out->empty() && (out->back() == ' ' || out->back() == '\t'))
            out->pop_back();
        if (!out->empty())
            return true;
    }
}

bool NextLine(std::istream& in, std::string* out)
{
    size_t equalsAt;
    return NextLine(in, false, out, &equalsAt);
}

} // namespace

UprContents ReadUpr(const std::string& path)
{
    UprContents upr;
    std::ifstream in(path);
    std::string line;
    if (!NextLine(in, &line) || line.compare(0, 13, "PS-Resources-") != 0)
        return upr;
    std::string version = line.substr(line.rfind('-') + 1);
    if (std::stod(version) < 1.0)
        return upr;
    for (;;) {
        if (!NextLine(in, &line))
            return upr;
        if (line == ".")
            break;
        upr.types.push_back(line);
    }
    upr.valid = true;
    upr.directory = path.substr(0, path.rfind('/') + 1);

    std::streampos mark = in.tellg();
    if (NextLine(in, &line) && line[0] == '/')
        upr.directory = line.substr(1) + "/";
    else
        in.seekg(mark);

    for (const std::string& type : upr.types) {
        mark = in.tellg();
        if (!NextLine(in, &line) || line != type) {
            in.clear();
            in.seekg(mark);
            continue;
        }
        bool fileType = kNonFileTypes.count(type) == 0;
        size_t equalsAt;
        auto& list = upr.entries[type];
        while (NextLine(in, !fileType, &line, &equalsAt) && line != ".") {
            if (equalsAt == std::string::npos)
                continue;
            std::string name = line.substr(0, equalsAt);
            std::string value = line.substr(equalsAt + 1);
            if (!value.empty() && value[0] == '=')
                value = value.substr(1);
            else if (fileType && (value.empty() || value[0] != '/'))
                value = upr.directory + value;
            list.emplace_back(name, value);
        }
    }
    return upr;
}

std::vector<std::string> SplitFamilyValue(const std::string& value)
{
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
