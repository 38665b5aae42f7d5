// Sharing contexts on an X server without the extension, through the
// stand-in agent that the library launches: one shared context per display
// and a remembered failure, the parameters a user points a context at (with
// their status numbers and the pixels they lead to), graphics states kept
// as user objects, echoing a context's input, and taking things down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AgentProcess.h"
#include "Harness.h"
#include "Recorders.h"
#include "XDPSPrivate.h"
#include "XDPSSharePrivate.h"
#include "dpsops.h"
#include "ScratchDirectory.h"

namespace {

// Pixel values as XGetPixel returns them on these servers' default screens, with red, green and
// blue in a byte each. The colour-mapped display further down uses its own pixel numbers instead.
const unsigned long white = 0xFFFFFF, black = 0x000000;

// A file that does not exist reads as an empty string, so a log nobody has written yet counts as
// having no lines rather than failing here.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts matches by restarting the search one character after each hit, so overlapping ones count
// too: "aa" occurs twice in "aaa".
size_t occurrences(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// Window coordinates with row 0 at the top; x1 and y1 lie just outside. {0, 40, 10, 50} is
// therefore columns 0 to 9 of rows 40 to 49, 100 pixels.
struct Box {
    int x0, y0, x1, y1;
};

// Pixels of a colour inside and outside a box of a drawable.
struct Count {
    long inside = 0, outside = 0;
};

// Fetches the whole drawable from the X server, so the context must have been waited for first, or
// the agent's drawing may not be there yet. When no image comes back both counts stay 0.
Count count(Display *dpy, Drawable d, int width, int height, unsigned long pixel, Box box)
{
    Count c;
    XImage *image = XGetImage(dpy, d, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return c;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (XGetPixel(image, x, y) == pixel)
                (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1 ? c.inside : c.outside)++;
    XDestroyImage(image);
    return c;
}

// The pixels row by row from the top, so two results of the same size are equal exactly when every
// pixel matches. Empty when no image comes back.
std::vector<unsigned long> pixels(Display *dpy, Drawable d, int width, int height)
{
    std::vector<unsigned long> all;
    XImage *image = XGetImage(dpy, d, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return all;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            all.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return all;
}

// Standard output sent to a file for a while (what an echo context writes).
class StdoutCapture {
public:
    // The redirection works on descriptor 1 itself. Flushing first sends what stdio still holds to
    // the real output; without that it would land in the file and look like an echo. Closing fd is
    // harmless once descriptor 1 refers to the same open file.
    StdoutCapture()
    {
        std::string name = harness::temporaryPattern("dps-echo");
        int fd = mkstemp(&name[0]);
        path_ = name;
        fflush(stdout);
        saved_ = dup(1);
        dup2(fd, 1);
        close(fd);
    }
    // The flush has to come before the descriptor is put back, or text still in stdio's buffer
    // would go to the real output.
    ~StdoutCapture()
    {
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        unlink(path_.c_str());
    }
    // What was written since the last call, without the definitions of
    // user names that a wrap's first call sends ahead of it.
    std::string take()
    {
        // Output to a file is held in stdio's buffer, so without the flush the latest echo would
        // be missing. taken_ counts the raw file, before definitions are stripped: after 120 raw
        // bytes the next call starts at byte 120, however few were returned.
        fflush(stdout);
        std::string all = readFile(path_);
        std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return recorded::withoutNameDefinitions(fresh);
    }

private:
    std::string path_;
    int saved_ = -1;
    size_t taken_ = 0;
};

// Client arguments travel as untyped pointers; a number is carried in the pointer's own bits, not
// as the address of a variable.
void *number(long n)
{
    return reinterpret_cast<void *>(intptr_t(n));
}

// One X server, one connection and one log serve the whole suite, so an agent launched by one test
// is still there for the next. What a test may have changed in the library's settings or the
// recorders is put back in SetUp.
class Share : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        xvfb = new harness::PrivateXvfb();
        std::string dir = harness::temporaryPattern("dps-share");
        // mkdtemp writes the chosen name into dir in place, so dir holds the finished path by the
        // time it is copied.
        tempDir = mkdtemp(&dir[0]) ? dir : "";
        logPath = tempDir + "/agent.log";
        // The agent advertises itself on the display the tests use.
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        // A host named in the caller's environment would lead the library to that agent instead of
        // to one it launches.
        unsetenv("DPSNXHOST");
        dpy = XOpenDisplay(xvfb->display().c_str());
    }

    static void TearDownTestSuite()
    {
        if (dpy) {
            // The order matters: the library's records go while the connection is still open, the
            // agents end while their server runs, and the directory goes last because the log in
            // it tells which agents to end.
            XDPSFreeDisplayInfo(dpy);
            XCloseDisplay(dpy);
        }
        agenttest::endLoggedAgents(logPath);
        delete xvfb;
        harness::runChild({"rm", "-rf", tempDir});
    }

    void SetUp() override
    {
        ASSERT_NE(dpy, nullptr);
        DPSInitialize();
        // Errors that no context's own handler receives are recorded as well, and the clear drops
        // whatever an earlier test left, so each test can expect errorCodes to hold its own errors
        // alone.
        DPSSetErrorBackstop(recorded::backstop);
        recorded::clear();
        agent = getenv("DPS_AGENT") ? getenv("DPS_AGENT") : "";
        ASSERT_FALSE(agent.empty());
        // Set again before every test, because the failure test points the library at a script
        // that exits at once.
        launchWith(agent);
        // Static because the library is handed pointers into these strings and the array, which
        // thus outlive this call. The null ends the list. logPath is copied on the first SetUp,
        // which is enough since it is set once, before any test runs.
        static std::string logOption = "-log", log = logPath;
        static char *extra[] = {&logOption[0], &log[0], nullptr};
        XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
        XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, number(1));
        XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, number(harness::freePort()));
    }

