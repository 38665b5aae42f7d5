// Standard colormaps for Display PostScript: a colour cube and a gray ramp
// for a visual, found on the root window where other clients left them, or
// sized from resources and the visual, allocated, filled and published
// there, kept after the program exits so that later clients share them.
#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <list>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

namespace {

// Caches what is needed for one display connection, so that atoms and resources are fetched once.
// The flag dbLoaded is separate from db because a display may have no database at all, and a null
// db alone would cause a new attempt on each lookup. forgetDisplay destroys the database when the
// connection closes.
struct DisplayInfo {
    Display *dpy;
    XrmDatabase db;
    bool dbLoaded;
    Atom defaultGray;
};

// A list keeps its elements in place, so a pointer from displayInfo stays valid when other
// displays are added.
std::list<DisplayInfo> displayInfos;

// Xlib calls this while it closes the display. Dropping the entry matters because a later
// connection could get the same address and would then find stale data.
int forgetDisplay(Display *dpy, XExtCodes *)
{
    displayInfos.remove_if([dpy](const DisplayInfo &info) {
        if (info.dpy == dpy && info.db)
            XrmDestroyDatabase(info.db);
        return info.dpy == dpy;
    });
    return 0;
}

// Each number counts levels, not maxima: PseudoColor at depth 8 gets a cube of 4 x 4 x 4 = 64
// cells and 9 grays. The four general lines at the top apply where no line names the class and
// depth, and their 0 for the colours means that no cube is made.
const char *const builtinLines[] = {
    "*reds: 0",
    "*greens: 0",
    "*blues: 0",
    "*grays: 2",
    "*GrayScale.4.grays: 9",
    "*GrayScale.8.grays: 17",
    "*PseudoColor.4.reds: 2",
    "*PseudoColor.4.greens: 2",
    "*PseudoColor.4.blues: 2",
    "*PseudoColor.4.grays: 2",
    "*PseudoColor.8.reds: 4",
    "*PseudoColor.8.greens: 4",
    "*PseudoColor.8.blues: 4",
    "*PseudoColor.8.grays: 9",
    "*PseudoColor.12.reds: 6",
    "*PseudoColor.12.greens: 6",
    "*PseudoColor.12.blues: 5",
    "*PseudoColor.12.grays: 17",
    "*DirectColor.8.reds: 4",
    "*DirectColor.8.greens: 4",
    "*DirectColor.8.blues: 4",
    "*DirectColor.8.grays: 4",
    "*DirectColor.12.reds: 6",
    "*DirectColor.12.greens: 6",
    "*DirectColor.12.blues: 6",
    "*DirectColor.12.grays: 6",
    "*DirectColor.24.reds: 7",
    "*DirectColor.24.greens: 7",
    "*DirectColor.24.blues: 7",
    "*DirectColor.24.grays: 7",
    "*TrueColor.12.reds: 16",
    "*TrueColor.12.greens: 16",
    "*TrueColor.12.blues: 16",
    "*TrueColor.12.grays: 16",
    "*TrueColor.24.reds: 256",
    "*TrueColor.24.greens: 256",
    "*TrueColor.24.blues: 256",
    "*TrueColor.24.grays: 256",
};

// Built on the first call and kept for the life of the process. XrmPutLineResource creates the
// database when it is given a null one.
XrmDatabase builtinDefaults()
{
    static XrmDatabase db = nullptr;
    if (!db) {
        XrmInitialize();
        for (const char *line : builtinLines)
            XrmPutLineResource(&db, line);
    }
    return db;
}

// Returns the entry for the display, making it on first use and registering forgetDisplay to
// remove it again.
DisplayInfo *displayInfo(Display *dpy)
{
    for (DisplayInfo &info : displayInfos)
        if (info.dpy == dpy)
            return &info;
    displayInfos.push_back(DisplayInfo{dpy, nullptr, false, None});
    DisplayInfo *info = &displayInfos.back();
    info->defaultGray = XInternAtom(dpy, "DEFAULT_GRAY", False);
    // Kept while the display is open: atoms and resources are the server's.
    if (XExtCodes *codes = XAddExtension(dpy))
        XESetCloseDisplay(dpy, codes->extension, forgetDisplay);
    return info;
}

XrmDatabase displayDatabase(DisplayInfo *info)
{
    if (!info->dbLoaded) {
        // Set before loading, so a missing or unreadable source is not tried again. The server's
        // resource string comes first, and the file in the home directory is read only when there
        // is none. The result may be null.
        info->dbLoaded = true;
        XrmInitialize();
        if (const char *text = XResourceManagerString(info->dpy)) {
            info->db = XrmGetStringDatabase(text);
        } else {
            std::string home = DPSHomeDirectory();
            if (!home.empty())
                info->db = XrmGetFileDatabase((home + "/.Xdefaults").c_str());
        }
    }
    return info->db;
}

const char *classWord(int c)
{
    // The order follows the X visual class numbers, StaticGray 0 to DirectColor 5, because the
    // class is used as the index.
    static const char *const words[] = {"StaticGray.", "GrayScale.", "StaticColor.",
                                        "PseudoColor.", "TrueColor.", "DirectColor."};
    return c >= 0 && c <= 5 ? words[c] : "";
}

// Rounds a depth down to the nearest one that the resources know: 16 gives "12." and 30 gives
// "24.".
const char *depthWord(int depth)
{
    if (depth >= 24)
        return "24.";
    if (depth >= 12)
        return "12.";
    if (depth >= 8)
        return "8.";
    if (depth >= 4)
        return "4.";
    if (depth >= 2)
        return "2.";
    return "1.";
}

// One of reds, greens, blues and grays for the visual.
int resourceValue(DisplayInfo *info, const XVisualInfo &v, const char *which)
{
    // A query for reds on an 8-bit PseudoColor visual asks for dpsColorCube.PseudoColor.8.reds.
    // The user's database is searched first and the built-in lines only when it has no match.
    std::string tail = std::string(classWord(v.c_class)) + depthWord(v.depth) + which;
    std::string name = "dpsColorCube." + tail;
    std::string cls = "DPSColorCube." + tail;
    char *type = nullptr;
    XrmValue value = {0, nullptr};
    XrmDatabase db = displayDatabase(info);
    bool found = db && XrmGetResource(db, name.c_str(), cls.c_str(), &type, &value);
    if (!found)
        found = XrmGetResource(builtinDefaults(), name.c_str(), cls.c_str(), &type, &value);
    if (!found || !value.addr)
        return 0;
    std::string text(value.addr);
    bool colour = strcmp(which, "grays") != 0;
    // A plain 0 is the accepted way to ask for no cube. It returns 1 without a warning, and the
    // callers subtract 1 to get a maximum of 0.
    if (colour && text == "0")
        return 1;
    int n = atoi(text.c_str());
    if (n >= 2)
        return n;
    // The value is the user's text: it goes out as it stands, whole.
    std::string message = "% Value '" + text + "' is invalid for " + name + " resource\n";
    DPSWarnProc(nullptr, message.c_str());
    // A value below 2 is returned despite the warning, and it may be negative, so callers must
    // clamp it after subtracting 1.
    return n;
}

int lowestBit(unsigned long mask)
{
    // Without this test an empty mask would keep the loop below from ending.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & (1UL << shift)))
        shift++;
    return shift;
}

// Derives the multipliers from the channel masks: FF0000 gives a red multiplier of 10000 and a
// maximum of FF, all in hex. With keepMaxima the sizes already in the cube stay, as DirectColor
// needs, where they come from the caller or resources.
void cubeFromMasks(XStandardColormap *cube, const XVisualInfo &v, bool keepMaxima)
{
    int rs = lowestBit(v.red_mask), gs = lowestBit(v.green_mask), bs = lowestBit(v.blue_mask);
    cube->red_mult = 1UL << rs;
    cube->green_mult = 1UL << gs;
    cube->blue_mult = 1UL << bs;
    if (!keepMaxima) {
        cube->red_max = v.red_mask >> rs;
        cube->green_max = v.green_mask >> gs;
        cube->blue_max = v.blue_mask >> bs;
    }
    cube->base_pixel = 0;
}

// Lays the cube out without gaps, blue varying fastest. With maxima 3, 3, 3 the multipliers are
// 16, 4 and 1.
void packedMults(XStandardColormap *cube)
{
    cube->red_mult = (cube->green_max + 1) * (cube->blue_max + 1);
    cube->green_mult = cube->blue_max + 1;
    cube->blue_mult = 1;
}

void zeroNumbers(XStandardColormap *map)
{
    map->red_max = map->red_mult = map->green_max = map->green_mult = 0;
    map->blue_max = map->blue_mult = map->base_pixel = 0;
}

// Must hold before diagonal is used, since equal steps in the three channels give gray only when
// they have the same number of levels.
bool equalMaxima(const XStandardColormap *cube)
{
    return cube->red_max == cube->green_max && cube->green_max == cube->blue_max;
}

// Makes the ramp out of the cube's own gray cells by stepping all channels at once. Multipliers
// 16, 4 and 1 add up to 21, so with a maximum of 3 the grays are at base + 0, 21, 42 and 63.
void diagonal(XStandardColormap *ramp, const XStandardColormap *cube)
{
    ramp->red_max = cube->red_max;
    ramp->red_mult = cube->red_mult + cube->green_mult + cube->blue_mult;
    ramp->base_pixel = cube->base_pixel;
}

// For a cube without a gray diagonal, a ramp of two levels: its first cell and its last. With
// maxima 5, 5, 4 there are 180 cells, so white is 179 above black. A cube that runs downwards has
// negative multipliers, and the distance then changes sign as well.
void blackToWhite(XStandardColormap *ramp, const XStandardColormap *cube)
{
    long mult = long((cube->red_max + 1) * (cube->green_max + 1) * (cube->blue_max + 1)) - 1;
    if (long(cube->red_mult) < 0)
        mult = -mult;
    ramp->red_max = 1;
    ramp->red_mult = (unsigned long)mult;
    ramp->base_pixel = cube->base_pixel;
}

// ---- Reading maps that a static colormap holds -------------------------------

std::vector<XColor> queryAll(Display *dpy, Colormap cmap, const XVisualInfo &v)
{
    // Falls back to the depth when the visual reports no colormap size.
    int n = v.colormap_size > 0 ? v.colormap_size : 1 << v.depth;
    std::vector<XColor> cells(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        cells[size_t(i)].pixel = (unsigned long)i;
        cells[size_t(i)].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(dpy, cmap, cells.data(), n);
    return cells;
}

int hi(unsigned short v)
{
    // Comparisons use the high byte of the 16-bit channel, so small differences in how a server
    // rounds don't matter.
    return v >> 8;
}

bool allFlags(const XColor &c)
{
    return (c.flags & (DoRed | DoGreen | DoBlue)) == (DoRed | DoGreen | DoBlue);
}

// The first two cells that pass the test.
std::vector<long> firstTwo(const std::vector<XColor> &cells, bool (*test)(const XColor &))
{
    std::vector<long> found;
    for (size_t i = 0; i < cells.size() && found.size() < 2; i++)
        if (test(cells[i]))
            found.push_back(long(i));
    return found;
}

// Pairs of a black and a white cell, in the order they are tried.
std::vector<std::pair<long, long>> pairsOf(const std::vector<long> &blacks,
                                           const std::vector<long> &whites)
{
    std::vector<std::pair<long, long>> pairs;
    // The first black and white come first, then the second black with the first white, and so on.
    // Pairs that lack a cell are left out, so either list may be short or empty.
    const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto &o : order)
        if (size_t(o[0]) < blacks.size() && size_t(o[1]) < whites.size())
            pairs.emplace_back(blacks[size_t(o[0])], whites[size_t(o[1])]);
    return pairs;
}

// The cube between a black and a white cell, when the cells between hold one.
bool cubeBetween(const std::vector<XColor> &cells, long black, long white, XStandardColormap *cube)
{
    // Works out the cube from where the pure colours lie between black and white, then checks each
    // cell against it. The cube is written only at the end, so a failure leaves it unchanged. With
    // black at 0 and white at 63, a 4 x 4 x 4 cube has blue at 3, green at 12 and red at 48.
    long d = white - black;
    long n = d < 0 ? -d : d;
    // White may lie below black; offsets are counted from black in either direction, and the sign
    // goes into the multipliers at the end.
    int sign = d < 0 ? -1 : 1;
    if (n < 2)
        return false;
    enum { R, G, B, C, M, Y };
    long offset[6] = {-1, -1, -1, -1, -1, -1};
    for (long i = 1; i < n; i++) {
        const XColor &c = cells[size_t(black + sign * i)];
        if (!allFlags(c))
            return false;
        int r = hi(c.red), g = hi(c.green), b = hi(c.blue);
        // A second black or white in between means that the two ends don't enclose a single cube.
        if ((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b > 254))
            return false;
        int kind = -1;
        if (r == 255 && g == 0 && b == 0)
            kind = R;
        else if (r == 0 && g == 255 && b == 0)
            kind = G;
        else if (r == 0 && g == 0 && b == 255)
            kind = B;
        else if (r == 0 && g == 255 && b == 255)
            kind = C;
        else if (r == 255 && g == 0 && b == 255)
            kind = M;
        else if (r == 255 && g == 255 && b == 0)
            kind = Y;
        // Only the first cell of a colour counts, since the map may hold further cells of the same
        // colour.
        if (kind >= 0 && offset[kind] < 0)
            offset[kind] = i;
    }
    for (long o : offset)
        if (o < 0)
            return false;
    // In a cube the offsets add up: cyan lies at green plus blue and white at the sum of all
    // three. In the example cyan is at 15 and 3 + 12 + 48 = 63.
    if (offset[C] != offset[G] + offset[B] || offset[M] != offset[R] + offset[B] ||
        offset[Y] != offset[R] + offset[G] || offset[R] + offset[G] + offset[B] != n)
        return false;
    int channel[3] = {R, G, B};
    // Sorting by offset tells which channel varies fastest, so any order of the channels is
    // recognized.
    std::sort(channel, channel + 3, [&](int a, int b) { return offset[a] < offset[b]; });
    long s = offset[channel[0]], m = offset[channel[1]], l = offset[channel[2]];
    // The offset of a pure colour is its maximum times its multiplier, so each must divide evenly.
    // In the example 12 / (3 + 1) gives a green maximum of 3, and 48 / (3 + 12 + 1) gives a red
    // maximum of 3.
    if (m % (s + 1) != 0 || l % (s + m + 1) != 0)
        return false;
    long max[3], mult[3];
    max[channel[0]] = s;
    mult[channel[0]] = 1;
    max[channel[1]] = m / (s + 1);
    mult[channel[1]] = s + 1;
    max[channel[2]] = l / (s + m + 1);
    mult[channel[2]] = s + m + 1;
    for (long i = 1; i < n; i++) {
        const XColor &c = cells[size_t(black + sign * i)];
        const unsigned short have[3] = {c.red, c.green, c.blue};
        for (int ch = 0; ch < 3; ch++) {
            // Splits the offset into the level that each channel should have there. Level 1 of 3
            // is 21845, high byte 85, and a stored value from 83 to 87 passes.
            long level = max[ch] ? (i / mult[ch]) % (max[ch] + 1) : 0;
            long expected = max[ch] ? hi(static_cast<unsigned short>(level * 65535 / max[ch])) : 0;
            if (labs(expected - hi(have[ch])) > 2)
                return false;
        }
    }
    cube->red_max = (unsigned long)max[R];
    cube->green_max = (unsigned long)max[G];
    cube->blue_max = (unsigned long)max[B];
    // For a descending cube the negative multiplier wraps in the unsigned field, and adding it to
    // the base pixel wraps back to the right cell.
    cube->red_mult = (unsigned long)(sign * mult[R]);
    cube->green_mult = (unsigned long)(sign * mult[G]);
    cube->blue_mult = (unsigned long)(sign * mult[B]);
    cube->base_pixel = (unsigned long)black;
    return true;
}

// The cube search wants exact black and white in all 16 bits, while the ramp search settles for
// the high bytes.
bool isBlack(const XColor &c)
{
    return allFlags(c) && c.red == 0 && c.green == 0 && c.blue == 0;
}

bool isWhite(const XColor &c)
{
    return allFlags(c) && c.red >= 65535 && c.green >= 65535 && c.blue >= 65535;
}

bool isBlackByte(const XColor &c)
{
    return hi(c.red) == 0 && hi(c.green) == 0 && hi(c.blue) == 0;
}

bool isWhiteByte(const XColor &c)
{
    return hi(c.red) == 255 && hi(c.green) == 255 && hi(c.blue) == 255;
}

void staticCube(Display *dpy, const XVisualInfo &v, XStandardColormap *cube)
{
    std::vector<XColor> cells = queryAll(dpy, cube->colormap, v);
    // A red maximum of 0 means "no cube" throughout; the callers test only this field.
    cube->red_max = 0;
    for (const auto &p : pairsOf(firstTwo(cells, isBlack), firstTwo(cells, isWhite)))
        if (cubeBetween(cells, p.first, p.second, cube))
            return;
    cube->red_max = cube->green_max = cube->blue_max = 0;
}

long rampLength(const std::vector<XColor> &cells, long black, long white)
{
    // Returns the number of steps when the cells between rise evenly in gray, and 1 when they
    // don't. A result of 1 still lets the pair serve as a ramp of black and white.
    long d = white - black;
    long n = d < 0 ? -d : d;
    int sign = d < 0 ? -1 : 1;
    if (n < 2)
        return n;
    for (long k = 1; k < n; k++) {
        const XColor &c = cells[size_t(black + sign * k)];
        if (c.red != c.green || c.green != c.blue)
            return 1;
        if (labs(hi(c.red) - hi(static_cast<unsigned short>(k * 65535 / n))) > 2)
            return 1;
    }
    return n;
}

void staticRamp(Display *dpy, const XVisualInfo &v, XStandardColormap *ramp,
                const XStandardColormap *cube)
{
    std::vector<XColor> cells = queryAll(dpy, ramp->colormap, v);
    long best = 0, bestBlack = 0, bestWhite = 0;
    bool any = false;
    for (const auto &p : pairsOf(firstTwo(cells, isBlackByte), firstTwo(cells, isWhiteByte))) {
        long length = rampLength(cells, p.first, p.second);
        // The longest ramp wins, and of equal ones the first pair tried.
        if (!any || length > best) {
            best = length;
            bestBlack = p.first;
            bestWhite = p.second;
            any = true;
        }
    }
    ramp->red_max = 0;
    if (any && best > 0) {
        ramp->red_max = (unsigned long)best;
        // The distance divided by the steps is 1 or -1 for a full ramp. With only the ends usable,
        // black at 0 and white at 255 give one step of 255.
        ramp->red_mult = (unsigned long)((bestWhite - bestBlack) / best);
        ramp->base_pixel = (unsigned long)bestBlack;
    }
    // The gray diagonal of the cube replaces the ramp only when it has more levels.
    if (cube && cube->red_max && equalMaxima(cube) && cube->red_max > ramp->red_max)
        diagonal(ramp, cube);
}

// ---- Allocating cells ----------------------------------------------------------

struct Cells {
    std::vector<unsigned long> pixels;
    // Set when the cells were allocated for the cube, so that the ramp takes its run from what is
    // left instead of allocating again.
    bool fromCube = false;
};

// As many cells as can be had, between low and the colormap's size.
bool allocateCells(Display *dpy, Colormap cmap, int size, int low, Cells *cells)
{
    std::vector<unsigned long> pixels(size_t(size > 0 ? size : 1));
    // Asks for the whole colormap first, which succeeds when nobody else holds a cell in it.
    if (size > 0 && XAllocColorCells(dpy, cmap, True, nullptr, 0, pixels.data(), unsigned(size))) {
        cells->pixels.assign(pixels.begin(), pixels.begin() + size);
        return true;
    }
    int high = size - 1;
    while (low <= high) {
        // Rounding up makes the middle equal high when two counts are left, so the search ends.
        // With 256 cells, 100 of them free and low at 8, it tries 132, 70, 101, 85, 93, 97, 99 and
        // then keeps 100.
        int mid = low + (high - low + 1) / 2;
        if (XAllocColorCells(dpy, cmap, True, nullptr, 0, pixels.data(), unsigned(mid))) {
            if (mid == high) {
                cells->pixels.assign(pixels.begin(), pixels.begin() + mid);
                return true;
            }
            // A trial allocation must be given back before a larger one is tried, or its cells
            // would count as taken.
            XFreeColors(dpy, cmap, pixels.data(), mid, 0);
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // Fewer than low cells are free; the output was not touched and nothing stays allocated.
    return false;
}

void freeCells(Display *dpy, Colormap cmap, Cells *cells)
{
    if (!cells->pixels.empty())
        XFreeColors(dpy, cmap, cells->pixels.data(), int(cells->pixels.size()), 0);
    // Clearing the list makes a second call harmless.
    cells->pixels.clear();
}

// Start and length of the first run of `wanted` pixels each `step` above
// the one before; else the longest run found (length below wanted).
void findRun(const std::vector<unsigned long> &p, unsigned long step, long wanted, size_t *start,
             long *length)
{
    *start = 0;
    *length = 0;
    // Needs ascending pixels. With 2, 3, 7, 8, 9, a step of 1 and 4 wanted, the result is start 2
    // and length 3.
    size_t i = 0;
    while (i < p.size()) {
        size_t j = i + 1;
        while (j < p.size() && p[j] == p[j - 1] + step)
            j++;
        long run = long(j - i);
        if (run >= wanted) {
            *start = i;
            *length = wanted;
            return;
        }
        if (run > *length) {
            *start = i;
            *length = run;
        }
        // Continues after the run, since no longer run can start inside it.
        i = j;
    }
}

// Gives one cell its final colour, shared and read-only if possible. The cell was allocated as
// writable, so it is freed first, and the server is then asked for the colour in the hope that it
// picks the same pixel. Failing that, the cell is taken again as a writable one and the colour
// stored in it.
bool setCell(Display *dpy, Colormap cmap, unsigned long pixel, unsigned short r,
             unsigned short g, unsigned short b)
{
    XFreeColors(dpy, cmap, &pixel, 1, 0);
    XColor color;
    memset(&color, 0, sizeof color);
    color.red = r;
    color.green = g;
    color.blue = b;
    color.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(dpy, cmap, &color)) {
        if (color.pixel == pixel)
            return true;
        // The server matched the colour with another cell; that reference is returned, as the map
        // needs this exact pixel.
        XFreeColors(dpy, cmap, &color.pixel, 1, 0);
    }
    unsigned long got;
    if (!XAllocColorCells(dpy, cmap, False, nullptr, 0, &got, 1))
        return false;
    // The pixel must come out as base plus a multiple of the step, so a different cell is of no
    // use.
    if (got != pixel) {
        XFreeColors(dpy, cmap, &got, 1, 0);
        return false;
    }
    color.pixel = pixel;
    XStoreColor(dpy, cmap, &color);
    return true;
}

unsigned short level(long i, long max)
{
    // Spreads the levels evenly over the 16-bit range: levels 0 to 3 of 3 give 0, 21845, 43690 and
    // 65535. A maximum of 0 gives 0 instead of a division by zero.
    return max ? static_cast<unsigned short>(i * 65535 / max) : 0;
}

struct Work {
    Display *dpy;       // the connection the work is done on
    Colormap cmap;
    XVisualInfo v;
    // Carried from the cube to the ramp. What is still in it at the end gets freed.
    Cells cells;
};

// Cells for a map of `wanted` cells with `step`: a run taken out of the list.
// On a short run the map is to shrink to *got cells. False: nothing usable.
bool takeRun(Work &w, bool ramp, bool direct, unsigned long step, long wanted, size_t *start,
             long *got)
{
    if (w.cells.fromCube && !w.cells.pixels.empty()) {
        if (ramp && w.cells.pixels.size() < 2)
            return false;
    } else {
        // A cube needs at least 2 x 2 x 2 cells, while a ramp or a DirectColor map can do with 2.
        int low = ramp || direct ? 2 : 8;
        if (!allocateCells(w.dpy, w.cmap, w.v.colormap_size, low, &w.cells))
            return false;
        w.cells.fromCube = !ramp;
    }
    std::vector<unsigned long> &p = w.cells.pixels;
    // findRun compares neighbours, so it would miss runs in an unsorted list.
    if (!std::is_sorted(p.begin(), p.end()))
        std::sort(p.begin(), p.end());
    findRun(p, step, wanted, start, got);
    if (*got >= wanted)
        return true;
    // A short run is accepted only down to the smallest map: 8 cells for a packed cube, 2 for a
    // ramp or a DirectColor map. The caller must then shrink its map to *got.
    if (*got < 8 && ((!ramp && !direct) || *got < 2))
        return false;
    return true;
}

void removeRun(Work &w, size_t start, long length)
{
    // Cells taken off the list survive the freeCells at the end; that is how a finished map keeps
    // them.
    w.cells.pixels.erase(w.cells.pixels.begin() + long(start),
                         w.cells.pixels.begin() + long(start) + length);
}

unsigned long directStep(const XVisualInfo &v)
{
    // One step in each of the three channels at once. With 8-bit masks that is 010101 in hex, the
    // distance between neighbouring grays.
    return (1UL << lowestBit(v.red_mask)) + (1UL << lowestBit(v.green_mask)) +
           (1UL << lowestBit(v.blue_mask));
}

void shrinkCube(XStandardColormap *cube, long cells)
{
    // The maxima give way in turn, blue first, then red, then green. To fit 64 cells into 40, blue
    // drops to 2 (48 cells) and red to 2 (36 cells).
    unsigned long *order[3] = {&cube->blue_max, &cube->red_max, &cube->green_max};
    int next = 0;
    while ((cube->red_max + 1) * (cube->green_max + 1) * (cube->blue_max + 1) > (unsigned long)cells) {
        bool dropped = false;
        for (int tries = 0; tries < 3 && !dropped; tries++) {
            unsigned long *m = order[next];
            next = (next + 1) % 3;
            // No channel goes below two levels, so the smallest result is 8 cells, the least that
            // takeRun accepts for a cube.
            if (*m > 1) {
                (*m)--;
                dropped = true;
            }
        }
        if (!dropped)
            break;
    }
    // The old multipliers belong to the larger cube and would leave gaps.
    packedMults(cube);
}

void allocateCube(Work &w, XStandardColormap *cube)
{
    int c = w.v.c_class;
    // These colormaps are read-only, so the numbers already in the cube describe it and there are
    // no cells to allocate.
    if (c == TrueColor || c == StaticColor)
        return;
    bool direct = c == DirectColor;
    unsigned long step = 1;
    long wanted;
    if (direct) {
        // In a DirectColor map one entry i sets red, green and blue at index i together, so the
        // channels must have the same length. Each maximum is raised to what its mask allows and
        // all are then cut to the smallest: masks of 5, 6 and 5 bits give 31, 63, 31 and so 32
        // entries.
        unsigned long full[3] = {w.v.red_mask >> lowestBit(w.v.red_mask),
                                 w.v.green_mask >> lowestBit(w.v.green_mask),
                                 w.v.blue_mask >> lowestBit(w.v.blue_mask)};
        unsigned long *max[3] = {&cube->red_max, &cube->green_max, &cube->blue_max};
        for (int i = 0; i < 3; i++)
            if (full[i] > *max[i])
                *max[i] = full[i];
        unsigned long smallest = std::min(cube->red_max, std::min(cube->green_max, cube->blue_max));
        cube->red_max = cube->green_max = cube->blue_max = smallest;
        wanted = long(smallest) + 1;
        step = directStep(w.v);
    } else {
        wanted = long((cube->red_max + 1) * (cube->green_max + 1) * (cube->blue_max + 1));
    }
    size_t start = 0;
    long got = 0;
    if (!takeRun(w, false, direct, step, wanted, &start, &got)) {
        freeCells(w.dpy, w.cmap, &w.cells);
        // Reports to the caller that there is no cube.
        cube->red_max = 0;
        return;
    }
    if (got < wanted) {
        if (direct)
            cube->red_max = cube->green_max = cube->blue_max =
                std::min(cube->red_max, (unsigned long)(got - 1));
        else
            shrinkCube(cube, got);
        // Counted again, since a shrunken cube may need fewer cells than the run has, such as 36
        // of 40.
        wanted = direct ? long(cube->red_max) + 1
                        : long((cube->red_max + 1) * (cube->green_max + 1) * (cube->blue_max + 1));
    }
    unsigned long base = w.cells.pixels[start];
    cube->base_pixel = base;
    for (long i = 0; i < wanted; i++) {
        unsigned short r, g, b;
        if (direct) {
            r = g = b = level(i, long(cube->red_max));
        } else {
            // Splits the cell number into channel levels. With multipliers 16, 4 and 1 and maxima
            // of 3, cell 27 is red 1, green 2, blue 3. The packed multipliers must be set by now,
            // as they are divisors.
            r = level(long((i / long(cube->red_mult)) % long(cube->red_max + 1)), long(cube->red_max));
            g = level(long((i / long(cube->green_mult)) % long(cube->green_max + 1)),
                      long(cube->green_max));
            b = level(long((i / long(cube->blue_mult)) % long(cube->blue_max + 1)),
                      long(cube->blue_max));
        }
        if (!setCell(w.dpy, w.cmap, base + (unsigned long)i * step, r, g, b)) {
            freeCells(w.dpy, w.cmap, &w.cells);
            cube->red_max = 0;
            return;
        }
    }
    removeRun(w, start, wanted);
}

void allocateRamp(Work &w, XStandardColormap *ramp, const XStandardColormap *cube)
{
    bool haveCube = cube && cube->red_max;
    // A cube with at least as many grays as asked for supplies the ramp at no cost in cells.
    if (haveCube && equalMaxima(cube) && cube->red_max >= ramp->red_max) {
        diagonal(ramp, cube);
        return;
    }
    bool direct = w.v.c_class == DirectColor;
    unsigned long step = direct ? directStep(w.v) : 1;
    long wanted = long(ramp->red_max) + 1;
    size_t start = 0;
    long got = 0;
    // Without cells of its own the ramp falls back on the cube: its diagonal if the maxima are
    // equal, else black and white. Without a cube it reports failure with a red maximum of 0.
    if (!takeRun(w, true, direct, step, wanted, &start, &got)) {
        if (haveCube && equalMaxima(cube))
            diagonal(ramp, cube);
        else if (haveCube)
            blackToWhite(ramp, cube);
        else
            ramp->red_max = 0;
        return;
    }
    if (got < wanted) {
        // A ramp shrinks to the length of the run, and its levels are then spread anew from black
        // to white.
        ramp->red_max = (unsigned long)(got - 1);
        wanted = got;
    }
    unsigned long base = w.cells.pixels[start];
    ramp->red_mult = step;
    ramp->base_pixel = base;
    for (long i = 0; i < wanted; i++) {
        unsigned short gray = level(i, long(ramp->red_max));
        if (!setCell(w.dpy, w.cmap, base + (unsigned long)i * step, gray, gray, gray)) {
            ramp->red_max = 0;
            return;
        }
    }
    removeRun(w, start, wanted);
}

// ---- Finding and publishing ------------------------------------------------------

// The numbers are the 32-bit values of the property, multipliers signed;
// the sum is exact, and a sum beyond 64 bits is out of range anyway.
bool plausible(const XStandardColormap &m, int depth, bool cube)
{
    // The number of pixel values at this depth, taken as 32 bits at most so that the shift stays
    // in range.
    const int64_t limit = int64_t(1) << (depth > 32 ? 32 : depth);
    auto count = [](unsigned long v) { return int64_t(uint32_t(v)); };
    auto signedCount = [](unsigned long v) { return int64_t(int32_t(uint32_t(v))); };
    // Starts from the base and adds maximum times multiplier for each channel, which gives the far
    // end of the map. For maxima 3 and multipliers 16, 4, 1 at base 0 that is 63, well within the
    // 256 of an 8-bit visual. A ramp uses only the red terms.
    int64_t top = count(m.base_pixel);
    if (count(m.red_max) == 0 || top > limit)
        return false;
    if (cube && (count(m.green_max) == 0 || count(m.blue_max) == 0))
        return false;
    const unsigned long terms[3][2] = {
        {m.red_max, m.red_mult}, {m.green_max, m.green_mult}, {m.blue_max, m.blue_mult}};
    for (int i = 0; i < (cube ? 3 : 1); i++) {
        int64_t term;
        if (__builtin_mul_overflow(count(terms[i][0]), signedCount(terms[i][1]), &term) ||
            __builtin_add_overflow(top, term, &top))
            return false;
    }
    return top >= 0 && top <= limit;
}

bool findMap(Display *dpy, Window root, Atom property, const XVisualInfo &v, bool cube,
             XStandardColormap *out)
{
    // The caller must set the colormap in *out, as that and the visual select the entry. On a
    // match the whole entry is copied over it, otherwise *out stays as it was.
    XStandardColormap *maps = nullptr;
    int count = 0;
    if (!XGetRGBColormaps(dpy, root, &maps, &count, property))
        return false;
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        const XStandardColormap &m = maps[i];
        if (m.colormap == out->colormap && m.visualid == v.visualid && plausible(m, v.depth, cube)) {
            *out = m;
            found = true;
        }
    }
    XFree(maps);
    return found;
}

void publish(Display *dpy, Window root, Atom property, const XVisualInfo &v, Screen *screen,
             const XStandardColormap &map)
{
    XStandardColormap *old = nullptr;
    int count = 0;
    // A missing property counts as an empty list, so the new map becomes its first entry.
    if (!XGetRGBColormaps(dpy, root, &old, &count, property))
        count = 0;
    std::vector<XStandardColormap> all;
    // The map for the screen's default visual and colormap goes to the front, others to the end.
    // XSetRGBColormaps replaces the whole property, so the old entries are written back along with
    // the new one.
    bool first = screen && v.visualid == XVisualIDFromVisual(DefaultVisualOfScreen(screen)) &&
                 map.colormap == DefaultColormapOfScreen(screen);
    if (first)
        all.push_back(map);
    for (int i = 0; i < count; i++)
        all.push_back(old[i]);
    if (!first)
        all.push_back(map);
    if (old)
        XFree(old);
    XSetRGBColormaps(dpy, root, all.data(), int(all.size()), property);
}

Screen *screenOfRoot(Display *dpy, Window root)
{
    for (int i = 0; i < ScreenCount(dpy); i++)
        if (RootWindow(dpy, i) == root)
            return ScreenOfDisplay(dpy, i);
    return nullptr;
}

} // namespace

