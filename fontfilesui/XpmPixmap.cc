/*
 * Fills in the colour settings, has Xpm build the pixmap and mask, and reduces its status codes to
 * 1 or 0 with a message.
 */
#include "XpmPixmap.h"

#include <cstdio>

int XpmDataToPixmap(Display* display, Drawable drawable, char** data, Pixmap* pixmap,
                    Pixmap* shapeMask, XpmAttributes* attributes)
{
    int screen = DefaultScreen(display);
    attributes->visual = DefaultVisual(display, screen);
    attributes->depth = DefaultDepth(display, screen);
    attributes->closeness = 40000;
    // The old mask is read before it is replaced. With the other bits cleared, Xpm ignores
    // whatever the caller left in the fields they stand for.
    attributes->valuemask =
        XpmVisual | XpmDepth | XpmCloseness | (attributes->valuemask & XpmReturnInfos);

    const char* failure = nullptr;
    switch (XpmCreatePixmapFromData(display, drawable, data, pixmap, shapeMask, attributes)) {
    case XpmColorFailed: failure = "XpmColorFailed"; break;
    case XpmNoMemory: failure = "XpmNoMemory"; break;
    case XpmFileInvalid: failure = "XpmFileInvalid"; break;
    case XpmOpenFailed: failure = "XpmOpenFailed"; break;
    case XpmColorError: failure = "XpmColorError"; break;
    default: break;
    }
    if (failure) {
        fprintf(stderr, "%s\n", failure);
        return 0;
    }
    return 1;
}