    static void launchWith(std::string executable)
    {
        XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &executable[0]);
    }

    // Returns once the server has sent the Expose event. Drawing into a window not yet on the
    // screen is lost, and XGetImage fails on one. The event must be selected before mapping, or it
    // would never arrive and XWindowEvent would wait for good.
    Window mappedWindow(Display *d, int x, int y, int width, int height)
    {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, unsigned(width),
                                       unsigned(height), 0, 0, WhitePixel(d, 0));
        XSelectInput(d, w, ExposureMask);
        XMapWindow(d, w);
        XEvent ev;
        XWindowEvent(d, w, ExposureMask, &ev);
        return w;
    }

    // A context drawing on the window with its origin at the bottom left,
    // registered when asked.
    DPSContext contextOn(Display *d, Window w, int height, bool registered = false)
    {
        // The offsets 0 and height move PostScript's origin from the top left corner to the bottom
        // left. A null context is reported here but still returned, so callers check it before
        // use. Registration matters to the parameter calls: several of them answer 3 for a context
        // that lacks it.
        DPSContext ctx = XDPSCreateSimpleContext(d, w, DefaultGC(d, DefaultScreen(d)), 0, height,
                                                 recorded::textProc, recorded::error, nullptr);
        EXPECT_NE(ctx, nullptr);
        if (ctx && registered)
            XDPSRegisterContext(ctx, False);
        return ctx;
    }

    // The wait ends after the context has run everything sent so far, so the pixels can be read,
    // and the text and errors it caused are already recorded, when this returns.
    void draw(DPSContext ctx, const std::string &postscript)
    {
        DPSWritePostScript(ctx, postscript.data(), unsigned(postscript.size()));
        DPSWaitContext(ctx);
    }

    static harness::PrivateXvfb *xvfb;
    static Display *dpy;
    static std::string tempDir, logPath;
    std::string agent;
    // A member, so each test has a fixture, and with it a time limit, of its own.
    harness::Watchdog watchdog{90000, "context sharing test"};
};

harness::PrivateXvfb *Share::xvfb = nullptr;
Display *Share::dpy = nullptr;
std::string Share::tempDir, Share::logPath;

