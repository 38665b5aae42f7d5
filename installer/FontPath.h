// The X server's font path as the install run changes it: directories of
// installed fonts are added, and the server rereads the fonts.dir files of
// those already on it. Elements that are not local directories (the
// server's built-in fonts, catalogues, font servers) are always kept.
#ifndef INSTALLER_FONTPATH_H
#define INSTALLER_FONTPATH_H

#include <X11/Xlib.h>

#include <string>

// The elements of the server's font path that can be set again: every
// element that is not a local directory, and every directory holding a
// fonts.dir. malloc'ed copies; free with freeNewFontPath.
char** determineValidFontPath(Display* display, int* count);
void freeNewFontPath(char** paths, int count);

// True when the font path holds the directory (compared after resolving
// links, runs of '/' and a trailing '/'; attributes such as ":unscaled"
// set aside).
bool FontPathHolds(Display* display, const char* directory);

// What came of setting the font path again.
enum class FontPathChange {
    Set,      // the server took the new path
    Kept,     // it refused it and holds the path it had before
    Dropped   // it refused it and the reread directory is no longer on its path
};

// Sets the usable elements, followed by `added` when not null. The
// elements naming `reread` are first left out for a moment: the server then
// reads their fonts.dir anew even when it changed within the second that
// the server's own test can tell apart. When the server refuses the new
// path, the old one is asked for again; the reason for the refusal is
// handed back, and the result says where the path stands.
FontPathChange ResetFontPath(Display* display, const char* added, const char* reread,
                             std::string* reason);

// A directory the font path may take: absolute and holding a fonts.dir.
bool IsFontPathDirectory(const char* directory);

#endif
