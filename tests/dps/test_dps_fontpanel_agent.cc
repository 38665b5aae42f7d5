// The font panel wraps, run as the font selection box, the sampler and the
// font creator run them, against the stand-in agent the library launches:
// the server's font list, resident and unknown names, the preview placed in
// device space, fonts downloaded into shared memory, errors that keep the
// results in step, drawables taller than the screen, and the sampler's
// resize.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AgentProcess.h"
#include "Harness.h"
#include "XDPSPrivate.h"
#include "XDPSShare.h"
#include "dpsfontpanelwraps.h"
#include "ScratchDirectory.h"

namespace {

const unsigned long white = 0xFFFFFF, black = 0x000000;

std::vector<int> errorCodes;
std::string text;

void recordText(DPSContext, const char *buf, unsigned int count)
{
    text.append(buf, count);
}

void recordError(DPSContext, int code, unsigned long, unsigned long)
{
    errorCodes.push_back(code);
}

// The FontNames of the URW fonts, from their AFM files.
std::set<std::string> urwFontNames()
{
    std::set<std::string> names;
    const std::string dir = "/usr/share/fonts/type1/urw-base35/";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string file = e->d_name;
            if (file.size() < 4 || file.substr(file.size() - 4) != ".afm")
                continue;
            std::ifstream in(dir + file);
            std::string line;
            while (std::getline(in, line))
                if (line.compare(0, 9, "FontName ") == 0) {
                    names.insert(line.substr(9));
                    break;
                }
        }
        closedir(d);
    }
    return names;
}

struct Rows {
    int top = -1, bottom = -1;  // of the black pixels, -1 when none
    long count = 0;
};

Rows blackRows(Display *dpy, Drawable d, int width, int height)
{
    Rows rows;
    XImage *image = XGetImage(dpy, d, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return rows;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == black) {
                rows.count++;
                if (rows.top < 0)
                    rows.top = y;
                rows.bottom = y;
            }
    XDestroyImage(image);
    return rows;
}

void fill(Display *dpy, Drawable d, int width, int height, unsigned long pixel)
{
    GC gc = XCreateGC(dpy, d, 0, nullptr);
    XSetForeground(dpy, gc, pixel);
    XFillRectangle(dpy, d, gc, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(dpy, gc);
    XSync(dpy, False);
}

class FontPanelAgent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        std::string dir = harness::temporaryPattern("dps-panel");
        tempDir = mkdtemp(&dir[0]) ? dir : "";
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        unsetenv("DPSNXHOST");
        dpy = XOpenDisplay(xvfb->display().c_str());
    }

    static void TearDownTestSuite()
    {
        if (dpy)
            XCloseDisplay(dpy);
        agenttest::endLoggedAgents(tempDir + "/agent.log");
        delete xvfb;
        harness::runChild({"rm", "-rf", tempDir});
    }

    void SetUp() override
    {
        ASSERT_NE(dpy, nullptr);
        DPSInitialize();
        errorCodes.clear();
        text.clear();
        if (launched)
            return;
        launched = true;
        static std::string agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
        ASSERT_FALSE(agent.empty());
        XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &agent[0]);
        static std::string logOption = "-log", log = tempDir + "/agent.log";
        static char *extra[] = {&logOption[0], &log[0], nullptr};
        XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
        XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
        XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT,
                           reinterpret_cast<void *>(intptr_t(harness::freePort())));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::ifstream in(tempDir + "/agent.log");
            std::stringstream all;
            all << in.rdbuf();
            std::fprintf(stderr, "---- agent log\n%s----\n", all.str().c_str());
        }
    }

    static Window mappedWindow(Display *d, int x, int y, int width, int height)
    {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, unsigned(width),
                                       unsigned(height), 0, 0, white);
        XSelectInput(d, w, ExposureMask);
        XMapWindow(d, w);
        XEvent ev;
        XWindowEvent(d, w, ExposureMask, &ev);
        return w;
    }

    // A context on a drawable with its origin at the bottom left.
    static DPSContext contextOn(Display *d, Drawable drawable, int height)
    {
        DPSContext ctx = XDPSCreateSimpleContext(d, drawable, DefaultGC(d, DefaultScreen(d)), 0,
                                                 height, recordText, recordError, nullptr);
        EXPECT_NE(ctx, nullptr);
        return ctx;
    }

    // A registered context with the font panel's procedures defined, as the
    // font selection box makes its own.
    static DPSContext panelContext(Display *d, Drawable drawable, int height)
    {
        DPSContext ctx = contextOn(d, drawable, height);
        if (ctx) {
            XDPSRegisterContext(ctx, False);
            _DPSFDefineFontEnumFunctions(ctx);
        }
        return ctx;
    }

    static void finish(DPSContext ctx)
    {
        XDPSUnregisterContext(ctx);
        DPSDestroySpace(ctx->space);
    }

    // A URW font as PFA text under another FontName.
    static std::string renamedFont(const std::string &name)
    {
        std::string pfa = tempDir + "/" + name + ".pfa";
        harness::ChildResult converted = harness::runChild(
            {"t1ascii", "/usr/share/fonts/X11/Type1/NimbusSans-Bold.pfb", pfa});
        EXPECT_TRUE(converted.exited && converted.exitCode == 0) << converted.output;
        std::ifstream in(pfa);
        std::stringstream all;
        all << in.rdbuf();
        std::string font = all.str();
        size_t at = font.find("/FontName /NimbusSans-Bold");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            font.replace(at, 26, "/FontName /" + name);
        std::ofstream(pfa) << font;
        return pfa;
    }

    static harness::PrivateXvfb *xvfb;
    static Display *dpy;
    static std::string tempDir;
    static bool launched;
    harness::Watchdog watchdog{120000, "font panel test"};
};

