// Standard colormaps over the visual classes, each on an X server of its
// own whose default visual is of that class: the sizes of the cube and the
// ramp, their colour cells, publication on the root window, and a second
// client that finds them and allocates nothing.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "Recorders.h"
#include "XDPSPrivate.h"

namespace {



// How many cells of the colormap can still be allocated (taken, then freed).
int freeCells(Display *dpy, Colormap cmap)
{
    // XAllocColorCells writes one pixel for each cell asked for, so the buffer has to be as large
    // as the highest count tried, which is the starting value of high.
    std::vector<unsigned long> pixels(4096);
    int low = 0, high = 4096;
    // Binary search: low is a count known to succeed (0 trivially), high the largest not yet ruled
    // out. Rounding mid up keeps the loop moving: with low 0 and high 1, rounding down would try 0
    // for ever. A successful try is freed at once, so the probe leaves the colormap as it found
    // it.
    while (low < high) {
        int mid = (low + high + 1) / 2;
        if (XAllocColorCells(dpy, cmap, False, nullptr, 0, pixels.data(), unsigned(mid))) {
            XFreeColors(dpy, cmap, pixels.data(), mid, 0);
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

// Asks the server what a pixel really shows. Channels are 16 bits wide, so full intensity reads
// 65535 whatever the depth of the visual.
XColor cell(Display *dpy, Colormap cmap, unsigned long pixel)
{
    XColor c;
    c.pixel = pixel;
    XQueryColor(dpy, cmap, &c);
    return c;
}

// Expected numbers of a cube. A colour sits at base + r * redMult + g * greenMult + b * blueMult
// with r from 0 to redMax, so a maximum of 3 means four levels.
struct Map {
    unsigned long redMax, redMult, greenMax, greenMult, blueMax, blueMult;
};

// Compares all ten fields. The killid matters most between clients: a second client that made an
// equal cube of its own would still differ there.
bool same(const XStandardColormap &a, const XStandardColormap &b)
{
    return a.colormap == b.colormap && a.red_max == b.red_max && a.red_mult == b.red_mult &&
           a.green_max == b.green_max && a.green_mult == b.green_mult &&
           a.blue_max == b.blue_max && a.blue_mult == b.blue_mult &&
           a.base_pixel == b.base_pixel && a.visualid == b.visualid && a.killid == b.killid;
}

// Number of maps in the property on the root window. XGetRGBColormaps fails when the property is
// absent, which counts as 0; on success the list belongs to the caller.
int published(Display *dpy, Atom property)
{
    XStandardColormap *maps = nullptr;
    int count = 0;
    if (!XGetRGBColormaps(dpy, DefaultRootWindow(dpy), &maps, &count, property))
        return 0;
    XFree(maps);
    return count;
}

class Colormaps : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The recorder goes in after DPSInitialize, which installs default backstops. The list of
        // warnings is shared by the tests, so it is emptied to keep an earlier test's messages out
        // of this one.
        DPSInitialize();
        DPSSetErrorBackstop(recorded::backstop);
        recorded::warnings.clear();
    }
    harness::Watchdog watchdog{60000, "colormap test"};
};

TEST_F(Colormaps, EachVisualClassGetsItsCubeAndRampOnceAndForAll)
{
    // One server and what it must yield. Where cubeMade is false, the cube's numbers must stay
    // zero and no default RGB map may be published.
    struct Case {
        const char *name;
        std::vector<std::string> server;
        int visualClass;
        bool cubeMade;
        Map cube;
        unsigned long rampMax, rampMult; // a base of 0 unless cells were allocated
        bool cellsAllocated;
    };
    const std::vector<std::string> depth8 = {"-screen", "0", "320x240x8"};
    // Works on a copy, so that one case's -cc option does not pile up on the next. The option
    // takes the X number of the visual class, from 0 for StaticGray to 3 for PseudoColor.
    auto with = [&](const char *cc) {
        std::vector<std::string> args = depth8;
        args.push_back("-cc");
        args.push_back(cc);
        return args;
    };
    // In the PseudoColor case blue steps by 1, green by its 4 blue levels, red by 4 * 4 = 16, and
    // the last offset is 48 + 12 + 3 = 63. In StaticColor white is 7 + 7 * 8 + 3 * 64 = 255, hence
    // a ramp of one step of 255. In TrueColor 65793 is 65536 + 256 + 1, which raises all three
    // channels together.
    const Case cases[] = {
        {"PseudoColor 8", with("3"), PseudoColor, true, {3, 16, 3, 4, 3, 1}, 8, 1, true},
        // The server's colormap is a cube of 8 reds, 8 greens and 4 blues, red lowest;
        // its only grays are black and white.
        {"StaticColor 8", with("2"), StaticColor, true, {7, 1, 7, 8, 3, 64}, 1, 255, false},
        {"GrayScale 8", with("1"), GrayScale, false, {0, 0, 0, 0, 0, 0}, 16, 1, true},
        {"StaticGray 8", with("0"), StaticGray, false, {0, 0, 0, 0, 0, 0}, 255, 1, false},
        {"TrueColor 24", {}, TrueColor, true, {255, 65536, 255, 256, 255, 1}, 255, 65793, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, because the maps are meant to outlast their client and would be
        // found by the next case.
        harness::PrivateXvfb xvfb(c.server);
        ASSERT_TRUE(xvfb.started());
        Display *dpy = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(dpy, nullptr);
        ASSERT_EQ(DefaultVisual(dpy, 0)->c_class, c.visualClass);
        Colormap cmap = DefaultColormap(dpy, 0);
        // Taken before any map exists; the cells used are later measured against this count.
        int before = freeCells(dpy, cmap);

        XStandardColormap cube = {}, ramp = {};
        XDPSGetDefaultColorMaps(dpy, nullptr, None, &cube, &ramp);
        EXPECT_EQ(cube.colormap, cmap);
        EXPECT_EQ(ramp.colormap, cmap);
        EXPECT_EQ(cube.red_max, c.cube.redMax);
        EXPECT_EQ(cube.red_mult, c.cube.redMult);
        EXPECT_EQ(cube.green_max, c.cube.greenMax);
        EXPECT_EQ(cube.green_mult, c.cube.greenMult);
        EXPECT_EQ(cube.blue_max, c.cube.blueMax);
        EXPECT_EQ(cube.blue_mult, c.cube.blueMult);
        EXPECT_EQ(ramp.red_max, c.rampMax);
        EXPECT_EQ(ramp.red_mult, c.rampMult);
        // Where cells are allocated the base depends on which pixels the server hands out, so it
        // is only pinned for the other classes.
        if (!c.cellsAllocated) {
            EXPECT_EQ(ramp.base_pixel, 0u);
            EXPECT_EQ(freeCells(dpy, cmap), before);
        }
        EXPECT_NE(ramp.killid, 0u);
        EXPECT_EQ(ramp.visualid, XVisualIDFromVisual(DefaultVisual(dpy, 0)));

        // The cells hold the colours the maps promise: the cube's corners,
        // and the ramp from black to white.
        if (c.cubeMade) {
            EXPECT_NE(cube.killid, 0u);
            // The red corner has green and blue at level 0: offset 3 * 16 = 48 in the PseudoColor
            // case, 0xFF0000 in TrueColor.
            XColor red = cell(dpy, cmap, cube.base_pixel + cube.red_max * cube.red_mult);
            EXPECT_EQ(red.red, 65535);
            EXPECT_EQ(red.green, 0);
            EXPECT_EQ(red.blue, 0);
            XColor white = cell(dpy, cmap,
                                cube.base_pixel + cube.red_max * cube.red_mult +
                                    cube.green_max * cube.green_mult +
                                    cube.blue_max * cube.blue_mult);
            // The channels are promoted to int before they are added, so the sum cannot wrap, and
            // it reaches 3 * 65535 only if each channel is full.
            EXPECT_EQ(white.red + white.green + white.blue, 3 * 65535);
            EXPECT_EQ(published(dpy, XA_RGB_DEFAULT_MAP), 1);
        } else {
            EXPECT_EQ(published(dpy, XA_RGB_DEFAULT_MAP), 0);
        }
        XColor black = cell(dpy, cmap, ramp.base_pixel);
        XColor white = cell(dpy, cmap, ramp.base_pixel + ramp.red_max * ramp.red_mult);
        EXPECT_EQ(black.red + black.green + black.blue, 0);
        EXPECT_EQ(white.red + white.green + white.blue, 3 * 65535);
        // Only GrayScale publishes its ramp under the predefined atom. Passing False creates the
        // other atom if need be, so it is never None.
        Atom rampProperty = c.visualClass == GrayScale ? XA_RGB_GRAY_MAP
                                                       : XInternAtom(dpy, "DEFAULT_GRAY", False);
        EXPECT_EQ(published(dpy, rampProperty), 1);
        int afterFirst = freeCells(dpy, cmap);
        if (c.cellsAllocated) {
            // PseudoColor uses 4 * 4 * 4 + 9 = 73 cells. In GrayScale the zeroed cube would still
            // multiply out to 1, so the factor 0 removes it and 17 remain.
            long used = long(cube.red_max + 1) * long(cube.green_max + 1) *
                            long(cube.blue_max + 1) * (c.cubeMade ? 1 : 0) +
                        long(ramp.red_max) + 1;
            EXPECT_EQ(before - afterFirst, used);
        }
        // A server by default frees a client's cells when its connection closes, so what follows
        // holds only for maps that were retained.
        XCloseDisplay(dpy);

        // The maps outlive the client that made them; the next finds them.
        dpy = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(dpy, nullptr);
        XStandardColormap cube2 = {}, ramp2 = {};
        XDPSGetDefaultColorMaps(dpy, nullptr, None, &cube2, &ramp2);
        EXPECT_TRUE(same(ramp, ramp2));
        if (c.cubeMade) {
            EXPECT_TRUE(same(cube, cube2));
        }
        // The default colormap and the atoms belong to the server, so cmap and rampProperty stay
        // valid on the new connection. A lower count would mean new cells, a higher one that the
        // first client's were lost.
        EXPECT_EQ(freeCells(dpy, cmap), afterFirst);
        EXPECT_EQ(published(dpy, rampProperty), 1);
        EXPECT_TRUE(recorded::warnings.empty());
        XCloseDisplay(dpy);
    }
}

TEST_F(Colormaps, ACrowdedColormapShrinksTheCubeBlueFirst)
{
    harness::PrivateXvfb xvfb({"-screen", "0", "320x240x8", "-cc", "3"});
    ASSERT_TRUE(xvfb.started());
    Display *dpy = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(dpy, nullptr);
    // A colormap of its own, made with AllocNone, starts with all 256 cells free, so taking 236
    // leaves exactly 20.
    Colormap cmap = XCreateColormap(dpy, DefaultRootWindow(dpy), DefaultVisual(dpy, 0), AllocNone);
    std::vector<unsigned long> taken(236);
    ASSERT_TRUE(XAllocColorCells(dpy, cmap, True, nullptr, 0, taken.data(), 236));
    ASSERT_EQ(freeCells(dpy, cmap), 20);
    XStandardColormap cube = {}, ramp = {};
    cube.colormap = ramp.colormap = cmap;
    ASSERT_TRUE(XDPSCreateStandardColormaps(dpy, DefaultRootWindow(dpy), DefaultVisual(dpy, 0), 0,
                                            0, 0, 0, &cube, &ramp, False));
    // 4x4x4 would take 64 cells: blue, red, green, blue lose a level each.
    EXPECT_EQ(cube.red_max, 2u);
    EXPECT_EQ(cube.green_max, 2u);
    EXPECT_EQ(cube.blue_max, 1u);
    // The multipliers follow the shrunken sizes: green steps over 2 blue levels, red over 3 * 2 =
    // 6 cells.
    EXPECT_EQ(cube.red_mult, 6u);
    EXPECT_EQ(cube.green_mult, 2u);
    EXPECT_EQ(cube.blue_mult, 1u);
    // The two cells left make a black-to-white ramp.
    EXPECT_EQ(ramp.red_max, 1u);
    EXPECT_EQ(freeCells(dpy, cmap), 0);
    XCloseDisplay(dpy);
}

TEST_F(Colormaps, AnInvalidResourceValueIsReportedAsItStandsAndGivesTheMinimalRamp)
{
    struct Case {
        const char *what;
        std::string value;
    } cases[] = {
        {"a single level", "1"},
        // Conversions in the value are text, not a format.
        {"conversions", "%s%n%x%%"},
        // Longer than any fixed buffer: reported whole.
        {"a long value", "x" + std::string(600, '9') + "%s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, since exactly one warning is expected from each.
        recorded::warnings.clear();
        harness::PrivateXvfb xvfb({"-screen", "0", "320x240x8", "-cc", "3"});
        ASSERT_TRUE(xvfb.started());
        // Xlib reads the resource property while it opens a display, so a connection of its own
        // must set it before dpy is opened. It stays open to the end, as a server may reset its
        // root properties when the last client leaves.
        Display *setter = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(setter, nullptr);
        const std::string resources = "dpsColorCube.PseudoColor.8.grays: " + c.value + "\n";
        XChangeProperty(setter, DefaultRootWindow(setter), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(resources.data()),
                        int(resources.size()));
        // Requests of two connections have no order between them; without this round trip dpy
        // could open before the property is there.
        XSync(setter, False);
        Display *dpy = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(dpy, nullptr);
        XStandardColormap cube = {}, ramp = {};
        XDPSGetDefaultColorMaps(dpy, nullptr, None, &cube, &ramp);
        // Must stop the test on failure, because the next check reads element 0.
        ASSERT_EQ(recorded::warnings.size(), 1u);
        EXPECT_EQ(recorded::warnings[0], "% Value '" + c.value +
                                             "' is invalid for dpsColorCube.PseudoColor.8.grays "
                                             "resource\n");
        // Two levels, at pixels 0 and 1. The bad value concerns the grays alone, so the cube keeps
        // its four reds.
        EXPECT_EQ(ramp.red_max, 1u);
        EXPECT_EQ(ramp.red_mult, 1u);
        EXPECT_EQ(ramp.base_pixel, 0u);
        EXPECT_EQ(cube.red_max, 3u);
        XCloseDisplay(dpy);
        XCloseDisplay(setter);
    }
}

// A cube that another client left on the root window is taken only when its
// numbers stay within the pixels of the depth, summed exactly: neither a
// sum that wraps in 32 bits nor a descending cube's negative multipliers
// may mislead the test.
TEST_F(Colormaps, APublishedCubeIsTakenOnlyWhenItsPixelsFitTheDepth)
{
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    Display *dpy = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(dpy, nullptr);
    ASSERT_EQ(DefaultDepth(dpy, 0), 24);
    const long top = 1L << 24;
    // Signed numbers, so that descending multipliers can be written down. The wrapping case has
    // 0x10000 * 0x10000 = 2^32, which is 0 in 32 bits and would leave a harmless looking 5. The
    // descending cube goes from 0xFFFFFF down to exactly 0; from 0xFFFF it would end below. The
    // last case is refused for its blue maximum of 0, though its highest pixel is only 4 + 2 = 6.
    struct Case {
        const char *what;
        unsigned long base;
        long redMax, redMult, greenMax, greenMult, blueMax, blueMult;
        bool taken;
    } cases[] = {
        {"a small cube", 100, 1, 4, 1, 2, 1, 1, true},
        {"the last pixel of the depth", 0, 1, top, 1, 0, 1, 0, true},
        {"one past it", 1, 1, top, 1, 0, 1, 0, false},
        {"a sum that wraps in 32 bits", 0, 0x10000, 0x10000, 1, 5, 1, 0, false},
        {"a descending cube", 0xFFFFFF, 255, -65536, 255, -256, 255, -1, true},
        {"one that descends below pixel 0", 0xFFFF, 255, -65536, 255, -256, 255, -1, false},
        {"a sum beyond 64 bits", 0, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF,
         0x7FFFFFFF, false},
        {"no blue", 0, 1, 4, 1, 2, 0, 1, false},
    };
    Window root = DefaultRootWindow(dpy);
    Visual *visual = DefaultVisual(dpy, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XStandardColormap left = {};
        left.colormap = DefaultColormap(dpy, 0);
        left.base_pixel = c.base;
        left.red_max = (unsigned long)c.redMax;
        left.red_mult = (unsigned long)c.redMult;
        left.green_max = (unsigned long)c.greenMax;
        left.green_mult = (unsigned long)c.greenMult;
        left.blue_max = (unsigned long)c.blueMax;
        left.blue_mult = (unsigned long)c.blueMult;
        left.visualid = XVisualIDFromVisual(visual);
        // Replaces the property, so no cube of an earlier case lingers.
        XSetRGBColormaps(dpy, root, &left, 1, XA_RGB_DEFAULT_MAP);
        XSync(dpy, False);

        XStandardColormap cube = {}, ramp = {};
        cube.colormap = ramp.colormap = DefaultColormap(dpy, 0);
        // Must succeed in the refused cases too, since the call then makes a cube itself.
        ASSERT_TRUE(XDPSCreateStandardColormaps(dpy, root, visual, 0, 0, 0, 0, &cube, &ramp,
                                                False));
        // Not taken, the cube comes from the visual's masks.
        EXPECT_EQ(cube.base_pixel, c.taken ? c.base : 0);
        // Both multipliers are needed: in the 32-bit wrap case the base 0 and the red multiplier
        // 65536 equal those of the visual's own cube, and only blue, 0 against 1, tells them
        // apart. The casts bring negative multipliers back.
        EXPECT_EQ(long(cube.red_mult), c.taken ? c.redMult : 65536);
        EXPECT_EQ(long(cube.blue_mult), c.taken ? c.blueMult : 1);
    }
    XCloseDisplay(dpy);
}

} // namespace