// First in this program, so that the counter still stands at 0: an index
// of 0 would read as "no object" to the callers.
TEST(UserObjectIndices, AreNeverZeroAndAReservationTakesConsecutiveOnes)
{
    long first = DPSReserveUserObjIndices(nullptr, 3);
    // With a first index of 1, the reservation covers 1, 2 and 3, and the next new index has to be
    // 4.
    EXPECT_NE(first, 0);
    EXPECT_EQ(DPSNewUserObjectIndex(), first + 3);
}

TEST_F(Share, TheSharedContextIsMadeOncePerDisplay)
{
    EXPECT_TRUE(XDPSExtensionPresent(dpy));
    DPSContext shared = XDPSGetSharedContext(dpy);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(XDPSGetSharedContext(dpy), shared);
    EXPECT_TRUE(XDPSExtensionPresent(dpy));
    // One start in the log after two questions about the extension and two requests for the
    // context: they all lead to the same agent.
    EXPECT_EQ(occurrences(readFile(logPath), "started pid="), 1u) << readFile(logPath);

    // Registered, with the library dictionary made and the GC of the
    // screen's own depth in force.
    int initialized = -1;
    EXPECT_EQ(_XDPSTestComponentInitialized(shared, XDPS_COMPONENT_LIB_DICT, &initialized), 0);
    EXPECT_EQ(initialized, 1);
    GC depthGC = GetDepthGC(FindDisplayShareInfo(dpy), DefaultScreen(dpy), DefaultDepth(dpy, 0));
    ASSERT_NE(depthGC, nullptr);
    // The library made this context itself, so the recorder has to be put in by hand before
    // anything it prints can be seen.
    shared->textProc = recorded::textProc;
    // The first == prints the dictionary's type. currentXgcdrawable then leaves the GC, the
    // drawable and two offsets on the stack; three pops remove all but the GC, whose number should
    // be that of depthGC.
    draw(shared, "$Vorel$DPS$Lib$Dict type == currentXgcdrawable pop pop pop == flush\n");
    EXPECT_EQ(recorded::text, "dicttype\n" + std::to_string(XGContextFromGC(depthGC)) + "\n");

    // Another connection to the display has a context of its own, served by
    // the same agent (found on the billboard).
    Display *other = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(other, nullptr);
    DPSContext otherShared = XDPSGetSharedContext(other);
    ASSERT_NE(otherShared, nullptr);
    EXPECT_NE(otherShared, shared);
    EXPECT_EQ(occurrences(readFile(logPath), "started pid="), 1u);

    // Destroyed with its space, it is made afresh on the next call.
    XDPSDestroySharedContext(otherShared);
    EXPECT_FALSE(DPSKnownContext(otherShared));
    DPSContext again = XDPSGetSharedContext(other);
    // The new pointer is not compared with the destroyed one, since the allocator may hand out the
    // same address again.
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(DPSKnownContext(again));
    EXPECT_EQ(XDPSGetSharedContext(other), again);

    // The display's records freed first, the context unregistered after.
    XDPSFreeDisplayInfo(other);
    EXPECT_EQ(FindDisplayShareInfo(other), nullptr);
    XDPSUnregisterContext(again);
    int result = -1;
    // Status 3 says the context is no longer registered. Starting result at -1 shows that the call
    // writes 0 there even when it refuses.
    EXPECT_EQ(_XDPSTestComponentInitialized(again, XDPS_COMPONENT_LIB_DICT, &result), 3);
    EXPECT_EQ(result, 0);
    // Taking down the space takes its context with it, and has to happen while the connection is
    // still open.
    DPSDestroySpace(again->space);
    XCloseDisplay(other);
    EXPECT_TRUE(recorded::errorCodes.empty());
}

