// Turns a built-in XPM picture into a pixmap and its shape mask.
#ifndef FONTFILESUI_XPMPIXMAP_H
#define FONTFILESUI_XPMPIXMAP_H

#include <X11/Xlib.h>
#include <X11/xpm.h>

// Uses the visual and depth of the display's default screen and a colour
// closeness of 40000. XpmReturnInfos in the caller's attributes->valuemask
// is kept (the catalog program asks for the infos, the installer does not);
// every other bit the caller set is replaced.
// 1 when a pixmap was made; 0, with the Xpm code's name on standard error,
// when it failed or colours were only approximated.
int XpmDataToPixmap(Display* display, Drawable drawable, char** data, Pixmap* pixmap,
                    Pixmap* shapeMask, XpmAttributes* attributes);

#endif
