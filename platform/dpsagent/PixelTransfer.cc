#include "PixelTransfer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dpsagent {

namespace {

// The fourth byte of a pixel that Ghostscript has not painted; it writes 0.
const unsigned char kUnpainted = 0xff;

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
    return (component * maximum + 127) / 255;
}

}  // namespace

DeviceRect DeviceRect::intersect(const DeviceRect& other) const
{
    DeviceRect r;
    r.x = std::max(x, other.x);
    r.y = std::max(y, other.y);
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

bool PixelTransfer::target(Drawable drawable, const ColorInfo& color, XErrorRecord* error)
{
    _drawable = 0;
    Display* display = _link.display();
    DisplayLink::Trap trap(_link);
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, drawable, &root, &gx, &gy, &width, &height, &border, &depth);
    if (trap.failed()) {
        *error = trap.error();
        return false;
    }
    _root = root;
    _depth = int(depth);
    _color = color;

    int screen = 0;
    for (int s = 0; s < ScreenCount(display); ++s)
        if (RootWindow(display, s) == root)
            screen = s;
    Visual* visual = nullptr;
    Colormap colormap = color[10] ? Colormap(color[10]) : DefaultColormap(display, screen);
    {
        DisplayLink::Trap attributesTrap(_link);
        XWindowAttributes attributes;
        _isWindow = XGetWindowAttributes(display, drawable, &attributes) && !attributesTrap.failed();
        if (_isWindow) {
            visual = attributes.visual;
            if (attributes.colormap)
                colormap = attributes.colormap;
        }
    }
    if (!_isWindow && depth > 1) {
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
    _class = visual ? visual->c_class : StaticGray;
    _colors.clear();
    if (visual && (_class == TrueColor || _class == DirectColor)) {
        unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int c = 0; c < 3; ++c) {
            _masks[c] = masks[c];
            _shifts[c] = lowestBit(masks[c]);
            _maxima[c] = masks[c] >> _shifts[c];
        }
    } else if (visual) {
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

bool PixelTransfer::visibleRect(const DeviceRect& wanted, DeviceRect* visible)
{
    // GetImage wants the part of a window that would be on the screen
    // without overlapping windows: inside the root and every ancestor.
    Display* display = _link.display();
    DisplayLink::Trap trap(_link);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, _drawable, &attributes) || attributes.map_state != IsViewable)
        return false;
    DeviceRect rect = wanted;
    Window current = _drawable;
    for (int depth = 0; depth < 64 && !rect.empty(); ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == 0)
            break;
        int px = 0, py = 0;
        Window child = 0;
        // The parent's inside, in the window's own coordinates.
        if (!XTranslateCoordinates(display, parent, _drawable, 0, 0, &px, &py, &child))
            return false;
        Window r = 0;
        int gx = 0, gy = 0;
        unsigned int gw = 0, gh = 0, border = 0, gd = 0;
        if (!XGetGeometry(display, parent, &r, &gx, &gy, &gw, &gh, &border, &gd))
            return false;
        rect = rect.intersect(DeviceRect{px, py, int(gw), int(gh)});
        current = parent;
    }
    *visible = rect;
    return !trap.failed() && !rect.empty();
}

XImage* PixelTransfer::readBox(DeviceRect* box, XErrorRecord* error)
{
    Display* display = _link.display();
    {
        DisplayLink::Trap trap(_link);
        XImage* image = XGetImage(display, _drawable, box->x, box->y, unsigned(box->width),
                                  unsigned(box->height), AllPlanes, ZPixmap);
        bool failed = trap.failed();
        if (image && !failed)
            return image;
        if (image)
            XDestroyImage(image);
        if (!failed)
            return nullptr;
        if (trap.error().code != BadMatch || !_isWindow) {
            *error = trap.error();
            return nullptr;
        }
    }
    // Part of the window is off the screen or outside a parent, or it is
    // not mapped: only what shows can be painted.
    if (!visibleRect(*box, box))
        return nullptr;
    DisplayLink::Trap trap(_link);
    XImage* image = XGetImage(display, _drawable, box->x, box->y, unsigned(box->width),
                              unsigned(box->height), AllPlanes, ZPixmap);
    if (trap.failed()) {
        if (image)
            XDestroyImage(image);
        return nullptr;
    }
    return image;
}

