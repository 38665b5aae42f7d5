// The programs' Display PostScript check, run on $DISPLAY as a program runs
// it at start-up: prints what it found and exits 0 when Display PostScript
// is present, 1 when not. With the argument "draw" it then fills a square
// through a context on a pixmap and prints "drew" when exactly the square's
// pixels turned black (exit 3 when not).
#include <cstdio>
#include <cstring>

#include "XDPSShare.h"

namespace {

const int side = 60, square = 20;

bool drawsASquare(Display *display)
{
    Window root = DefaultRootWindow(display);
    Pixmap pixmap = XCreatePixmap(display, root, side, side, unsigned(DefaultDepth(display, 0)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, WhitePixel(display, 0));
    XFillRectangle(display, pixmap, gc, 0, 0, side, side);
    DPSContext ctx = XDPSCreateSimpleContext(display, pixmap, gc, 0, side, DPSDefaultTextBackstop,
                                             DPSDefaultErrorProc, nullptr);
    long black = -1;
    if (ctx) {
        DPSPrintf(ctx, "0 setgray 10 10 %d %d rectfill\n", square, square);
        DPSWaitContext(ctx);
        XImage *image = XGetImage(display, pixmap, 0, 0, side, side, AllPlanes, ZPixmap);
        if (image) {
            black = 0;
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++)
                    black += XGetPixel(image, x, y) == BlackPixel(display, 0);
            XDestroyImage(image);
        }
        DPSDestroyContext(ctx);
    }
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    return black == square * square;
}

} // namespace

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    bool present = XDPSAvailableToProgram(display);
    printf("%s\n", present ? "present" : "absent");
    int status = present ? 0 : 1;
    if (present && argc > 1 && strcmp(argv[1], "draw") == 0) {
        bool drew = drawsASquare(display);
        printf("%s\n", drew ? "drew" : "did not draw");
        status = drew ? 0 : 3;
    }
    fflush(stdout);
    XCloseDisplay(display);
    return status;
}
