#ifndef DPSAGENT_PIXELTRANSFER_H
#define DPSAGENT_PIXELTRANSFER_H

// Moves pixels between a client's drawable and a context's raster: loads the
// drawable's pixels before PostScript paints, and afterwards puts back only
// the pixels that changed, through the context's GC. So painting keeps the
// Display PostScript model: what is painted changes, nothing else (white
// included), in windows and pixmaps alike.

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
    ~PixelTransfer();
    PixelTransfer(const PixelTransfer&) = delete;
    PixelTransfer& operator=(const PixelTransfer&) = delete;

    enum class Load { Loaded, Nothing, Failed };
    // Loads the drawable's pixels into the raster, at the same coordinates.
    // Nothing: there is nothing to draw into (an unmapped window, no pixel
    // on the screen). Failed: the drawable is not usable; *error says why.
    Load load(Drawable drawable, const Raster& raster, const ColorInfo& color, XErrorRecord* error);

    // Puts back what changed in the raster since the load (or the last put
    // back), inside `clip` when there is one, through the client's GC.
    // Returns the number of pixels written.
    long putBack(const Raster& raster, uint32_t clientGC, const DeviceRect* clip);

    void forget();
    bool loaded() const { return _image != nullptr; }

  private:
    bool visibleRect(Drawable window, int width, int height, DeviceRect* rect);
    void toRaster(const Raster& raster);
    unsigned long pixelOf(const unsigned char* bgr) const;

    DisplayLink& _link;
    Drawable _drawable = 0;
    Window _root = 0;
    int _depth = 0;
    XImage* _image = nullptr;
    DeviceRect _rect;                 // the loaded part, in drawable coordinates
    std::vector<unsigned char> _snapshot;  // the raster as loaded, 4 bytes a pixel
    // How pixels read as colours and back.
    int _class = TrueColor;
    unsigned long _masks[3] = {0, 0, 0};
    int _shifts[3] = {0, 0, 0};
    unsigned long _maxima[3] = {0, 0, 0};
    std::vector<XColor> _colors;      // the colormap, for visuals without masks
    ColorInfo _color{};
    bool _fast = false;               // 32-bit BGRx pixels, as the raster holds them
};

}  // namespace dpsagent

#endif
