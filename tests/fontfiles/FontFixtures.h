// Font fixtures for the tests: the URW fonts (UrwFonts.h), byte builders
// for tiny PFB and Macintosh files, and a comparison form of PFA text.
#ifndef TESTS_FONTFILES_FONTFIXTURES_H
#define TESTS_FONTFILES_FONTFIXTURES_H

#include "TestFiles.h"
#include "UrwFonts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// The FontName line of an AFM file.
inline std::string AfmFontName(const std::string& afmPath)
{
    std::istringstream lines(ReadWholeFile(afmPath));
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 9, "FontName ") == 0)
            return line.substr(9);
    return "";
}

inline std::string PfbSegment(int type, const std::string& data)
{
    std::string s = "\x80";
    s += static_cast<char>(type);
    uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        s += static_cast<char>((n >> shift) & 0xFF);
    return s + data;
}

inline std::string PfbEnd()
{
    return std::string("\x80\x03", 2);
}

// A resource of a Macintosh font file: length (type and reserved byte
// included), type, reserved byte, data. Types other than 1 and 2 have no
// reserved byte.
inline std::string MacResource(int type, const std::string& data)
{
    bool reserved = type == 1 || type == 2;
    uint32_t n = static_cast<uint32_t>(data.size() + 1 + (reserved ? 1 : 0));
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((n >> shift) & 0xFF);
    s += static_cast<char>(type);
    if (reserved)
        s += '\0';
    return s + data;
}

inline std::string MacFile(const std::vector<std::string>& resources)
{
    std::string s(256, '\0');
    for (const std::string& r : resources)
        s += r;
    return s;
}

inline std::string Bytes(size_t count, int first = 0)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += static_cast<char>((first + i) & 0xFF);
    return s;
}

// PFA text for comparison: runs of lines made only of hex digits become one
// upper-case line, so hex case and where binary lines break do not count.
inline std::string NormalisedPfa(const std::string& text)
{
    std::istringstream lines(text);
    std::string out, hex;
    auto isHex = [](const std::string& line) {
        return !line.empty() && std::all_of(line.begin(), line.end(),
                                            [](unsigned char c) { return isxdigit(c); });
    };
    for (std::string line; std::getline(lines, line);) {
        if (isHex(line)) {
            for (char& c : line)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            hex += line;
            continue;
        }
        if (!hex.empty()) {
            out += hex + "\n";
            hex.clear();
        }
        out += line + "\n";
    }
    return out + hex;
}

#endif
