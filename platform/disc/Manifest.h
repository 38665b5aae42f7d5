// The manifest from which mkdisc makes a sample disc: the catalog tree, the
// fonts behind its items and the items sold only as sets.
//
// One statement a line; blank lines and lines starting with '#' are skipped:
//   setofsets CODE NAME           a set of sets
//   set CODE NAME                 a set of items
//   package CODE NAME             a package
//   font CODE STEM FONT NAME      a font item (type 50): STEM its disc name
//                                 (5 to 8 of a-z 0-9 _; the first five name
//                                 the font), FONT the source font file name
//                                 without ".pfb"/".afm"
//   archive CODE TYPE STEM NAME   an archive item (TYPE 51, 54 or 55: software,
//                                 clip art): STEM its disc name as for fonts
//   entry CODE KIND DOSPATH [SOURCE]
//                                 the next entry of archive CODE: KIND dir (no
//                                 SOURCE), stored or squeezed; SOURCE is
//                                 file:PATH (beside the manifest), afm:FONT,
//                                 eps:PATH (a DOS EPS picture of the
//                                 PostScript file PATH) or pattern:N (N bytes
//                                 of a fixed binary pattern)
//   members CODE CODE...          members of the node CODE, in order; may
//                                 be repeated to continue the list
//   discontinued CODE...          codes that lists name but no node has
//   onlyset ITEM SET              ITEM is sold only as part of SET
//                                 (SET 0: not sold on its own at all)
//   free FONT...                  fonts the disc gives away: FONT.pfb and
//                                 FONT.afm (source names as for font items)
//                                 as plain files in free/unix_sun/freefnts,
//                                 where the installer looks for them
//   license FILE ENDS COUNTRY     a licence agreement licenses/FILE below the
//                                 disc root, a sample text naming COUNTRY;
//                                 ENDS: its line ends, lf, cr or crlf (the
//                                 Macintosh layout always writes cr)
// NAME is the rest of the line.
#ifndef PLATFORM_DISC_MANIFEST_H
#define PLATFORM_DISC_MANIFEST_H

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One entry of an archive item, as the manifest gives it.
struct ArchiveEntrySpec {
    std::string kind;     // "dir", "stored" or "squeezed"
    std::string dosPath;  // e.g. "\\CLIPART\\STAR.EPS"
    std::string source;   // with file: and eps: paths made absolute
};

struct DiscNode {
    uint32_t code = 0;
    int kind = 0;        // 1 set of items, 2 item, 3 set of sets, 4 package
    int type = 0;        // product type; 50 for a font
    int accessible = 1;
    std::string name;
    std::string dir;     // as the catalog stores it, e.g. "/DATA/FONTS"
    std::string file;    // as the catalog stores it, e.g. "NR_RG___.PF_"
    std::vector<uint32_t> members;
    std::string stem;    // font items: lower-case disc name without suffix
    std::string font;    // font items: source font name
    std::vector<ArchiveEntrySpec> entries;  // archive items, in order
};

struct DiscLicense {
    std::string file;     // e.g. "usa.txt"
    std::string lineEnd;  // "\n", "\r" or "\r\n"
    std::string country;  // named in the text
};

struct Manifest {
    std::vector<DiscNode> nodes;
    std::vector<DiscLicense> licenses;
    std::vector<std::pair<uint32_t, uint32_t>> onlySets;  // item, set
    std::set<uint32_t> discontinued;
    std::vector<std::string> freeFonts;  // source font names
};

// Reads and checks a manifest; false with a message naming the line.
bool ReadManifest(const std::string& path, Manifest* out, std::string* error);

#endif