void XDPSGetDefaultColorMaps(Display *dpy, Screen *screen, Drawable draw,
                             XStandardColormap *colorCube, XStandardColormap *grayRamp)
{
    // Without a screen, the root window of the drawable tells which one is meant. If there is one
    // screen, no drawable or no answer, the default screen is used.
    if (!screen) {
        if (!draw || ScreenCount(dpy) == 1) {
            screen = DefaultScreenOfDisplay(dpy);
        } else {
            Window root;
            int x, y;
            unsigned int width, height, border, depth;
            if (XGetGeometry(dpy, draw, &root, &x, &y, &width, &height, &border, &depth))
                screen = screenOfRoot(dpy, root);
            if (!screen)
                screen = DefaultScreenOfDisplay(dpy);
        }
    }
    XStandardColormap localRamp;
    memset(&localRamp, 0, sizeof localRamp);
    // The function below insists on a ramp, so a local one stands in when the caller wants only
    // the cube.
    XStandardColormap *ramp = grayRamp ? grayRamp : &localRamp;
    ramp->colormap = DefaultColormapOfScreen(screen);
    if (colorCube)
        colorCube->colormap = ramp->colormap;
    // Zero for the four sizes leaves them to the resources and the visual.
    XDPSCreateStandardColormaps(dpy, RootWindowOfScreen(screen), DefaultVisualOfScreen(screen), 0,
                                0, 0, 0, colorCube, ramp, True);
}