harness::PrivateXvfb *FontPanelAgent::xvfb = nullptr;
Display *FontPanelAgent::dpy = nullptr;
std::string FontPanelAgent::tempDir;
bool FontPanelAgent::launched = false;

TEST_F(FontPanelAgent, TheFontListHoldsTheURWFontsAndResidentMeansDrawable)
{
    DPSContext ctx = panelContext(dpy, None, 0);
    ASSERT_NE(ctx, nullptr);
    int count = -1, total = -1;
    _DPSFEnumFonts(ctx, &count, &total);
    ASSERT_GT(count, 0);
    ASSERT_GT(total, count);
    std::string buffer(size_t(total), '\0');
    _DPSFGetAllFontNames(ctx, count, total, &buffer[0]);
    std::set<std::string> listed;
    std::istringstream words(buffer);
    for (std::string name; words >> name;)
        listed.insert(name);
    std::set<std::string> urw = urwFontNames();
    ASSERT_GE(urw.size(), 35u);
    for (const std::string &name : urw)
        EXPECT_TRUE(listed.count(name)) << name << " is not in the server's font list";
    // Ghostscript's font map names fonts whose files this machine lacks; it
    // would draw them with a stand-in under their name.
    for (const char *missing : {"Charter-Roman", "Utopia-Regular", "Hershey-Gothic-English"})
        EXPECT_FALSE(listed.count(missing)) << missing << " is listed but its file is missing";
    // Other names of listed fonts are drawn but not listed again.
    for (const char *alias : {"Helvetica", "Times-Roman", "NimbusSanL-Regu"})
        EXPECT_FALSE(listed.count(alias)) << alias << " is another name of a listed font";
    _DPSFFreeFontInfo(ctx);

    // Resident: every font the list holds, an alias Ghostscript knows, never
    // a name it would draw as Courier or as another stand-in (not even after
    // it was asked for).
    struct Case {
        const char *font;
        int resident;
    } cases[] = {
        {"NimbusSans-Regular", 1}, {"Helvetica", 1}, {"Times-Roman", 1}, {"C059-Roman", 1},
        {"NoSuchFontAnywhere", 0}, {"Helvetica-Imaginary", 0}, {"NoSuchFontAnywhere", 0},
        {"Charter-Roman", 0},      {"Utopia-Regular", 0},
    };
    for (const Case &c : cases) {
        int resident = -1;
        _DPSFIsFontResident(ctx, c.font, &resident);
        EXPECT_EQ(resident, c.resident) << c.font;
    }
    EXPECT_TRUE(errorCodes.empty());
    finish(ctx);
}