TEST_F(Share, AFailureToMakeTheSharedContextIsRemembered)
{
    // A separate server, because on the suite's own display an agent may already be running, and
    // then nothing would need launching.
    harness::PrivateXvfb bare;
    ASSERT_TRUE(bare.started());
    Display *d = XOpenDisplay(bare.display().c_str());
    ASSERT_NE(d, nullptr);
    // An agent that cannot start, and says each time it was tried.
    const std::string tries = tempDir + "/tries", script = tempDir + "/failing-agent";
    // The unnamed stream closes at the end of the statement, so the script is complete, and no
    // longer open for writing, before it is run.
    std::ofstream(script) << "#!/bin/sh\necho tried >> " << tries << "\nexit 1\n";
    chmod(script.c_str(), 0755);
    launchWith(script);

    EXPECT_EQ(XDPSGetSharedContext(d), nullptr);
    EXPECT_EQ(XDPSGetSharedContext(d), nullptr);
    EXPECT_FALSE(XDPSExtensionPresent(d));
    // Three questions, one attempt: the second request and the question about the extension are
    // answered from the remembered failure.
    EXPECT_EQ(readFile(tries), "tried\n");

    // Once the display's records are freed, the next question asks again,
    // and its answer is kept in turn.
    XDPSFreeDisplayInfo(d);
    EXPECT_FALSE(XDPSExtensionPresent(d));
    EXPECT_FALSE(XDPSExtensionPresent(d));
    EXPECT_EQ(XDPSGetSharedContext(d), nullptr);
    // Three more questions add a single line, whichever call comes first after the records are
    // freed.
    EXPECT_EQ(readFile(tries), "tried\ntried\n");
    // Each of the two attempts reports one warning that begins with FAILED; answers from memory
    // report none.
    EXPECT_EQ(std::count_if(recorded::warnings.begin(), recorded::warnings.end(),
                            [](const std::string &w) { return w.find("FAILED") == 0; }),
              2);
    XDPSFreeDisplayInfo(d);
    XCloseDisplay(d);
}

