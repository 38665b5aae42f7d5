/*
 * Finds the pixels painted in a raster and sends them to an X drawable, converting each colour to
 * the drawable's own pixel value. target() has to succeed first: it reads the geometry and visual
 * and prepares the masks or colormap entries that pixelOf() relies on. putBack() then gathers
 * painted runs row by row, joins equal ones into rectangles, clips them and draws them as fills or
 * images. The marks in the raster are the shared state: putBack() resets each one as it takes the
 * pixel, so a pixel is taken once per painting.
 */
#include "PixelTransfer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace dpsagent {

namespace {

// The fourth byte of a pixel that Ghostscript has not painted; it writes 0.
const unsigned char kUnpainted = 0xff;

// Gives the shift of a colour mask: 0xf800 gives 11. A zero mask gives 0; without that test the
// loop would never end.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A level in 0..maximum for an 8-bit component, rounded.
long levelOf(int component, long maximum)
{
    // Adding 127 before dividing rounds to the nearest level: 128 with a maximum of 31 gives 4095
    // / 255 = 16, and 255 gives the maximum itself.
    return (component * maximum + 127) / 255;
}

}  // namespace

DeviceRect DeviceRect::intersect(const DeviceRect& other) const
{
    DeviceRect r;
    r.x = std::max(x, other.x);
    r.y = std::max(y, other.y);
    // Rectangles that do not meet get 0 rather than a negative size: x from 0 to 10 against 20 to
    // 30 gives 10 - 20 = -10, raised to 0.
    r.width = std::max(0, std::min(x + width, other.x + other.width) - r.x);
    r.height = std::max(0, std::min(y + height, other.y + other.height) - r.y);
    return r;
}

void PixelTransfer::markAll(const Raster& raster)
{
    for (int y = 0; y < raster.height; ++y) {
        unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
        for (int x = 0; x < raster.width; ++x)
            row[size_t(x) * 4 + 3] = kUnpainted;
    }
}

bool PixelTransfer::measure()
{
    if (!_drawable)
        return false;
    DisplayLink::Trap trap(_link);
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(_link.display(), _drawable, &root, &gx, &gy, &width, &height, &border, &depth);
    if (trap.failed())
        return false;
    _width = int(width);
    _height = int(height);
    return true;
}

bool PixelTransfer::target(Drawable drawable, const ColorInfo& color)
{
    // Cleared first and set again only at the end, so a failure leaves no target and putBack()
    // draws nothing.
    _drawable = 0;
    Display* display = _link.display();
    DisplayLink::Trap trap(_link);
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, drawable, &root, &gx, &gy, &width, &height, &border, &depth);
    if (trap.failed())
        return false;
    _root = root;
    _width = int(width);
    _height = int(height);
    _depth = int(depth);
    _color = color;

    int screen = 0;
    for (int s = 0; s < ScreenCount(display); ++s)
        if (RootWindow(display, s) == root)
            screen = s;
    Visual* visual = nullptr;
    Colormap colormap = color[10] ? Colormap(color[10]) : DefaultColormap(display, screen);
    {
        // Asking for the window attributes of a pixmap is an X error, so this has a trap of its
        // own; here the error only means that the drawable is not a window.
        DisplayLink::Trap attributesTrap(_link);
        XWindowAttributes attributes;
        bool isWindow = XGetWindowAttributes(display, drawable, &attributes) && !attributesTrap.failed();
        if (isWindow) {
            visual = attributes.visual;
            if (attributes.colormap)
                colormap = attributes.colormap;
        }
    }
    if (!visual) {
        // A pixmap has no visual: the screen's for its depth.
        if (int(depth) == DefaultDepth(display, screen)) {
            visual = DefaultVisual(display, screen);
        } else {
            XVisualInfo wanted;
            wanted.screen = screen;
            wanted.depth = int(depth);
            int count = 0;
            XVisualInfo* found =
                XGetVisualInfo(display, VisualScreenMask | VisualDepthMask, &wanted, &count);
            if (found && count > 0)
                visual = found[0].visual;
            if (found)
                XFree(found);
        }
    }
    _visual = visual ? visual : DefaultVisual(display, screen);
    // One-bit drawables, and those with no visual for their depth, count as StaticGray, so the
    // masks below are read only when there is a visual.
    _class = depth > 1 && visual ? visual->c_class : StaticGray;
    _colors.clear();
    if (_class == TrueColor || _class == DirectColor) {
        // Each mask is split into a shift and a top level: a red mask of 0xf800 gives shift 11 and
        // maximum 31.
        unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int c = 0; c < 3; ++c) {
            _masks[c] = masks[c];
            _shifts[c] = lowestBit(masks[c]);
            _maxima[c] = masks[c] >> _shifts[c];
        }
    } else if (visual && depth > 1) {
        // The colormap is read once, here, for the nearest-colour search in pixelOf(); later
        // changes to it are not seen until the next target().
        int entries = visual->map_entries;
        _colors.resize(size_t(entries));
        for (int i = 0; i < entries; ++i)
            _colors[size_t(i)].pixel = unsigned(i);
        DisplayLink::Trap colorsTrap(_link);
        XQueryColors(display, colormap, _colors.data(), entries);
        if (colorsTrap.failed())
            _colors.clear();
    }
    _drawable = drawable;
    return true;
}

