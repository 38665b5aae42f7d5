// Where the sampler and the creator open, as a user sees them on a display
// with a window manager (twm, which frames each window with a title bar):
// with the box anywhere on the screen, near an edge or in a corner, each
// panel opens whole on the screen, frame and all, beside the box where
// there is room for it.
#include <gtest/gtest.h>

#include "BoxFixture.h"
#include "FontSelectionBoxP.h"

#include <X11/Shell.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using boxtest::Family;
using boxtest::TextCapture;

// The size given to the X server in SetUpTestSuite and the limit each frame is checked against.
// The test cases compute their positions from these, so a new size moves them along.
const int screenWidth = 1600, screenHeight = 1200;

// One server, window manager and toolkit serve the whole suite. SetUpTestSuite fills these four in
// and the tests only use them.
harness::PrivateXvfb* server;
harness::WindowManager* manager;
XtAppContext app;
Widget top;

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    // The comparisons are strict, so frames that only touch do not meet: one at x 0 with width 100
    // and one at x 100 stay apart, as 100 < 100 is false.
    bool meets(const Frame& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    std::string text() const
    {
        std::ostringstream out;
        out << width << "x" << height << "+" << x << "+" << y;
        return out.str();
    }
};

// The window as the screen shows it: the window manager's frame around it.
Frame frameOf(Widget shell)
{
    Display* dpy = XtDisplay(shell);
    Window window = XtWindow(shell), root = DefaultRootWindow(dpy);
    // A window manager that frames a window makes it a descendant of its own frame window, so the
    // loop climbs until the parent is the root. An unframed window ends the loop at once and is
    // measured itself.
    for (;;) {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, window, &rootReturn, &parent, &children, &count))
            break;
        // XQueryTree allocates the list of children on each round even though just the parent is
        // wanted.
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        window = parent;
    }
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    // X reports the size without the border, so both borders are added: 500 wide with a border of
    // 2 gives 504. The position is relative to the parent, which is the root here, so it is a
    // screen position.
    return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

bool viewable(Widget shell)
{
    XWindowAttributes a;
    // The order matters: an unrealized shell has no window to ask the server about. A mapped
    // window inside an unmapped frame is not viewable, so this waits for the frame as well.
    return XtIsRealized(shell) && XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a) &&
           a.map_state == IsViewable;
}

// Waits for the window manager to have shown the window, and for its frame
// to stay where it is.
Frame settledFrame(Widget shell)
{
    EXPECT_TRUE(harness::runUntil(app, [&] { return viewable(shell); }, 20000)) << XtName(shell);
    Frame last = frameOf(shell);
    // Three readings in a row must equal the one before them. A change sets the count back to 0,
    // and after 100 rounds the last reading is returned even if the frame still moves.
    for (int same = 0, round = 0; same < 3 && round < 100; round++) {
        harness::runUntil(app, [] { return false; }, 50);
        Frame now = frameOf(shell);
        same = now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height
                   ? same + 1
                   : 0;
        last = now;
    }
    return last;
}

const std::vector<Family> families = {
    {"Vorel MM", {{"Regular", "VorelMM-Regular"}, {"Bold", "VorelMM-Bold"}}},
    {"Nimbus Roman", {{"Regular", "NimbusRoman-Regular"}}},
};

