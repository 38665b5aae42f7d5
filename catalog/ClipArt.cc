/*
 * Looks a product name up in the picture table and, when it is there, fills the shared image
 * dialog with the set's picture and a text naming its folder. The dialog is posted first, because
 * the title, border and picture are then set on what post returned or put up. An unknown name
 * leaves the dialog untouched.
 */
#include "ClipArt.h"

#include <Xm/Xm.h>

#include <cstring>
#include <string>

#include "ImageDialogManager.h"
#include "QenApp.h"
#include "XpmPixmap.h"

namespace {

void ignoreReply(void*) {}

} // namespace

const ClipArtPicture* FindClipArt(const char* name)
{
    // The match is exact, case included. The result points into the static table, so callers must
    // not free it.
    for (int i = 0; i < clipArtPictureCount; i++)
        if (strcmp(clipArtPictures[i].name, name) == 0)
            return &clipArtPictures[i];
    return nullptr;
}

void ShowClipArt(const char* name)
{
    const ClipArtPicture* picture = FindClipArt(name);
    if (!picture)
        return;
    Widget dialog = theImageDialogManager->post("", nullptr, ignoreReply);
    theImageDialogManager->title("Quenmark");
    XtVaSetValues(dialog, XmNborderWidth, 10, nullptr);

    Display* display = XtDisplay(dialog);
    Pixmap pixmap = 0;
    Pixmap mask = 0;
    XpmAttributes attributes;
    // Zeroed so that the fields valuemask does not name hold no stray values.
    memset(&attributes, 0, sizeof attributes);
    attributes.valuemask = XpmReturnInfos;  // the catalog program's request
    if (XpmDataToPixmap(display, DefaultRootWindow(display), const_cast<char**>(picture->xpm),
                        &pixmap, &mask, &attributes)) {
        theImageDialogManager->image(pixmap);
        XpmFreeAttributes(&attributes);
    }

    std::string folder = picture->folder;
    std::string text = "\nThe pictures of this set are EPS files in the\n"
                       "folder " + folder + " of the CD-ROM; the notes\n"
                       "on using them are in its file readme.txt, and\n"
                       "an index of all pictures in " + folder + "/index.txt.";
    // Set whether or not the picture could be made; "clipart/birds" yields
    // "clipart/birds/index.txt".
    theImageDialogManager->message(text.c_str());
}