// The calls run first and their results are checked afterwards, because gtest reports on standard
// output, which is captured while they run.
TEST_F(Share, ContextParametersAnswerWithTheirStatusAndSendOnlyWhatIsValid)
{
    Window window = mappedWindow(dpy, 0, 0, 200, 100);
    DPSContext ctx = contextOn(dpy, window, 100, true);
    DPSContext unregistered = contextOn(dpy, window, 100);
    ASSERT_TRUE(ctx && unregistered);
    Screen *screen = DefaultScreenOfDisplay(dpy);
    int depth = DefaultDepth(dpy, 0);
    // Opened for its Screen pointer: it describes the same server, yet belongs to a different
    // Display.
    Display *other = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(other, nullptr);
    Colormap second = XCreateColormap(dpy, window, DefaultVisual(dpy, 0), AllocNone);
    XStandardColormap rgb = {}, gray = {};
    XDPSGetDefaultColorMaps(dpy, screen, window, &rgb, &gray);
    // Differs from the default gray map in its colormap alone, so a refusal can come only from the
    // two maps disagreeing.
    XStandardColormap elsewhere = gray;
    elsewhere.colormap = second;
    DPSPointer cookie = nullptr;
    int result = -1;

    // In this table 0 means accepted, 3 goes with an unregistered context and 4 with an argument
    // that is refused. The pop answers 4 because it is given a context where a cookie from a push
    // belongs. The cases share one context and run in order, so a setting that is accepted stays
    // in force for those after it.
    struct Case {
        const char *what;
        std::function<int()> call;
        int status;
        const char *sent; // a word of what goes out, or null for nothing
    } cases[] = {
        {"nothing asked of an unregistered context",
         [&] { return XDPSSetContextParameters(unregistered, nullptr, 0, None, 0, nullptr, nullptr, 0); },
         3, nullptr},
        {"a depth for an unregistered context",
         [&] { return XDPSSetContextDepth(unregistered, screen, depth); }, 3, nullptr},
        {"a push on an unregistered context",
         [&] { return XDPSPushContextParameters(unregistered, screen, depth, None, 0, nullptr,
                                                nullptr, XDPSContextScreenDepth, &cookie); },
         3, nullptr},
        {"a pop of an unregistered context",
         [&] { return XDPSPopContextParameters(unregistered); }, 4, nullptr},
        {"component bits of an unregistered context",
         [&] { return _XDPSSetComponentInitialized(unregistered, 4); }, 3, nullptr},
        {"the test of an unregistered context's bits",
         [&] { return _XDPSTestComponentInitialized(unregistered, 4, &result) + 10 * result; },
         3, nullptr},
        {"an echo of an unregistered context",
         [&] { return XDPSChainTextContext(unregistered, True); }, 3, nullptr},
        {"nothing asked",
         [&] { return XDPSSetContextParameters(ctx, screen, depth, window, 100, nullptr, nullptr, 0); },
         0, nullptr},
        {"the screen's own depth", [&] { return XDPSSetContextDepth(ctx, screen, depth); }, 0,
         "setXgcdrawablecolor"},
        {"another depth of the screen", [&] { return XDPSSetContextDepth(ctx, screen, 1); }, 0,
         "setXgcdrawablecolor"},
        {"a depth the screen lacks", [&] { return XDPSSetContextDepth(ctx, screen, 7); }, 4,
         nullptr},
        {"a screen of another display",
         [&] { return XDPSSetContextDepth(ctx, DefaultScreenOfDisplay(other), depth); }, 4,
         nullptr},
        {"no screen", [&] { return XDPSSetContextDepth(ctx, nullptr, depth); }, 4, nullptr},
        {"a drawable without height",
         [&] { return XDPSSetContextParameters(ctx, nullptr, 0, window, 0, nullptr, nullptr,
                                               XDPSContextDrawable); },
         4, nullptr},
        {"a drawable of negative height", [&] { return XDPSSetContextDrawable(ctx, window, -5); },
         4, nullptr},
        {"no drawable and no height", [&] { return XDPSSetContextDrawable(ctx, None, 0); }, 0,
         "setXgcdrawable"},
        {"a drawable and its height", [&] { return XDPSSetContextDrawable(ctx, window, 100); }, 0,
         "setXgcdrawable"},
        {"colour and gray maps on different colormaps",
         [&] { return XDPSSetContextParameters(ctx, nullptr, 0, None, 0, &rgb, &elsewhere,
                                               XDPSContextRGBMap | XDPSContextGrayMap); },
         4, nullptr},
        {"a gray map alone on another colormap",
         [&] { return XDPSSetContextGrayMap(ctx, &elsewhere); }, 0, "setXgcdrawablecolor"},
        {"the default maps",
         [&] { return XDPSSetContextParameters(ctx, screen, 0, window, 0, nullptr, nullptr,
                                               XDPSContextRGBMap | XDPSContextGrayMap); },
         0, "setXgcdrawablecolor"},
        {"an echo switched on a second time", [&] { return XDPSChainTextContext(ctx, True); }, 0,
         nullptr},
    };

    std::vector<int> statuses;
    std::vector<std::string> echoes;
    std::string firstEcho;
    {
        // The inner block ends the capture before the first check below that can print a long
        // report.
        StdoutCapture out;
        EXPECT_EQ(XDPSChainTextContext(ctx, True), 0);
        // Shows that the echo works at all; without it the cases that expect nothing would pass on
        // a dead echo.
        DPSsetgray(ctx, 0.5);
        firstEcho = out.take();
        for (const Case &c : cases) {
            statuses.push_back(c.call());
            // Taken before the wait, so that the entry holds what the call itself sent and nothing
            // else.
            echoes.push_back(out.take());
            // The wait goes through the echo too.
            DPSWaitContext(ctx);
            out.take();
        }
        // Switched off, the context's input is no longer copied.
        EXPECT_EQ(XDPSChainTextContext(ctx, False), 0);
        DPSsetgray(ctx, 0.25);
        echoes.push_back(out.take());
        DPSWaitContext(ctx);
    }

    EXPECT_EQ(occurrences(firstEcho, "setgray"), 1u) << firstEcho;
    // echoes has one entry more than cases, the one taken after the echo was switched off, so the
    // index runs over cases and the last entry is checked separately.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statuses[i], c.status);
        // A setting must go out exactly once: sending it twice fails like not sending it. A
        // refused call must leave the echo empty, so nothing is sent before its arguments have
        // been judged.
        if (c.sent)
            EXPECT_EQ(occurrences(echoes[i], c.sent), 1u) << echoes[i];
        else
            EXPECT_EQ(echoes[i], "");
    }
    EXPECT_EQ(echoes.back(), "");
    EXPECT_TRUE(recorded::errorCodes.empty()) << recorded::text;

    // Unregistered while the context still exists, since the call needs it; the destruction
    // follows.
    XDPSUnregisterContext(ctx);
    DPSDestroyContext(unregistered);
    DPSDestroyContext(ctx);
    XFreeColormap(dpy, second);
    XDestroyWindow(dpy, window);
    XCloseDisplay(other);
}

