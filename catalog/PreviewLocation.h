// Where a font item's file and its preview copy lie on the disc, in either
// disc layout.
#ifndef PREVIEWLOCATION_H
#define PREVIEWLOCATION_H

#include <cstdint>
#include <string>

// The item as the catalog names it (SetItem's lower-cased names).
struct PreviewItemNames {
    std::string dir;      // "/data/fonts"
    std::string file;     // "nr_rg___.pf_"
    std::string macDir;   // "/.data/fonts"
    std::string macFile;  // ".nr_rg___.pf_"
    uint32_t code = 0;    // the product code, 10101 for 101-01
};

struct PreviewPaths {
    std::string item;     // the item's file
    std::string preview;  // its preview copy
};

// The short name by which the tables know the item's font: the first five
// characters of its file name.
std::string PreviewShortName(const std::string& file);

// The Macintosh layout files previews by product code under
// Bitmaps/<code / 100>/.HSResource/.<Macintosh name>, old codes (above
// 95000) under the code the code table gives them; the PFB layout keeps a
// PFB beside the browser's fonts, free/pc/browser/fonts/<first letter>/
// <file name ending in 'b'>. False when the item has no preview: an old
// code the table lacks, a Macintosh layout font without a Macintosh name
// (macName null), or no file name.
bool FindPreviewPaths(bool macLayout, const std::string& mountDir, const PreviewItemNames& item,
                      const char* macName, PreviewPaths* paths);

#endif
