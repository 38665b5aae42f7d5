// The clip-art sets whose picture Preview shows, and the showing.
#ifndef CLIPART_H
#define CLIPART_H

struct ClipArtPicture {
    const char* name;    // the product's name in the catalog
    const char* folder;  // where its pictures and notes lie on the disc, "clipart/..."
    const char* const* xpm;
};

extern const ClipArtPicture clipArtPictures[];
extern const int clipArtPictureCount;

const ClipArtPicture* FindClipArt(const char* name);
// Shows the set's picture and where its documentation lies in the image
// dialog; nothing for a name the table lacks.
void ShowClipArt(const char* name);

#endif
