// The 35 fonts that Debian's fonts-urw-base35 installs, by name. Tests,
// benchmarks and fixtures take exactly these files: the directories they
// lie in are shared with whatever other Type 1 fonts the machine has.
#ifndef TESTS_FONTFILES_URWFONTS_H
#define TESTS_FONTFILES_URWFONTS_H

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

const char* const kUrwPfbDir = "/usr/share/fonts/X11/Type1";
const char* const kUrwAfmDir = "/usr/share/fonts/type1/urw-base35";

// Their base names (file names without .pfb / .afm, also their FontNames),
// in byte order.
inline const std::vector<std::string>& UrwFontNames()
{
    static const std::vector<std::string> names = {
        "C059-BdIta",
        "C059-Bold",
        "C059-Italic",
        "C059-Roman",
        "D050000L",
        "NimbusMonoPS-Bold",
        "NimbusMonoPS-BoldItalic",
        "NimbusMonoPS-Italic",
        "NimbusMonoPS-Regular",
        "NimbusRoman-Bold",
        "NimbusRoman-BoldItalic",
        "NimbusRoman-Italic",
        "NimbusRoman-Regular",
        "NimbusSans-Bold",
        "NimbusSans-BoldItalic",
        "NimbusSans-Italic",
        "NimbusSans-Regular",
        "NimbusSansNarrow-Bold",
        "NimbusSansNarrow-BoldOblique",
        "NimbusSansNarrow-Oblique",
        "NimbusSansNarrow-Regular",
        "P052-Bold",
        "P052-BoldItalic",
        "P052-Italic",
        "P052-Roman",
        "StandardSymbolsPS",
        "URWBookman-Demi",
        "URWBookman-DemiItalic",
        "URWBookman-Light",
        "URWBookman-LightItalic",
        "URWGothic-Book",
        "URWGothic-BookOblique",
        "URWGothic-Demi",
        "URWGothic-DemiOblique",
        "Z003-MediumItalic",
    };
    return names;
}

inline std::string UrwPfbPath(const std::string& fontName)
{
    return std::string(kUrwPfbDir) + "/" + fontName + ".pfb";
}

inline std::string UrwAfmPath(const std::string& fontName)
{
    return std::string(kUrwAfmDir) + "/" + fontName + ".afm";
}

// The advance width of each named glyph of the font's AFM file, in units of
// 1/1000 of the font size.
inline std::map<std::string, int> UrwGlyphWidths(const std::string& fontName)
{
    std::map<std::string, int> widths;
    std::ifstream afm(UrwAfmPath(fontName));
    for (std::string line; std::getline(afm, line);) {
        int width;
        char name[64];
        if (sscanf(line.c_str(), "C %*d ; WX %d ; N %63s ;", &width, name) == 2)
            widths[name] = width;
    }
    return widths;
}

#endif
