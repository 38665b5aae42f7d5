// The installer's built-in bitmaps: the five command buttons, the mark
// beside the menu bar and the icon with its shape. They are kept as
// two-colour XPM pictures (pictures/make_pictures.py makes them) and turned
// into bitmap bits here: black is set, white clear; the icon's clear part
// (colour None) is outside its shape.
#ifndef INSTALLER_BITMAPS_H
#define INSTALLER_BITMAPS_H

#include <string>
#include <vector>

// A bitmap's bits as XCreateBitmapFromData takes them: rows of whole bytes,
// the leftmost pixel in the lowest bit.
struct BitmapBits {
    std::vector<unsigned char> bits;
    unsigned width = 0;
    unsigned height = 0;
};

// The picture's black pixels as bits and, when shape is given, the pixels
// that are not None. false when the data is no XPM picture of one
// character a pixel.
bool BitsOfPicture(const char* const* xpm, BitmapBits* ink, BitmapBits* shape = nullptr);

// The commands' pictures (64x64), in the order install, browse, remove,
// list, download.
extern const char* const* const kernwright_command_pictures[5];
extern const char* const* const kernwright_menubar_picture;  // 32x32
extern const char* const* const kernwright_icon_picture;     // 64x48, with its shape

#endif
