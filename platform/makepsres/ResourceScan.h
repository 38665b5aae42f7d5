// Walks a PostScript resource directory and sorts what it finds into the
// resources a .upr file lists: font outlines, AFM files, the families of
// every font (from its AFM file, else from the font's own FontInfo) and the
// design axes of multiple-master fonts.
#ifndef MAKEPSRES_RESOURCESCAN_H
#define MAKEPSRES_RESOURCESCAN_H

#include <map>
#include <string>
#include <vector>

struct ResourceEntry {
    std::string name;  // the resource name: a FontName for outlines and AFM files
    std::string file;  // path relative to the scanned directory
};

struct FamilyFace {
    std::string face;      // "Bold Italic", "Regular", ...
    std::string fontName;
};

// A multiple-master font's blend data, as the font database reads the
// values: "/Weight /Width", "[[100 0][900 1]] [[300 0][700 1]]" and
// "[0 0] [1 0] [0 1] [1 1]".
struct BlendValues {
    std::string fontName;
    std::string axes;      // FontAxes
    std::string map;       // FontBlendMap
    std::string positions; // FontBlendPositions
};

struct ResourceSet {
    std::vector<ResourceEntry> outlines;                    // FontOutline
    std::vector<ResourceEntry> afms;                        // FontAFM
    std::map<std::string, std::vector<FamilyFace>> families; // FontFamily
    std::vector<BlendValues> blends;                        // FontAxes, FontBlendMap, FontBlendPositions
    std::vector<std::string> unidentified;                  // relative paths
    // What was left out because no .upr entry can carry it (a line end or
    // another control byte in a name), each said as one line of text.
    std::vector<std::string> leftOut;
};

// Whether a .upr entry can carry the text: no control byte (a line end
// above all, which would end the entry and start lines of its own).
bool UprCanCarry(const std::string& text);

// The text with its control bytes written as C escapes ("\n", "\001"), to
// name it on one line of a warning.
std::string Printable(const std::string& text);

// Scans everything below `directory`, leaving out names that start with '.'
// and .upr files (the tool's own output among them).
ResourceSet ScanResourceDirectory(const std::string& directory);

#endif
