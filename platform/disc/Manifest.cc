/*
 * Reads a line-based manifest into a Manifest and checks it on the way. ReadManifest puts each
 * line into a string stream, whose first word picks the branch; the branches take their words from
 * the same stream, so a name must be read after the words before it. Nodes are indexed by code as
 * they appear. Member lists are kept aside until the whole file is read, since they may name nodes
 * that come later. Results are added to out, which is not cleared and may be partly filled after a
 * failure.
 */
#include "Manifest.h"

#include "ArchiveManifest.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

bool parseCode(const std::string& text, uint32_t* code)
{
    // Ten digits at most keep stoull from overflowing; the check below then refuses values such as
    // 4294967296, one above the 32-bit limit. Leading zeros are accepted, so "00123" is 123.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long long value = std::stoull(text);
    if (value > UINT32_MAX)
        return false;
    *code = static_cast<uint32_t>(value);
    return true;
}

bool validStem(const std::string& stem)
{
    // Eight characters at most, so that with .PF_ added the name keeps to the DOS 8.3 form.
    // Capitals are refused here; upper() makes the catalog's spelling.
    return stem.size() >= 5 && stem.size() <= 8 &&
           std::all_of(stem.begin(), stem.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

// A plain file name: no path, no hidden file.
bool validFileName(const std::string& name)
{
    return !name.empty() && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                      c == '.';
           });
}

// A font's source name: a file name without its suffix, no path.
bool validFontName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string restOfLine(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    // Reading words with >> leaves the blank before the rest in the stream, so it is cut here.
    // Blanks at the end stay.
    size_t start = rest.find_first_not_of(" \t");
    return start == std::string::npos ? "" : rest.substr(start);
}

} // namespace