unsigned long PixelTransfer::pixelOf(const unsigned char* bgr) const
{
    int red = bgr[2], green = bgr[1], blue = bgr[0];
    if (_class == TrueColor || _class == DirectColor) {
        return (static_cast<unsigned long>(levelOf(red, long(_maxima[0]))) << _shifts[0]) |
               (static_cast<unsigned long>(levelOf(green, long(_maxima[1]))) << _shifts[1]) |
               (static_cast<unsigned long>(levelOf(blue, long(_maxima[2]))) << _shifts[2]);
    }
    const int32_t* c = _color.data();
    bool gray = red == green && green == blue;
    // The context's gray ramp for grays, its colour cube for colours.
    if (c[0] > 0 && (gray || c[3] <= 0)) {
        int level = (red * 30 + green * 59 + blue * 11) / 100;
        return static_cast<unsigned long>(c[2] + levelOf(level, c[0]) * c[1]);
    }
    if (c[3] > 0 && c[5] > 0 && c[7] > 0)
        return static_cast<unsigned long>(c[9] + levelOf(red, c[3]) * c[4] +
                                          levelOf(green, c[5]) * c[6] + levelOf(blue, c[7]) * c[8]);
    if (_depth == 1)
        return (red * 30 + green * 59 + blue * 11) / 100 < 128 ? 1 : 0;
    // Without a cube or ramp: the nearest colour of the colormap.
    unsigned long best = 0;
    long bestDistance = LONG_MAX;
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

// The box around the painted pixels within `area` of the raster; false
// when none is.
bool paintedBox(const Raster& raster, const DeviceRect& area, int* left, int* top, int* right,
                int* bottom)
{
    *left = INT_MAX;
    *top = INT_MAX;
    *right = -1;
    *bottom = -1;
    DeviceRect scan = area.intersect(DeviceRect{0, 0, raster.width, raster.height});
    // Two pixels at a time: their marks are bytes 3 and 7.
    const uint64_t marks = 0xff000000ff000000ull;
    for (int y = scan.y; y < scan.y + scan.height; ++y) {
        const unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
        int x = scan.x;
        int end = scan.x + scan.width;
        for (; x < end; x += 2) {
            if (x + 1 < end) {
                uint64_t pair;
                std::memcpy(&pair, row + size_t(x) * 4, 8);
                if ((pair & marks) == marks)
                    continue;
            }
            for (int i = x; i < std::min(x + 2, end); ++i)
                if (row[size_t(i) * 4 + 3] != kUnpainted) {
                    *left = std::min(*left, i);
                    *right = std::max(*right, i);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                }
        }
    }
    return *right >= 0;
}

}  // namespace

long PixelTransfer::putBack(const Raster& raster, const DeviceRect& area, uint32_t clientGC,
                            const DeviceRect* clip, XErrorRecord* error)
{
    int left, top, right, bottom;
    if (!paintedBox(raster, area, &left, &top, &right, &bottom))
        return 0;
    DeviceRect painted{left, top, right - left + 1, bottom - top + 1};
    // Where the painted pixels may go: inside the drawable as it is now, and
    // inside the view clip.
    DeviceRect box;
    if (_drawable) {
        DisplayLink::Trap trap(_link);
        Window root = 0;
        int gx = 0, gy = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(_link.display(), _drawable, &root, &gx, &gy, &width, &height, &border, &depth);
        if (trap.failed())
            *error = trap.error();
        else
            box = painted.intersect(DeviceRect{0, 0, int(width), int(height)});
        if (clip)
            box = box.intersect(*clip);
    }
    XImage* image = box.empty() ? nullptr : readBox(&box, error);
    long written = 0;
    for (int y = top; y <= bottom; ++y) {
        unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
        bool rowInside = image && y >= box.y && y < box.y + box.height;
        for (int x = left; x <= right; ++x) {
            unsigned char* pixel = row + size_t(x) * 4;
            if (pixel[3] == kUnpainted)
                continue;
            pixel[3] = kUnpainted;
            if (rowInside && x >= box.x && x < box.x + box.width) {
                XPutPixel(image, x - box.x, y - box.y, pixelOf(pixel));
                ++written;
            }
        }
    }
    if (!image)
        return 0;
    GC gc = _link.gcFor(clientGC, _drawable, _root, _depth);
    if (gc)
        XPutImage(_link.display(), _drawable, gc, image, 0, 0, box.x, box.y, unsigned(box.width),
                  unsigned(box.height));
    XDestroyImage(image);
    return written;
}

}  // namespace dpsagent