TEST_F(Share, ParametersPointTheContextAtDrawablesAndOrigins)
{
    Window window = mappedWindow(dpy, 0, 0, 200, 100);
    Pixmap pixmap = XCreatePixmap(dpy, window, 200, 100, unsigned(DefaultDepth(dpy, 0)));
    GC fill = XCreateGC(dpy, pixmap, 0, nullptr);
    // A new pixmap's contents are undefined, so it is painted white first; otherwise stray black
    // pixels could upset the outside count.
    XSetForeground(dpy, fill, white);
    XFillRectangle(dpy, pixmap, fill, 0, 0, 200, 100);
    DPSContext ctx = contextOn(dpy, window, 100, true);
    ASSERT_NE(ctx, nullptr);
    Screen *screen = DefaultScreenOfDisplay(dpy);
    int depth = DefaultDepth(dpy, 0);

    // The pixmap, with the origin 50 rows down from its top: the current
    // matrix follows each new origin.
    ASSERT_EQ(XDPSSetContextParameters(ctx, screen, depth, pixmap, 50, nullptr, nullptr,
                                       XDPSContextScreenDepth | XDPSContextDrawable),
              0);
    draw(ctx, "0 setgray 0 0 10 10 rectfill\n");
    // PostScript's y runs upwards from the origin at row 50, so a height of 10 covers rows 40 to
    // 49.
    Count first = count(dpy, pixmap, 200, 100, black, {0, 40, 10, 50});
    EXPECT_EQ(first.inside, 100);
    EXPECT_EQ(first.outside, 0);

    // Pushed: the window with the origin at its bottom; popped: the pixmap again.
    DPSPointer cookie = nullptr;
    ASSERT_EQ(XDPSPushContextParameters(ctx, screen, depth, window, 100, nullptr, nullptr,
                                        XDPSContextScreenDepth | XDPSContextDrawable, &cookie),
              0);
    // No colour is set here: the black from before the push stays in force. With the origin at row
    // 100, y from 20 to 30 becomes rows 70 to 79.
    draw(ctx, "20 20 10 10 rectfill\n");
    ASSERT_EQ(XDPSPopContextParameters(cookie), 0);
    draw(ctx, "40 0 10 10 rectfill\n");
    Count inWindow = count(dpy, window, 200, 100, black, {20, 70, 30, 80});
    EXPECT_EQ(inWindow.inside, 100);
    EXPECT_EQ(inWindow.outside, 0);
    // The box spans both squares, at x 0 and x 40, with a white gap between them: 100 + 100 black
    // pixels out of 500. The second one sits on the same rows as the first, so the pop brought
    // back the old origin as well as the pixmap.
    Count second = count(dpy, pixmap, 200, 100, black, {0, 40, 50, 50});
    EXPECT_EQ(second.inside, 200);
    EXPECT_EQ(second.outside, 0);
    EXPECT_TRUE(recorded::errorCodes.empty()) << recorded::text;

    XDPSUnregisterContext(ctx);
    DPSDestroyContext(ctx);
    XFreeGC(dpy, fill);
    XFreePixmap(dpy, pixmap);
    XDestroyWindow(dpy, window);
}