TEST_F(FontPanelAgent, ThePreviewDrawsInsideTheWindowAndAnUnknownFontIsBad)
{
    for (int height : {100, 300}) {
        Window w = mappedWindow(dpy, 10, 10, 300, height);
        DPSContext ctx = panelContext(dpy, w, height);
        ASSERT_NE(ctx, nullptr);
        int bad = -1;
        _DPSFPreviewString(ctx, "NimbusSans-Regular", 24, "Preview", height, &bad);
        EXPECT_EQ(bad, 0);
        // The baseline is a fifth of the height up from the bottom.
        int baseline = height - height / 5;
        Rows rows = blackRows(dpy, w, 300, height);
        EXPECT_GT(rows.count, 100) << "height " << height;
        EXPECT_GE(rows.top, baseline - 24) << "height " << height;
        EXPECT_LE(rows.bottom, baseline + 8) << "height " << height;

        // A font the server cannot draw: bad, and nothing drawn in its place.
        fill(dpy, w, 300, height, white);
        _DPSFPreviewString(ctx, "NoSuchFontAnywhere", 24, "Preview", height, &bad);
        EXPECT_EQ(bad, 1);
        EXPECT_EQ(blackRows(dpy, w, 300, height).count, 0);
        int resident = -1;
        _DPSFIsFontResident(ctx, "NoSuchFontAnywhere", &resident);
        EXPECT_EQ(resident, 0) << "a failed preview makes no font of the name";

        // Device space is the window's pixels from the context's offset.
        float ctm[6] = {}, inverse[6] = {};
        _DPSFGetCTM(ctx, ctm, inverse);
        EXPECT_EQ(std::vector<float>(ctm, ctm + 6), (std::vector<float>{1, 0, 0, -1, 0, 0}));
        finish(ctx);
        XDestroyWindow(dpy, w);
    }
    EXPECT_TRUE(errorCodes.empty());
}

TEST_F(FontPanelAgent, AFontDownloadedSharedDrawsInOtherContextsOfAnyClient)
{
    std::string pfa = renamedFont("AgentSharedSans");
    DPSContext loader = panelContext(dpy, None, 0);
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(DPSDownloadFontFile(loader, pfa.c_str(), 1), 1);

    // Another context of this client, in a space of its own; then one of
    // another client of the same agent.
    Display *other = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(other, nullptr);
    for (Display *d : {dpy, other}) {
        Window w = mappedWindow(d, 320, 10, 300, 100);
        DPSContext ctx = contextOn(d, w, 100);
        ASSERT_NE(ctx, nullptr);
        int resident = -1;
        _DPSFIsFontResident(ctx, "AgentSharedSans", &resident);
        EXPECT_EQ(resident, 1);
        int bad = -1;
        _DPSFPreviewString(ctx, "AgentSharedSans", 24, "Shared", 100, &bad);
        EXPECT_EQ(bad, 0);
        EXPECT_GT(blackRows(d, w, 300, 100).count, 100);
        finish(ctx);
        XDestroyWindow(d, w);
        XSync(d, False);
    }
    XCloseDisplay(other);
    EXPECT_TRUE(errorCodes.empty());
    finish(loader);
}

// A font program may end anywhere. Its download fails, in private and in
// shared memory, and the context goes on: the next download and the next
// wrap get their answers.
TEST_F(FontPanelAgent, ADamagedFontFailsItsDownloadAndTheContextGoesOn)
{
    DPSContext ctx = panelContext(dpy, None, 0);
    ASSERT_NE(ctx, nullptr);
    const char *programs[] = {"/x {", "/x { (", "/x <41", "10 dict begin /x { [ mark"};
    int round = 0;
    for (const char *program : programs)
        for (int shared : {0, 1}) {
            std::string path = tempDir + "/broken" + std::to_string(round++) + ".pfa";
            std::ofstream(path) << "%!PS-AdobeFont-1.0: Broken 001\n" << program;
            EXPECT_EQ(DPSDownloadFontFile(ctx, path.c_str(), shared), 0) << program;
            float ctm[6] = {}, inverse[6] = {};
            _DPSFGetCTM(ctx, ctm, inverse);
            EXPECT_EQ(std::vector<float>(ctm, ctm + 6), (std::vector<float>{1, 0, 0, -1, 0, 0}))
                << program;
        }
    std::string good = renamedFont("AgentAfterBroken");
    EXPECT_EQ(DPSDownloadFontFile(ctx, good.c_str(), 0), 1);
    float width = 0, left = 0, right = 0, top = 0, bottom = 0;
    _DPSFShowTextAndGetDimensions(ctx, "AB", "AgentAfterBroken", 20, 0, 0, &width, &left, &right,
                                  &top, &bottom);
    EXPECT_GT(width, 10);
    EXPECT_TRUE(errorCodes.empty());
    finish(ctx);
}

