#include "PixelTransfer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dpsagent {

namespace {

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
    r.width = std::min(x + width, other.x + other.width) - r.x;
    r.height = std::min(y + height, other.y + other.height) - r.y;
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    return r;
}

PixelTransfer::~PixelTransfer()
{
    forget();
}

void PixelTransfer::forget()
{
    if (_image)
        XDestroyImage(_image);
    _image = nullptr;
    _snapshot.clear();
}

bool PixelTransfer::visibleRect(Drawable window, int width, int height, DeviceRect* rect)
{
    // GetImage wants the part of the window that would be on the screen
    // without overlapping windows: inside the root and every ancestor.
    Display* display = _link.display();
    DeviceRect visible{0, 0, width, height};
    Window current = window;
    for (int depth = 0; depth < 64; ++depth) {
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
        if (!XTranslateCoordinates(display, parent, window, 0, 0, &px, &py, &child))
            return false;
        Window r = 0;
        int gx = 0, gy = 0;
        unsigned int gw = 0, gh = 0, border = 0, gd = 0;
        if (!XGetGeometry(display, parent, &r, &gx, &gy, &gw, &gh, &border, &gd))
            return false;
        visible = visible.intersect(DeviceRect{px, py, int(gw), int(gh)});
        current = parent;
    }
    *rect = visible;
    return !visible.empty();
}