unsigned long PixelTransfer::pixelOf(const unsigned char* bgr) const
{
    int red = bgr[2], green = bgr[1], blue = bgr[0];
    if (_class == TrueColor || _class == DirectColor) {
        return (static_cast<unsigned long>(levelOf(red, long(_maxima[0]))) << _shifts[0]) |
               (static_cast<unsigned long>(levelOf(green, long(_maxima[1]))) << _shifts[1]) |
               (static_cast<unsigned long>(levelOf(blue, long(_maxima[2]))) << _shifts[2]);
    }
    // Dark becomes 1 and light 0, split at a weighted brightness of 128: pure green gives 255 * 59
    // / 100 = 150 and so 0, pure red gives 76 and so 1.
    if (_depth == 1)
        return (red * 30 + green * 59 + blue * 11) / 100 < 128 ? 1 : 0;
    const int32_t* c = _color.data();
    bool gray = red == green && green == blue;
    // The context's gray ramp for grays, its colour cube for colours.
    if (c[0] > 0 && (gray || c[3] <= 0)) {
        // Colours come here too when there is no cube, by their brightness. With a maximum of 3,
        // brightness 128 becomes step 2: the pixel is the base plus twice the multiplier.
        int level = (red * 30 + green * 59 + blue * 11) / 100;
        return static_cast<unsigned long>(c[2] + levelOf(level, c[0]) * c[1]);
    }
    // Each component picks a step along its own axis: with maxima 5, multipliers 36, 6 and 1, and
    // base 16, red 255, green 128 and blue 0 give 16 + 5 * 36 + 3 * 6 + 0 = 214.
    if (c[3] > 0 && c[5] > 0 && c[7] > 0)
        return static_cast<unsigned long>(c[9] + levelOf(red, c[3]) * c[4] +
                                          levelOf(green, c[5]) * c[6] + levelOf(blue, c[7]) * c[8]);
    // Without a cube or ramp: the nearest colour of the colormap.
    unsigned long best = 0;
    long bestDistance = LONG_MAX;
    // XColor components have 16 bits, so their high bytes are compared. On a tie the earlier entry
    // wins, and an empty list gives pixel 0.
    for (const XColor& color : _colors) {
        long dr = (color.red >> 8) - red, dg = (color.green >> 8) - green,
             db = (color.blue >> 8) - blue;
        long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = color.pixel;
        }
    }
    return best;
}

namespace {

// A rectangle of painted pixels: `height` rows with the same run [x0, x1).
struct Run {
    int x0, x1, y, height;
};

// The runs of painted pixels of one raster row within [left, right), each
// mark reset as it is taken.
void rowRuns(const Raster& raster, int y, int left, int right, std::vector<Run>* runs)
{
    unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
    // Two pixels at a time: their marks are bytes 3 and 7.
    const uint64_t marks = 0xff000000ff000000ull;
    int x = left;
    int start = -1;
    while (x < right) {
        // The shortcut serves only while no run is open, because inside a run the first unpainted
        // pixel has to be noticed as its end. The test on x + 1 keeps the eight-byte read within
        // the range.
        if (start < 0 && x + 1 < right) {
            uint64_t pair;
            std::memcpy(&pair, row + size_t(x) * 4, 8);
            if ((pair & marks) == marks) {
                x += 2;
                continue;
            }
        }
        unsigned char& mark = row[size_t(x) * 4 + 3];
        if (mark != kUnpainted) {
            mark = kUnpainted;
            if (start < 0)
                start = x;
        } else if (start >= 0) {
            runs->push_back({start, x, y, 1});
            start = -1;
        }
        ++x;
    }
    // A run that reaches the right edge has no unpainted pixel after it to close it.
    if (start >= 0)
        runs->push_back({start, right, y, 1});
}

}  // namespace