TEST_F(FontPanelAgent, AfterAnErrorTheNextWrapGetsItsValueAndNoStrayResultComes)
{
    DPSContext ctx = contextOn(dpy, None, 0);
    ASSERT_NE(ctx, nullptr);
    // The error and a wrap go together: the report answers the wrap, whose
    // results keep what they held.
    DPSPrintf(ctx, "nosuchoperator\n");
    float ctm[6] = {9, 9, 9, 9, 9, 9}, inverse[6] = {};
    _DPSFGetCTM(ctx, ctm, inverse);
    EXPECT_EQ(errorCodes, std::vector<int>{DPS_ERR_POSTSCRIPT});
    EXPECT_EQ(ctm[0], 9);
    // The next wrap gets its own value, and nothing stray comes after.
    _DPSFGetCTM(ctx, ctm, inverse);
    EXPECT_EQ(std::vector<float>(ctm, ctm + 6), (std::vector<float>{1, 0, 0, -1, 0, 0}));
    DPSWaitContext(ctx);
    int resident = -1;
    _DPSFIsFontResident(ctx, "NimbusSans-Regular", &resident);
    EXPECT_EQ(resident, 1);
    EXPECT_EQ(errorCodes, std::vector<int>{DPS_ERR_POSTSCRIPT});
    finish(ctx);
}

TEST_F(FontPanelAgent, APixmapTallerThanTheScreenIsDrawnToItsBottom)
{
    int height = DisplayHeight(dpy, DefaultScreen(dpy)) + 200;
    Pixmap pixmap = XCreatePixmap(dpy, DefaultRootWindow(dpy), 50, unsigned(height),
                                  unsigned(DefaultDepth(dpy, 0)));
    // Made on the pixmap, and pointed at it later (as the shared context is).
    for (bool later : {false, true}) {
        fill(dpy, pixmap, 50, height, white);
        DPSContext ctx = contextOn(dpy, later ? None : pixmap, later ? 0 : height);
        ASSERT_NE(ctx, nullptr);
        if (later)
            DPSPrintf(ctx, "currentXgcdrawable pop pop pop %lu 0 %d setXgcdrawable\n",
                      (unsigned long)pixmap, height);
        // Rows 5..9 from the bottom and from the top.
        DPSPrintf(ctx, "0 setgray 0 5 50 5 rectfill 0 %d 50 5 rectfill\n", height - 10);
        DPSWaitContext(ctx);
        Rows rows = blackRows(dpy, pixmap, 50, height);
        EXPECT_EQ(rows.count, 2 * 50 * 5) << (later ? "pointed at it" : "made on it");
        EXPECT_EQ(rows.top, 5);
        EXPECT_EQ(rows.bottom, height - 6);
        finish(ctx);
    }
    XFreePixmap(dpy, pixmap);
    EXPECT_TRUE(errorCodes.empty());
}

// The sampler's resize: a new backing pixmap, the context pointed at it and
// told to clear it, then the old samples copied into it, with nothing but
// what a program of the box does. The library makes a context on an agent
// wait after wraps without results, so the clear is done before the copy.
TEST_F(FontPanelAgent, TheSamplersResizeKeepsTheOldSamples)
{
    const int width = 200, before = 100, after = 160;
    int depth = DefaultDepth(dpy, 0);
    Pixmap old = XCreatePixmap(dpy, DefaultRootWindow(dpy), width, before, unsigned(depth));
    DPSContext ctx = panelContext(dpy, old, before);
    ASSERT_NE(ctx, nullptr);
    _DPSFClearWindow(ctx);
    DPSPrintf(ctx, "0 setgray\n");
    int failed = -1;
    _DPSFShowText(ctx, "Sample", "NimbusSans-Regular", 24, 5, 40, &failed);
    ASSERT_EQ(failed, 0);
    Rows samples = blackRows(dpy, old, width, before);
    ASSERT_GT(samples.count, 100);

    for (int round = 0; round < 5; round++) {
        Pixmap fresh = XCreatePixmap(dpy, DefaultRootWindow(dpy), width, after, unsigned(depth));
        XDPSSetContextDrawable(ctx, fresh, after);
        _DPSFReclip(ctx);
        _DPSFClearWindow(ctx);
        GC copy = XCreateGC(dpy, fresh, 0, nullptr);
        XCopyArea(dpy, old, fresh, copy, 0, 0, width, before, 0, 0);
        XFreeGC(dpy, copy);
        XSync(dpy, False);
        Rows kept = blackRows(dpy, fresh, width, after);
        EXPECT_EQ(kept.count, samples.count) << "round " << round;
        EXPECT_EQ(kept.top, samples.top);
        XFreePixmap(dpy, fresh);
    }
    XFreePixmap(dpy, old);
    EXPECT_TRUE(errorCodes.empty());
    finish(ctx);
}

} // namespace
