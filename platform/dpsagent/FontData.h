#ifndef DPSAGENT_FONTDATA_H
#define DPSAGENT_FONTDATA_H

// A font shared between contexts travels as data, never as the program that
// made it: the program a context downloaded into shared memory is read here
// by a reader that understands the operators a Type 1 font file uses and
// runs nothing (no interpreter, no file, no other context's dictionaries);
// each font it defined with definefont becomes a tree of numbers, names,
// strings, arrays and dictionaries. Another context defines the font from
// PostScript written here from that tree: literals and nothing else, the
// font's own procedures (OtherSubrs, $Blend, NDV and the like) left out, as
// Ghostscript draws Type 1 and multiple master fonts without them.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dpsagent {

struct SharedFontData {
    std::vector<std::string> names;  // the keys it was defined under
    std::string data;                // the font, encoded
};

struct FontsToShare {
    std::vector<SharedFontData> fonts;
    std::string refused;  // why none can be shared, when one passed a bound
};

// The most a download's fonts may hold as data: twice its program and a
// megabyte (as much as the reader may take to read it), 32 MB at most. A font
// whose parts the program refers to many times is written whole each time:
// the bound keeps what one download makes, and the frames that carry it,
// proportional to its program.
const size_t kMaxFontData = 32u << 20;
size_t fontDataBound(size_t programBytes);

// The fonts to share from a download: of the names the interpreter saw
// defined (each with the FontName of its font), those the program defined as
// Type 1 fonts the reader can read, grouped by font, one datum per font. None
// when their data would pass the bound, and why.
FontsToShare fontsToShare(const std::string& program,
                          const std::vector<std::pair<std::string, std::string>>& defined);

// The value of a hexadecimal digit (either case), -1 for another character:
// for PostScript's hex strings and the hex words of the prologue's requests.
int hexDigit(unsigned char c);

// Whether encoded data reads as a font.
bool fontDataValid(const std::string& data);

// PostScript that leaves the key (a name) and the font's dictionary on the
// operand stack, for definefont; empty when the data does not read as a font.
std::string fontDataProgram(const std::string& key, const std::string& data);

}  // namespace dpsagent

#endif