long PixelTransfer::putBack(const Raster& raster, const DeviceRect& area, uint32_t clientGC,
                            const DeviceRect* clip)
{
    DeviceRect scan = area.intersect(DeviceRect{0, 0, raster.width, raster.height});
    if (scan.empty())
        return 0;
    // Runs of painted pixels; a run the same as the one right above it
    // lengthens that rectangle.
    std::vector<Run> rects, row, open;
    for (int y = scan.y; y < scan.y + scan.height; ++y) {
        row.clear();
        rowRuns(raster, y, scan.x, scan.x + scan.width, &row);
        std::vector<Run> next;
        size_t o = 0;
        // Both lists are in order of x, so one pass pairs them. If the row above had [2, 5) and
        // [8, 9) and this one has only [2, 5), the first grows to height 2 and the second is
        // finished and moves to rects.
        for (const Run& run : row) {
            while (o < open.size() && open[o].x0 < run.x0)
                rects.push_back(open[o++]);
            if (o < open.size() && open[o].x0 == run.x0 && open[o].x1 == run.x1) {
                Run grown = open[o++];
                ++grown.height;
                next.push_back(grown);
            } else {
                next.push_back(run);
            }
        }
        while (o < open.size())
            rects.push_back(open[o++]);
        open.swap(next);
    }
    rects.insert(rects.end(), open.begin(), open.end());
    // Where the painted pixels may go: inside the drawable and the view clip.
    DeviceRect bounds{0, 0, _width, _height};
    if (clip)
        bounds = bounds.intersect(*clip);
    // The marks are already reset by now, so pixels painted while there is no target, or outside
    // the bounds, are dropped and not kept for a later call.
    if (!_drawable || rects.empty() || bounds.empty())
        return 0;
    DeviceRect box = scan.intersect(bounds);
    if (box.empty())
        return 0;
    Display* display = _link.display();
    GC gc = _link.gcFor(clientGC, _drawable, _root, _depth);
    // A rectangle of one colour (text, most often) goes with the others of
    // that colour in one fill; the rest as images.
    std::vector<std::pair<unsigned long, std::vector<XRectangle>>> fills;
    XImage* image = nullptr;
    long written = 0;
    for (const Run& r : rects) {
        DeviceRect part = DeviceRect{r.x0, r.y, r.x1 - r.x0, r.height}.intersect(box);
        if (part.empty())
            continue;
        written += long(part.width) * part.height;
        if (!gc)
            continue;
        const unsigned char* first = raster.pixels + size_t(part.y) * size_t(raster.rowBytes) + size_t(part.x) * 4;
        bool solid = true;
        for (int y = part.y; y < part.y + part.height && solid; ++y) {
            const unsigned char* pixel = raster.pixels + size_t(y) * size_t(raster.rowBytes) + size_t(part.x) * 4;
            for (int x = 0; x < part.width && solid; ++x, pixel += 4)
                solid = std::memcmp(pixel, first, 3) == 0;
        }
        if (solid) {
            unsigned long value = pixelOf(first);
            auto it = std::find_if(fills.begin(), fills.end(), [&](const auto& f) { return f.first == value; });
            if (it == fills.end())
                it = fills.insert(fills.end(), {value, {}});
            it->second.push_back(XRectangle{short(part.x), short(part.y), (unsigned short)(part.width),
                                            (unsigned short)(part.height)});
            continue;
        }
        // Made for the first rectangle that needs it, as large as the whole box, and reused by the
        // others, each at its own offset from the box's corner.
        if (!image) {
            image = XCreateImage(display, _visual, unsigned(_depth), ZPixmap, 0, nullptr, unsigned(box.width),
                                 unsigned(box.height), 32, 0);
            if (!image)
                return 0;
            // Xlib chose the row length (the 0 passed above), so the buffer is sized from its
            // answer. It must come from the malloc family, because XDestroyImage() frees it along
            // with the image.
            image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(box.height), 1));
            if (!image->data) {
                XDestroyImage(image);
                return 0;
            }
        }
        for (int y = part.y; y < part.y + part.height; ++y) {
            const unsigned char* pixel = raster.pixels + size_t(y) * size_t(raster.rowBytes) + size_t(part.x) * 4;
            for (int x = part.x; x < part.x + part.width; ++x, pixel += 4)
                XPutPixel(image, x - box.x, y - box.y, pixelOf(pixel));
        }
        XPutImage(display, _drawable, gc, image, part.x - box.x, part.y - box.y, part.x, part.y,
                  unsigned(part.width), unsigned(part.height));
    }
    // The rectangles do not overlap, so drawing the fills after the images does not change the
    // result.
    for (auto& fill : fills) {
        XSetForeground(display, gc, fill.first);
        XFillRectangles(display, _drawable, gc, fill.second.data(), int(fill.second.size()));
    }
    if (image)
        XDestroyImage(image);
    return gc ? written : 0;
}

}  // namespace dpsagent
