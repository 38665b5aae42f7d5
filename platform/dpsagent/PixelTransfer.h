#ifndef DPSAGENT_PIXELTRANSFER_H
#define DPSAGENT_PIXELTRANSFER_H

// Moves what PostScript paints from a context's raster into the client's
// drawable. Every pixel of the raster carries a mark in its unused fourth
// byte, which Ghostscript clears whenever it paints the pixel; so after a
// batch the painted pixels are known, whatever their colour (white
// included). Only those are written, as rectangles of painted runs put
// through the agent's copy of the client's GC: nothing is read back, so
// nothing the client draws meanwhile is undone, and a batch that paints
// nothing costs no X request.

#include "DisplayLink.h"
#include "Interpreter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <vector>

namespace dpsagent {

// gray max, gray mult, gray base, red max, red mult, green max, green mult,
// blue max, blue mult, colour base, colormap, actual: a context's colour cube
// and gray ramp, as the client gave them.
using ColorInfo = std::array<int32_t, 12>;

struct DeviceRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    DeviceRect intersect(const DeviceRect& other) const;
};

class PixelTransfer {
  public:
    explicit PixelTransfer(DisplayLink& link) : _link(link) {}

    // Marks every pixel of the raster as not painted.
    static void markAll(const Raster& raster);

    // Takes `drawable` as the target of what is painted from now on: its
    // size, depth and visual. False when it is no drawable (any more).
    bool target(Drawable drawable, const ColorInfo& color);
    void untarget() { _drawable = 0; }
    Drawable drawable() const { return _drawable; }
    // The size of the target when it was taken, or last measured.
    int width() const { return _width; }
    int height() const { return _height; }
    // Measures the target again: a window may have grown or shrunk since it
    // was taken, and what is painted is clipped to its size. False when it
    // is no drawable any more.
    bool measure();

    // Writes the pixels painted since the last call (all within `painted`)
    // into the target, inside `clip` when there is one, through the client's
    // GC, and marks them again. Returns the number of pixels written.
    long putBack(const Raster& raster, const DeviceRect& painted, uint32_t clientGC,
                 const DeviceRect* clip);

  private:
    unsigned long pixelOf(const unsigned char* bgr) const;

    DisplayLink& _link;
    Drawable _drawable = 0;
    Window _root = 0;
    int _width = 0, _height = 0;
    int _depth = 0;
    Visual* _visual = nullptr;
    // How colours become pixels.
    int _class = TrueColor;
    unsigned long _masks[3] = {0, 0, 0};
    int _shifts[3] = {0, 0, 0};
    unsigned long _maxima[3] = {0, 0, 0};
    std::vector<XColor> _colors;  // the colormap, for visuals without masks
    ColorInfo _color{};
};

}  // namespace dpsagent

#endif