bool ReadManifest(const std::string& path, Manifest* out, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = path + ": cannot open";
        return false;
    }
    // Holds positions in out->nodes, not pointers, because push_back may move the nodes.
    std::map<uint32_t, size_t> byCode;
    std::vector<std::pair<uint32_t, uint32_t>> memberLines;  // owner, member, in order
    std::vector<int> memberLineNumbers;
    std::string line;
    std::string why;
    int number = 0;
    // number is captured by reference, so the message names the line that is current at the time
    // of the call. The false result lets a check report and return in one statement.
    auto fail = [&](const std::string& why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };

    while (std::getline(file, line)) {
        ++number;
        // A manifest with CRLF line ends leaves the '\r' on the line, where it would become part
        // of a name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::string word;
        // No word means a blank line. A '#' starts a comment only at the first word; later in the
        // line it is plain text.
        if (!(in >> word) || word[0] == '#')
            continue;

        if (word == "setofsets" || word == "set" || word == "package" || word == "font" ||
            word == "archive") {
            DiscNode node;
            std::string code;
            in >> code;
            if (!parseCode(code, &node.code))
                return fail("bad product code \"" + code + "\"");
            node.kind = word == "set" ? 1 : word == "setofsets" ? 3 : word == "package" ? 4 : 2;
            // This must run before the stem check, as it fills node.stem, and before restOfLine,
            // as it takes TYPE and STEM off the stream.
            if (word == "archive" && !ReadArchiveItem(in, &node, &why))
                return fail(why);
            if (word == "archive" && !validStem(node.stem))
                return fail("bad disc name \"" + node.stem + "\"");
            if (word == "font") {
                in >> node.stem >> node.font;
                if (!validStem(node.stem))
                    return fail("bad disc name \"" + node.stem + "\"");
                if (node.font.empty())
                    return fail("font without a source font");
                node.type = 50;
                node.dir = "/DATA/FONTS";
                // "nr_rg___" gives "NR_RG___.PF_", which DiscWriter turns back to lower case for
                // the file on the disc.
                node.file = upper(node.stem) + ".PF_";
            }
            node.name = restOfLine(in);
            if (node.name.empty())
                return fail("node without a name");
            // Done before push_back, so size() is the position the node is about to take. emplace
            // leaves an existing entry alone and reports false for a code given twice.
            if (!byCode.emplace(node.code, out->nodes.size()).second)
                return fail("product code " + code + " given twice");
            out->nodes.push_back(node);
        } else if (word == "members") {
            std::string owner, member;
            uint32_t ownerCode, memberCode;
            in >> owner;
            if (!parseCode(owner, &ownerCode))
                return fail("bad product code \"" + owner + "\"");
            while (in >> member) {
                if (!parseCode(member, &memberCode))
                    return fail("bad product code \"" + member + "\"");
                memberLines.emplace_back(ownerCode, memberCode);
                memberLineNumbers.push_back(number);
            }
        } else if (word == "entry") {
            std::string code;
            uint32_t value = 0;
            in >> code;
            // A malformed code and an unknown one both become end(). Unlike members, entries are
            // added at once, so they must follow their archive statement.
            auto owner = parseCode(code, &value) ? byCode.find(value) : byCode.end();
            if (owner == byCode.end() || !IsArchiveType(out->nodes[owner->second].type))
                return fail("entry of unknown archive \"" + code + "\"");
            if (!ReadArchiveEntry(in, path, &out->nodes[owner->second], &why))
                return fail(why);
        } else if (word == "discontinued") {
            std::string code;
            uint32_t value;
            while (in >> code) {
                if (!parseCode(code, &value))
                    return fail("bad product code \"" + code + "\"");
                out->discontinued.insert(value);
            }
        } else if (word == "onlyset") {
            std::string item, set;
            uint32_t itemCode, setCode;
            in >> item >> set;
            if (!parseCode(item, &itemCode) || !parseCode(set, &setCode))
                return fail("onlyset needs an item code and a set code");
            // The only-sets file has room for five digits of each.
            if (itemCode > 99999 || setCode > 99999)
                return fail("onlyset codes have five digits at most");
            out->onlySets.emplace_back(itemCode, setCode);
        } else if (word == "free") {
            std::string font;
            while (in >> font) {
                if (!validFontName(font))
                    return fail("bad free font name \"" + font + "\"");
                out->freeFonts.push_back(font);
            }
        } else if (word == "license") {
            DiscLicense license;
            std::string ends;
            in >> license.file >> ends;
            if (!validFileName(license.file))
                return fail("bad licence file name \"" + license.file + "\"");
            if (ends != "lf" && ends != "cr" && ends != "crlf")
                return fail("line ends must be lf, cr or crlf");
            license.lineEnd = ends == "lf" ? "\n" : ends == "cr" ? "\r" : "\r\n";
            license.country = restOfLine(in);
            if (license.country.empty())
                return fail("licence without a country");
            for (const DiscLicense& other : out->licenses)
                if (other.file == license.file)
                    return fail("licence " + license.file + " given twice");
            out->licenses.push_back(license);
        } else {
            return fail("unknown statement \"" + word + "\"");
        }
    }

    for (size_t i = 0; i < memberLines.size(); ++i) {
        // Sets the line number back to that of the members statement, so that fail names it.
        number = memberLineNumbers[i];
        auto owner = byCode.find(memberLines[i].first);
        if (owner == byCode.end())
            return fail("members of unknown node " + std::to_string(memberLines[i].first));
        DiscNode& node = out->nodes[owner->second];
        if (node.kind == 2)
            return fail("an item has no members");
        uint32_t member = memberLines[i].second;
        // A member without a node passes if its code is declared discontinued, be it before or
        // after the list.
        if (!byCode.count(member) && !out->discontinued.count(member))
            return fail("member " + std::to_string(member) + " is neither a node nor discontinued");
        node.members.push_back(member);
    }
    number = 0;
    for (uint32_t code : out->discontinued)
        if (byCode.count(code))
            return fail("discontinued code " + std::to_string(code) + " has a node");
    return true;
}
