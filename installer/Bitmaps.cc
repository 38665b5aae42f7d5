/*
 * Turns the XPM pictures built into the program into packed one-bit bitmaps. BitsOfPicture checks
 * the header, sorts each colour into black, white or clear, then goes through the rows and sets
 * bits in one or two bitmaps.
 */
#include "Bitmaps.h"

#include "kernwright_browse.xpm"
#include "kernwright_download.xpm"
#include "kernwright_icon.xpm"
#include "kernwright_install.xpm"
#include "kernwright_list.xpm"
#include "kernwright_menubar.xpm"
#include "kernwright_remove.xpm"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

const char* const* const kernwright_command_pictures[5] = {
    kernwright_install, kernwright_browse, kernwright_remove, kernwright_list,
    kernwright_download,
};
const char* const* const kernwright_menubar_picture = kernwright_menubar;
const char* const* const kernwright_icon_picture = kernwright_icon;

namespace {

enum class Pixel { White, Black, Clear };

// A colour line: its code, then pairs of key and value; only the colour
// ("c") value counts.
Pixel pixelOf(const char* line)
{
    // Skips the code character, which may be a space or look like a key. ". c #000000" leaves the
    // pair "c" and "#000000".
    std::istringstream fields(line + 1);
    std::string key, value;
    while (fields >> key >> value) {
        if (key != "c")
            continue;
        for (char& c : value)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (value == "none")
            return Pixel::Clear;
        if (value == "#000000" || value == "black")
            return Pixel::Black;
        // Any other colour counts as white, even a dark one.
        return Pixel::White;
    }
    return Pixel::White;
}

void startBits(BitmapBits* bits, unsigned width, unsigned height)
{
    bits->width = width;
    bits->height = height;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
    bits->bits.assign(static_cast<size_t>((width + 7) / 8) * height, 0);
}

void setBit(BitmapBits* bits, unsigned x, unsigned y)
{
    // With a width of 16, pixel (10, 1) is bit 2 of byte 1 * 2 + 1 = 3.
    bits->bits[y * ((bits->width + 7) / 8) + x / 8] |= static_cast<unsigned char>(1u << (x % 8));
}

} // namespace

// A bad row is found only while the bits are being set, so after false the outputs may be partly
// filled and must not be used.
bool BitsOfPicture(const char* const* xpm, BitmapBits* ink, BitmapBits* shape)
{
    unsigned width = 0, height = 0, colours = 0, perPixel = 0;
    if (!xpm || !xpm[0] ||
        sscanf(xpm[0], "%u %u %u %u", &width, &height, &colours, &perPixel) != 4 ||
        perPixel != 1 || width == 0 || height == 0 || width > 4096 || height > 4096 ||
        colours == 0 || colours > 256)
        return false;
    Pixel pixels[256];
    // Entries of pixels without a colour line stay unset; this table keeps them from being read.
    bool known[256] = {};
    for (unsigned i = 0; i < colours; i++) {
        const char* line = xpm[1 + i];
        if (!line || !line[0])
            return false;
        unsigned char code = static_cast<unsigned char>(line[0]);
        pixels[code] = pixelOf(line);
        known[code] = true;
    }
    startBits(ink, width, height);
    if (shape)
        startBits(shape, width, height);
    for (unsigned y = 0; y < height; y++) {
        // The rows follow the header and the colour lines: with 2 colours, row 0 is xpm[3].
        const char* row = xpm[1 + colours + y];
        if (!row || strlen(row) != width)
            return false;
        for (unsigned x = 0; x < width; x++) {
            unsigned char code = static_cast<unsigned char>(row[x]);
            if (!known[code])
                return false;
            // Black sets both bitmaps, white only the shape, and clear neither.
            if (pixels[code] == Pixel::Black)
                setBit(ink, x, y);
            if (shape && pixels[code] != Pixel::Clear)
                setBit(shape, x, y);
        }
    }
    return true;
}
