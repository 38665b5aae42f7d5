// Whether the X server can draw Display PostScript, asked once at start-up.
#ifndef DPSCHECK_H
#define DPSCHECK_H

#include <X11/Xlib.h>

// Switches the automatic start of a Display PostScript agent on (the one
// installed beside the program, else one on the search path), then tells
// whether the display has the extension or an agent to stand in.
bool QenDisplayPostScriptPresent(Display* display);

#endif