class Placement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new harness::PrivateXvfb(
            {"-screen", "0", std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
        ASSERT_TRUE(server->started());
        // The manager connects to the server's display, so the server has to be up first. DISPLAY
        // is set before the toolkit opens because Xlib reads it when no display name is given.
        manager = new harness::WindowManager(server->display());
        ASSERT_TRUE(manager->started());
        setenv("DISPLAY", server->display().c_str(), 1);
        top = harness::openToolkit("PlacementTest", &app);
        boxtest::mergeBoxResources(top);
    }
    static void TearDownTestSuite()
    {
        // The manager goes before the server it runs on. If the setup stopped early, a pointer
        // that was not set is still null and deleting it does nothing.
        delete manager;
        delete server;
    }

    void SetUp() override
    {
        boxtest::writeStubMMTree(tree, families);
        context = TextCapture::make();
    }

    void TearDown() override
    {
        // The shell is null if the test closed its box. Otherwise the box has to go before the
        // context it was given, and the resource database read from this test's tree is dropped
        // last.
        if (shell)
            XtDestroyWidget(shell);
        harness::processPending(app);
        DPSDestroyContext(context);
        FreePSResourceStorage(1);
    }

    // A box, moved as a user moves it: its frame goes where place() puts
    // it, given the frame's size.
    template <typename Place>
    Frame openBox(Place place)
    {
        shell = XtVaCreatePopupShell("boxShell", topLevelShellWidgetClass, top, nullptr);
        box = XtVaCreateManagedWidget("fontPanel", fontSelectionBoxWidgetClass, shell, XtNcontext, context,
                                      XtNresourcePathOverride, tree.root().c_str(), XtNgetServerFonts, False,
                                      XtNfontName, "VorelMM-Bold", nullptr);
        XtPopup(shell, XtGrabNone);
        Frame first = settledFrame(shell);
        Display* dpy = XtDisplay(shell);
        // The climb of frameOf again, this time for the window itself, since the frame is what
        // gets moved.
        Window frame = XtWindow(shell), root = DefaultRootWindow(dpy);
        for (;;) {
            Window r, parent, *children = nullptr;
            unsigned int n = 0;
            XQueryTree(dpy, frame, &r, &parent, &children, &n);
            if (children)
                XFree(children);
            if (parent == root)
                break;
            frame = parent;
        }
        // The size passed on includes the title bar. For a frame 500 wide, the right edge case
        // gives 1600 - 500 - 90 = 1010, which leaves 90 pixels beside it.
        std::pair<int, int> at = place(first);
        XMoveWindow(dpy, frame, at.first, at.second);
        XSync(dpy, False);
        // Measured again rather than taken from place(), so that the test compares with where the
        // frame really ended up.
        return settledFrame(shell);
    }

    void closeBox()
    {
        XtDestroyWidget(shell);
        // Cleared so that TearDown does not destroy the same shell a second time.
        shell = box = nullptr;
        harness::processPending(app);
    }

    Frame openPanel(const char* button, const char* name)
    {
        EXPECT_TRUE(harness::pressButton(boxtest::child(box, button)));
        Widget panel = harness::findWidget(box, name);
        EXPECT_NE(panel, nullptr) << name;
        // The failure is already recorded. The empty frame returned here lies at 0,0 and passes
        // the screen checks, so the message about the name is the one to look at.
        if (!panel)
            return {};
        return settledFrame(harness::shellOf(panel));
    }

    TempTree tree;
    DPSContext context = nullptr;
    Widget shell = nullptr, box = nullptr;
    harness::Watchdog watchdog{120000, "panel placement"};
};

TEST_F(Placement, ThePanelsOpenWholeOnTheScreenWhereverTheBoxIs)
{
    const struct {
        const char* where;
        std::pair<int, int> (*place)(const Frame& box);
    } cases[] = {
        {"near the right edge",
         [](const Frame& b) { return std::make_pair(screenWidth - b.width - 90, 100); }},
        {"near the bottom edge",
         [](const Frame& b) { return std::make_pair(300, screenHeight - b.height - 5); }},
        {"in the bottom right corner",
         [](const Frame& b) { return std::make_pair(screenWidth - b.width, screenHeight - b.height); }},
        {"at the top left", [](const Frame&) { return std::make_pair(0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Frame boxFrame = openBox(c.place);
        // The box has to be whole on the screen itself before its panels can be judged. In the
        // corner case its right edge is exactly at 1600, which the comparison allows.
        ASSERT_LE(boxFrame.x + boxFrame.width, screenWidth) << boxFrame.text();
        ASSERT_LE(boxFrame.y + boxFrame.height, screenHeight) << boxFrame.text();
        // The sampler is still open when the creator is opened. Each is compared with the box, not
        // with the other panel.
        for (auto panel : {std::make_pair(XtNsamplerButtonChild, "*sampler"),
                           std::make_pair(XtNmultipleMasterButtonChild, "*creator")}) {
            Frame f = openPanel(panel.first, panel.second);
            SCOPED_TRACE(std::string(panel.second) + " at " + f.text() + ", box at " + boxFrame.text());
            EXPECT_GE(f.x, 0);
            EXPECT_GE(f.y, 0);
            EXPECT_LE(f.x + f.width, screenWidth);
            EXPECT_LE(f.y + f.height, screenHeight);
            // Beside the box on its left or its right: the screen has room there.
            EXPECT_FALSE(f.meets(boxFrame));
        }
        closeBox();
    }
}

}  // namespace
