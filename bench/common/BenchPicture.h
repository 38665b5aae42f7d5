// What a drawing benchmark reads back to know that both sides drew: a
// window's pixels as the X server holds them, and the check that every round
// drew for a font what that side drew for it the first time, which differs
// from what it drew for the other font. Header only: for benchmarks that
// link Xlib.
#ifndef BENCH_COMMON_BENCHPICTURE_H
#define BENCH_COMMON_BENCHPICTURE_H

#include "BenchKit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Picture {
    std::vector<unsigned long> pixels;
    int ink = 0;  // pixels other than the most common one (the background)

    bool operator==(const Picture& other) const { return pixels == other.pixels; }
};

// The window's pixels; none while it is not on the screen.
inline Picture Grab(Display* dpy, Window window)
{
    Picture picture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable)
        return picture;
    XImage* image = XGetImage(dpy, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return picture;
    std::map<unsigned long, int> counts;
    picture.pixels.reserve(size_t(attributes.width) * size_t(attributes.height));
    for (int y = 0; y < attributes.height; y++)
        for (int x = 0; x < attributes.width; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(pixel);
            counts[pixel]++;
        }
    XDestroyImage(image);
    int background = 0;
    for (const auto& entry : counts)
        background = std::max(background, entry.second);
    picture.ink = int(picture.pixels.size()) - background;
    return picture;
}

// Where a window lies on its screen, in the root's coordinates.
inline XRectangle PlaceOf(Display* dpy, Window window)
{
    XRectangle place = {0, 0, 0, 0};
    XWindowAttributes attributes;
    Window child;
    int x = 0, y = 0;
    if (XGetWindowAttributes(dpy, window, &attributes) &&
        XTranslateCoordinates(dpy, window, attributes.root, 0, 0, &x, &y, &child))
        place = {short(x), short(y), static_cast<unsigned short>(attributes.width),
                 static_cast<unsigned short>(attributes.height)};
    return place;
}

inline bool Overlap(const XRectangle& a, const XRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// A viewable top-level window of that size on the root, other than `not`.
inline Window TopLevelOfSize(Display* dpy, Window root, int width, int height, Window except = None)
{
    Window rootReturn, parent, *children = nullptr, found = None;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &rootReturn, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes attributes;
        if (children[i] != except && XGetWindowAttributes(dpy, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width == width &&
            attributes.height == height)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// What one side drew for each of two fonts, checked round after round; a
// drawing that is missing, changed or the other font's ends the benchmark.
class SameDrawing {
  public:
    SameDrawing(std::string benchmark, std::string side, const char* const fonts[2], int minInk)
        : _benchmark(std::move(benchmark)), _side(std::move(side)), _fonts{fonts[0], fonts[1]},
          _minInk(minInk)
    {
    }
    void check(int font, const Picture& picture)
    {
        const std::string what = _benchmark + ": " + _side + " drew " + _fonts[font];
        if (picture.ink < _minInk)
            Fail(what + " in " + std::to_string(picture.ink) + " pixels");
        if (_first[font].pixels.empty())
            _first[font] = picture;
        else if (!(picture == _first[font]))
            Fail(what + " otherwise than the first time");
        if (picture == _first[1 - font])
            Fail(what + " as " + _fonts[1 - font]);
    }
    int ink(int font) const { return _first[font].ink; }

  private:
    std::string _benchmark, _side;
    std::string _fonts[2];
    int _minInk;
    Picture _first[2];
};

} // namespace bench

#endif
