// The catalog program's Display PostScript check, run on $DISPLAY as the
// program runs it at start-up: prints what it found and exits 0 when
// Display PostScript is present, 1 when not.
#include <cstdio>

#include "DpsCheck.h"

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    bool present = QenDisplayPostScriptPresent(display);
    printf("%s\n", present ? "present" : "absent");
    XCloseDisplay(display);
    return present ? 0 : 1;
}