// On a display with a colormap, the agent draws through the cube and ramp
// the context was given: each number must land in its place.
TEST_F(Share, ColourCubeAndGrayRampReachTheDrawing)
{
    // An 8 bit screen whose default visual is PseudoColor (class 3), where a pixel is an index
    // into the colormap.
    harness::PrivateXvfb pseudo({"-screen", "0", "320x240x8", "-cc", "3"});
    ASSERT_TRUE(pseudo.started());
    Display *d = XOpenDisplay(pseudo.display().c_str());
    ASSERT_NE(d, nullptr);
    Window window = mappedWindow(d, 0, 0, 100, 40);
    DPSContext ctx = contextOn(d, window, 40, true);
    ASSERT_NE(ctx, nullptr);

    Colormap colormap = DefaultColormap(d, 0);
    // A colour's pixel is the base plus each level times its multiplier; a maximum of 1 leaves the
    // levels 0 and 1. The ramp uses the red fields for gray. No colours are allocated, as the test
    // compares pixel numbers and not what they look like.
    XStandardColormap cube = {}, ramp = {};
    cube.colormap = ramp.colormap = colormap;
    cube.red_max = cube.green_max = cube.blue_max = 1;
    cube.red_mult = 4;
    cube.green_mult = 2;
    cube.blue_mult = 1;
    cube.base_pixel = 100;
    ramp.red_max = 1;
    ramp.red_mult = 3;
    ramp.base_pixel = 60;
    // The screen, depth and drawable may be empty because the flags ask for the two maps alone.
    ASSERT_EQ(XDPSSetContextParameters(ctx, nullptr, 0, None, 0, &cube, &ramp,
                                       XDPSContextRGBMap | XDPSContextGrayMap),
              0);
    draw(ctx, "1 0 0 setrgbcolor 0 0 10 40 rectfill 0 1 0 setrgbcolor 10 0 10 40 rectfill "
              "0 0 1 setrgbcolor 20 0 10 40 rectfill 1 1 0 setrgbcolor 30 0 10 40 rectfill "
              "0 setgray 40 0 10 40 rectfill 1 setgray 50 0 10 40 rectfill\n");
    // The x values are the middles of six bars, each 10 wide. Red is 100 + 4, green 100 + 2, blue
    // 100 + 1 and yellow 100 + 4 + 2; black is 60 and white 60 + 3. Since the multipliers differ,
    // a mix-up of two of them would show.
    const struct {
        int x;
        unsigned long pixel;
    } expected[] = {{5, 104}, {15, 102}, {25, 101}, {35, 106}, {45, 60}, {55, 63}};
    XImage *image = XGetImage(d, window, 0, 0, 100, 40, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (const auto &e : expected)
        EXPECT_EQ(XGetPixel(image, e.x, 20), e.pixel) << "at x " << e.x;
    XDestroyImage(image);
    EXPECT_TRUE(recorded::errorCodes.empty()) << recorded::text;

    XDPSUnregisterContext(ctx);
    DPSDestroyContext(ctx);
    XDPSFreeDisplayInfo(d);
    XCloseDisplay(d);
}

TEST_F(Share, AGraphicsStateKeptAsAUserObjectDrawsTheSamePixels)
{
    Window first = mappedWindow(dpy, 0, 0, 200, 100);
    Window second = mappedWindow(dpy, 220, 0, 200, 100);
    DPSContext ctx = contextOn(dpy, first, 100);
    ASSERT_NE(ctx, nullptr);
    const char shape[] = "0 0 20 10 rectfill\n";

    // The translation and scale put the 20 by 10 shape at x 30 to 70 and y 10 to 30, which is rows
    // 70 to 89. The colour is 0.2, 0.4 and 0.6 of 255: 51, 102 and 153, or 0x336699.
    draw(ctx, "0.2 0.4 0.6 setrgbcolor 30 10 translate 2 2 scale\n");
    draw(ctx, shape);
    std::vector<unsigned long> reference = pixels(dpy, first, 200, 100);
    EXPECT_EQ(count(dpy, first, 200, 100, 0x336699, {30, 70, 70, 90}).inside, 40 * 20);
    int gstate = 0;
    ASSERT_EQ(XDPSCaptureContextGState(ctx, &gstate), 0);
    EXPECT_NE(gstate, 0);
    DPSWaitContext(ctx);

    // Another colour, matrix and drawable, then the kept state again.
    XClearWindow(dpy, first);
    // initgraphics drops the translation and scale, so the shape next covers 20 by 10 pixels in
    // the corner of the second window.
    draw(ctx, "initgraphics 1 0 0 setrgbcolor\n");
    ASSERT_EQ(XDPSSetContextDrawable(ctx, second, 100), 0);
    draw(ctx, shape);
    EXPECT_EQ(count(dpy, second, 200, 100, 0xFF0000, {0, 90, 20, 100}).inside, 20 * 10);
    // This one call has to bring back the colour, the matrix and the first window together;
    // nothing else is set before the shape is drawn.
    ASSERT_EQ(XDPSSetContextGState(ctx, gstate), 0);
    draw(ctx, shape);
    // The window was cleared in between, so equality shows a fresh drawing, in the same place and
    // colour, and not the old pixels left standing.
    EXPECT_EQ(pixels(dpy, first, 200, 100), reference);
    EXPECT_EQ(count(dpy, second, 200, 100, 0xFF0000, {0, 90, 20, 100}).outside, 0);

    // Updated in green; a push of it is undone by the pop.
    draw(ctx, "0 1 0 setrgbcolor\n");
    // Stores the present state under the index already held, so gstate stays valid and now means
    // green.
    ASSERT_EQ(XDPSUpdateContextGState(ctx, gstate), 0);
    // Blue on the second window is now the current state, distinct in both colour and drawable
    // from the green one about to be pushed.
    draw(ctx, "0 0 1 setrgbcolor\n");
    ASSERT_EQ(XDPSSetContextDrawable(ctx, second, 100), 0);
    DPSPointer cookie = nullptr;
    ASSERT_EQ(XDPSPushContextGState(ctx, gstate, &cookie), 0);
    draw(ctx, shape);
    ASSERT_EQ(XDPSPopContextGState(cookie), 0);
    // initmatrix gives plain coordinates again, so the square lands at x 100 to 110 in the bottom
    // ten rows. Blue in the second window proves that the pop restored both colour and drawable.
    draw(ctx, "initmatrix 100 0 10 10 rectfill\n");
    EXPECT_EQ(count(dpy, first, 200, 100, 0x00FF00, {30, 70, 70, 90}).inside, 40 * 20);
    EXPECT_EQ(count(dpy, second, 200, 100, 0x0000FF, {100, 90, 110, 100}).inside, 10 * 10);

    // Other objects: what was on the operand stack, under a new index.
    draw(ctx, "(kept)\n");
    long object = DPSDefineAsUserObj(ctx);
    EXPECT_NE(object, 0);
    // Executing a string object pushes it, so print gets the kept string; flush sends it on
    // without a line end.
    draw(ctx, std::to_string(object) + " execuserobject print flush\n");
    EXPECT_EQ(recorded::text, "kept");
    EXPECT_TRUE(recorded::errorCodes.empty()) << recorded::text;

    // Freed, neither is there any more: the slot holds null.
    ASSERT_EQ(XDPSFreeContextGState(ctx, gstate), 0);
    DPSUndefineUserObj(ctx, object);
    recorded::text.clear();
    draw(ctx, std::to_string(object) + " execuserobject type == " + std::to_string(gstate) +
                  " execuserobject type == flush\n");
    EXPECT_EQ(recorded::text, "nulltype\nnulltype\n");
    // The call still answers 0: its status does not cover what the PostScript does when it runs.
    // The error for the null object arrives later, hence the wait before looking.
    ASSERT_EQ(XDPSSetContextGState(ctx, gstate), 0);
    DPSWaitContext(ctx);
    // An assertion, because the next line reads the first element, which an empty list does not
    // have.
    ASSERT_FALSE(recorded::errorCodes.empty());
    EXPECT_EQ(recorded::errorCodes[0], DPS_ERR_POSTSCRIPT);

    DPSDestroyContext(ctx);
    XDestroyWindow(dpy, first);
    XDestroyWindow(dpy, second);
}

} // namespace