PixelTransfer::Load PixelTransfer::load(Drawable drawable, const Raster& raster,
                                        const ColorInfo& color, XErrorRecord* error)
{
    forget();
    Display* display = _link.display();
    DisplayLink::Trap trap(_link);
    Window root = 0;
    int gx = 0, gy = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, drawable, &root, &gx, &gy, &width, &height, &border, &depth);
    if (trap.failed()) {
        *error = trap.error();
        return Load::Failed;
    }
    _drawable = drawable;
    _root = root;
    _depth = int(depth);
    _color = color;

    int screen = 0;
    for (int s = 0; s < ScreenCount(display); ++s)
        if (RootWindow(display, s) == root)
            screen = s;
    Visual* visual = nullptr;
    Colormap colormap = color[10] ? Colormap(color[10]) : DefaultColormap(display, screen);
    bool isWindow = false;
    {
        DisplayLink::Trap attributesTrap(_link);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, drawable, &attributes) && !attributesTrap.failed()) {
            isWindow = true;
            if (attributes.map_state != IsViewable)
                return Load::Nothing;
            visual = attributes.visual;
            if (attributes.colormap)
                colormap = attributes.colormap;
        }
    }
    if (!isWindow && depth > 1) {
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

    DeviceRect rect{0, 0, std::min(int(width), raster.width), std::min(int(height), raster.height)};
    if (rect.empty())
        return Load::Nothing;
    {
        DisplayLink::Trap imageTrap(_link);
        _image = XGetImage(display, drawable, rect.x, rect.y, unsigned(rect.width),
                           unsigned(rect.height), AllPlanes, ZPixmap);
        if (imageTrap.failed()) {
            if (_image)
                XDestroyImage(_image);
            _image = nullptr;
        }
    }
    if (!_image && isWindow) {
        // Part of the window is off the screen or outside a parent.
        if (!visibleRect(drawable, rect.width, rect.height, &rect))
            return Load::Nothing;
        DisplayLink::Trap imageTrap(_link);
        _image = XGetImage(display, drawable, rect.x, rect.y, unsigned(rect.width),
                           unsigned(rect.height), AllPlanes, ZPixmap);
        if (imageTrap.failed()) {
            if (_image)
                XDestroyImage(_image);
            _image = nullptr;
        }
    }
    if (!_image)
        return Load::Nothing;
    _rect = rect;

    _class = visual ? visual->c_class : StaticGray;
    _fast = false;
    _colors.clear();
    if (visual && (_class == TrueColor || _class == DirectColor)) {
        unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
        for (int c = 0; c < 3; ++c) {
            _masks[c] = masks[c];
            _shifts[c] = lowestBit(masks[c]);
            _maxima[c] = masks[c] >> _shifts[c];
        }
        _fast = _image->bits_per_pixel == 32 && _image->byte_order == LSBFirst &&
                masks[0] == 0xff0000 && masks[1] == 0xff00 && masks[2] == 0xff;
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
    toRaster(raster);
    return Load::Loaded;
}

void PixelTransfer::toRaster(const Raster& raster)
{
    _snapshot.assign(size_t(_rect.width) * size_t(_rect.height) * 4, 0);
    for (int iy = 0; iy < _rect.height; ++iy) {
        unsigned char* row = raster.pixels + size_t(_rect.y + iy) * size_t(raster.rowBytes) +
                             size_t(_rect.x) * 4;
        if (_fast) {
            std::memcpy(row, _image->data + size_t(iy) * size_t(_image->bytes_per_line),
                        size_t(_rect.width) * 4);
        } else {
            for (int ix = 0; ix < _rect.width; ++ix) {
                unsigned long pixel = XGetPixel(_image, ix, iy);
                unsigned char* out = row + size_t(ix) * 4;
                int rgb[3] = {255, 255, 255};
                if (_class == TrueColor || _class == DirectColor) {
                    for (int c = 0; c < 3; ++c)
                        rgb[c] = _maxima[c] ? int(((pixel & _masks[c]) >> _shifts[c]) * 255 /
                                                  _maxima[c])
                                            : 0;
                } else if (pixel < _colors.size()) {
                    rgb[0] = _colors[pixel].red >> 8;
                    rgb[1] = _colors[pixel].green >> 8;
                    rgb[2] = _colors[pixel].blue >> 8;
                } else if (_depth == 1) {
                    rgb[0] = rgb[1] = rgb[2] = pixel ? 0 : 255;
                }
                out[0] = static_cast<unsigned char>(rgb[2]);
                out[1] = static_cast<unsigned char>(rgb[1]);
                out[2] = static_cast<unsigned char>(rgb[0]);
                out[3] = 0;
            }
        }
        unsigned char* saved = _snapshot.data() + size_t(iy) * size_t(_rect.width) * 4;
        std::memcpy(saved, row, size_t(_rect.width) * 4);
    }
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
    if (c[3] > 0 && c[5] > 0 && c[7] > 0) {
        return static_cast<unsigned long>(c[9] + levelOf(red, c[3]) * c[4] +
                                          levelOf(green, c[5]) * c[6] + levelOf(blue, c[7]) * c[8]);
    }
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

long PixelTransfer::putBack(const Raster& raster, uint32_t clientGC, const DeviceRect* clip)
{
    if (!_image)
        return 0;
    DeviceRect area = clip ? _rect.intersect(*clip) : _rect;
    if (area.empty())
        return 0;
    // The box around the changed pixels.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
        const unsigned char* saved = _snapshot.data() + size_t(y - _rect.y) * size_t(_rect.width) * 4;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const unsigned char* now = row + size_t(x) * 4;
            const unsigned char* then = saved + size_t(x - _rect.x) * 4;
            if (now[0] != then[0] || now[1] != then[1] || now[2] != then[2]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return 0;
    long written = 0;
    for (int y = top; y <= bottom; ++y) {
        unsigned char* row = raster.pixels + size_t(y) * size_t(raster.rowBytes);
        unsigned char* saved = _snapshot.data() + size_t(y - _rect.y) * size_t(_rect.width) * 4;
        for (int x = left; x <= right; ++x) {
            unsigned char* now = row + size_t(x) * 4;
            unsigned char* then = saved + size_t(x - _rect.x) * 4;
            if (now[0] == then[0] && now[1] == then[1] && now[2] == then[2])
                continue;
            int ix = x - _rect.x, iy = y - _rect.y;
            if (_fast) {
                unsigned char* pixel = reinterpret_cast<unsigned char*>(_image->data) +
                                       size_t(iy) * size_t(_image->bytes_per_line) + size_t(ix) * 4;
                pixel[0] = now[0];
                pixel[1] = now[1];
                pixel[2] = now[2];
            } else {
                XPutPixel(_image, ix, iy, pixelOf(now));
            }
            std::memcpy(then, now, 4);
            ++written;
        }
    }
    Display* display = _link.display();
    GC gc = _link.gcFor(clientGC, _drawable, _root, _depth);
    if (gc)
        XPutImage(display, _drawable, gc, _image, left - _rect.x, top - _rect.y, left, top,
                  unsigned(right - left + 1), unsigned(bottom - top + 1));
    return written;
}

}  // namespace dpsagent
