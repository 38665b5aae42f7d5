// Walks a PostScript resource directory and sorts what it finds into the
// resources a .upr file lists: font outlines, AFM files and the families
// grouped from the AFM files.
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

struct ResourceSet {
    std::vector<ResourceEntry> outlines;                    // FontOutline
    std::vector<ResourceEntry> afms;                        // FontAFM
    std::map<std::string, std::vector<FamilyFace>> families; // FontFamily
    std::vector<std::string> unidentified;                  // relative paths
};

// Scans everything below `directory`, leaving out names that start with '.'
// and .upr files (the tool's own output among them).
ResourceSet ScanResourceDirectory(const std::string& directory);

#endif