// Fills the cube and the ramp for one visual and colormap. It checks the arguments, picks the
// visual, looks for published maps, and otherwise sizes, allocates and publishes new ones, cube
// before ramp because the ramp may use the cube's grays. The colormap field of both maps is input,
// and 0 asks for a new colormap. It returns 0 for unusable arguments, and 1 otherwise, even if the
// colormap had no room for a cube.
Status XDPSCreateStandardColormaps(Display *dpy, Drawable draw, Visual *visual, int reds,
                                   int greens, int blues, int grays,
                                   XStandardColormap *colorCube, XStandardColormap *grayRamp,
                                   Bool retain)
{
    if (!grayRamp || !dpy || (!draw && !visual))
        return 0;
    // Both maps are made from cells of one colormap, so they must name the same one.
    if (colorCube && colorCube->colormap != grayRamp->colormap)
        return 0;
    if (!visual) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, draw, &attributes))
            return 0;
        visual = attributes.visual;
    }
    // Creating a colormap takes a window, which tells the server the screen.
    if (grayRamp->colormap == 0 && !draw)
        return 0;

    DisplayInfo *info = displayInfo(dpy);
    XVisualInfo pattern;
    memset(&pattern, 0, sizeof pattern);
    pattern.visualid = XVisualIDFromVisual(visual);
    int count = 0;
    XVisualInfo *list = XGetVisualInfo(dpy, VisualIDMask, &pattern, &count);
    if (!list || count == 0) {
        if (list)
            XFree(list);
        return 0;
    }
    XVisualInfo v = list[0];
    if (count > 1) {
        // On a screen whose default colormap this is, its root visual; else
        // the deepest (the first of equals).
        Screen *owner = nullptr;
        for (int s = ScreenCount(dpy) - 1; s >= 0 && !owner; s--)
            if (DefaultColormap(dpy, s) == grayRamp->colormap)
                owner = ScreenOfDisplay(dpy, s);
        bool chosen = false;
        for (int i = 0; i < count; i++) {
            if (owner) {
                if (!chosen && list[i].visual == DefaultVisualOfScreen(owner)) {
                    v = list[i];
                    chosen = true;
                }
            } else if (list[i].depth > v.depth) {
                v = list[i];
            }
        }
        // The colormap is a screen's default one, but the visual asked for is not that screen's
        // default visual.
        if (owner && !chosen) {
            XFree(list);
            return 0;
        }
    }
    XFree(list);
    // A few resource values are needed whatever connection does the work.
    (void)displayDatabase(info);

    bool grayVisual = v.c_class == StaticGray || v.c_class == GrayScale;
    XStandardColormap localCube;
    memset(&localCube, 0, sizeof localCube);
    bool cubeWanted = colorCube && !grayVisual;
    XStandardColormap *cube = colorCube;
    // On TrueColor the ramp is computed from the cube's numbers, so a local cube is needed when
    // the caller gave none.
    if (!cube && v.c_class == TrueColor) {
        localCube.colormap = grayRamp->colormap;
        cube = &localCube;
    }
    XStandardColormap *ramp = grayRamp;
    // The caller passes numbers of levels and the maps hold maxima, one less. A size of 0 or 1
    // becomes 0, which means that resources or the visual decide later.
    ramp->red_max = grays > 1 ? (unsigned long)(grays - 1) : 0;
    ramp->green_max = ramp->blue_max = 0;
    if (colorCube) {
        if (grayVisual) {
            // A gray visual has no cube; its numbers are cleared but the caller's colormap is
            // kept.
            Colormap keep = colorCube->colormap;
            zeroNumbers(colorCube);
            colorCube->colormap = keep;
        } else {
            colorCube->red_max = reds > 1 ? (unsigned long)(reds - 1) : 0;
            colorCube->green_max = greens > 1 ? (unsigned long)(greens - 1) : 0;
            colorCube->blue_max = blues > 1 ? (unsigned long)(blues - 1) : 0;
        }
    }

    // With retain, a connection of its own does the work under a server grab
    // and leaves what it made behind when it closes.
    Display *wd = dpy;
    if (retain) {
        wd = XOpenDisplay(XDisplayString(dpy));
        if (wd)
            XGrabServer(wd);
        else
            wd = dpy, retain = False;
    }
    Window root = RootWindow(wd, v.screen);
    Screen *screen = ScreenOfDisplay(wd, v.screen);
    Atom rampProperty = v.c_class == GrayScale ? XA_RGB_GRAY_MAP : info->defaultGray;
    Visual *workVisual = v.visual;
    // A Visual pointer belongs to the connection it came from, so the same visual is looked up
    // again by its id on the working one.
    if (wd != dpy) {
        XVisualInfo *wl = XGetVisualInfo(wd, VisualIDMask, &pattern, &count);
        workVisual = wl && count ? wl[0].visual : nullptr;
        if (wl)
            XFree(wl);
    }
    XVisualInfo wv = v;
    wv.visual = workVisual;

    if (ramp->colormap == 0 && workVisual) {
        Colormap created = XCreateColormap(wd, draw, workVisual, AllocNone);
        ramp->colormap = created;
        if (cube)
            cube->colormap = created;
    }

    bool cubeFound = cubeWanted && findMap(wd, root, XA_RGB_DEFAULT_MAP, v, true, colorCube);
    bool rampFound = findMap(wd, root, rampProperty, v, false, ramp);
    bool cubeMade = false;
    // When everything wanted was found, nothing is allocated or published.
    if (!(rampFound && (cubeFound || !cubeWanted))) {
        Work w{wd, ramp->colormap, wv, Cells()};
        // Sizes: the cube first, then the ramp.
        if (cube && !cubeFound && !grayVisual) {
            switch (v.c_class) {
            case PseudoColor:
                // Only a maximum that the caller left at 0 is taken from the resources.
                if (!cube->red_max)
                    cube->red_max = (unsigned long)(resourceValue(info, v, "reds") - 1);
                if (!cube->green_max)
                    cube->green_max = (unsigned long)(resourceValue(info, v, "greens") - 1);
                if (!cube->blue_max)
                    cube->blue_max = (unsigned long)(resourceValue(info, v, "blues") - 1);
                // A resource value of 0 or less turns into a negative number once 1 is subtracted;
                // seen as a signed long it is cut to 0.
                for (unsigned long *m : {&cube->red_max, &cube->green_max, &cube->blue_max})
                    if (long(*m) < 0)
                        *m = 0;
                packedMults(cube);
                break;
            case TrueColor:
                // The masks fix the layout of a TrueColor pixel, so sizes passed by the caller are
                // replaced.
                cubeFromMasks(cube, v, false);
                break;
            case DirectColor:
                if (!cube->red_max)
                    cube->red_max = (unsigned long)std::max(0, resourceValue(info, v, "reds") - 1);
                if (!cube->green_max)
                    cube->green_max =
                        (unsigned long)std::max(0, resourceValue(info, v, "greens") - 1);
                if (!cube->blue_max)
                    cube->blue_max = (unsigned long)std::max(0, resourceValue(info, v, "blues") - 1);
                // The sizes just chosen are kept, and only the multipliers come from the masks.
                cubeFromMasks(cube, v, true);
                break;
            case StaticColor:
                staticCube(wd, v, cube);
                break;
            }
        }
        if (!rampFound) {
            switch (v.c_class) {
            case GrayScale:
            case PseudoColor:
            case DirectColor:
                if (!ramp->red_max)
                    ramp->red_max =
                        (unsigned long)std::max(0, resourceValue(info, v, "grays") - 1);
                ramp->red_mult = 1;
                break;
            case StaticGray:
            case StaticColor:
                staticRamp(wd, v, ramp, cube && cube->red_max ? cube : nullptr);
                break;
            case TrueColor:
                if (equalMaxima(cube))
                    diagonal(ramp, cube);
                else
                    blackToWhite(ramp, cube);
                break;
            }
        }
        // A red maximum of 0 means that no cube was asked for or found, so nothing is allocated.
        if (cubeWanted && !cubeFound && colorCube->red_max) {
            allocateCube(w, colorCube);
            cubeMade = true;
            if (!colorCube->red_max) {
                // Clears the rest, so that a failed cube doesn't carry leftover numbers.
                colorCube->green_max = colorCube->blue_max = 0;
                colorCube->red_mult = colorCube->green_mult = colorCube->blue_mult = 0;
                cubeMade = false;
            }
        }
        // On the other classes the ramp already describes cells that exist.
        if (!rampFound && ramp->red_max &&
            (v.c_class == GrayScale || v.c_class == PseudoColor || v.c_class == DirectColor))
            allocateRamp(w, ramp, cubeWanted ? colorCube : nullptr);
        // Releases the cells that no map took; those of finished maps were removed from the list.
        freeCells(w.dpy, w.cmap, &w.cells);

        if (retain) {
            // The killid must name a resource of the working connection, so that XKillClient on it
            // frees the retained cells. A tiny pixmap serves for both maps.
            Pixmap kill = XCreatePixmap(wd, root, 1, 1, 1);
            if (cubeMade) {
                colorCube->visualid = v.visualid;
                colorCube->killid = kill;
                publish(wd, root, XA_RGB_DEFAULT_MAP, wv, screen, *colorCube);
            }
            if (!rampFound && ramp->red_max) {
                ramp->visualid = v.visualid;
                ramp->killid = kill;
                publish(wd, root, rampProperty, wv, screen, *ramp);
            }
            // Without this mode the server would free the new cells as soon as the working
            // connection closes.
            XSetCloseDownMode(wd, RetainTemporary);
        }
    }
    if (ramp->red_max == 0) {
        ramp->red_max = 1;
        ramp->red_mult = 1;
        ramp->base_pixel = 0;
    }
    if (retain) {
        // The grab lasts from the search to the end of publishing, so two clients can't both find
        // nothing and make the same maps twice.
        XUngrabServer(wd);
        XCloseDisplay(wd);
    }
    return 1;
}
