// The kernwright program as a user starts it, on an X server of the test's
// own: its main window comes up, the window manager's save-yourself gets the
// command line to restart it with, the menus answer the keyboard, and File >
// Exit ends it with status 0, with nothing on standard error.
#include "CatalogTest.h"

#include <gmock/gmock.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kMainWindow = "Vorel Kernwright";

// A connection of the test's own to the program's server, acting as its
// window manager would.
class WindowManagerSide {
  public:
    explicit WindowManagerSide(const std::string& display)
        : _display(XOpenDisplay(display.c_str()))
    {
    }
    ~WindowManagerSide()
    {
        if (_display)
            XCloseDisplay(_display);
    }
    WindowManagerSide(const WindowManagerSide&) = delete;
    WindowManagerSide& operator=(const WindowManagerSide&) = delete;

    bool open() const { return _display != nullptr; }

    // The top-level window on the screen titled `title` (Motif's own hidden
    // shell bears the program's title too).
    Window find(const std::string& title) { return findBelow(DefaultRootWindow(_display), title); }

    std::vector<std::string> protocols(Window window)
    {
        std::vector<std::string> names;
        Atom* atoms = nullptr;
        int count = 0;
        if (XGetWMProtocols(_display, window, &atoms, &count)) {
            for (int i = 0; i < count; i++) {
                char* name = XGetAtomName(_display, atoms[i]);
                names.push_back(name);
                XFree(name);
            }
            XFree(atoms);
        }
        return names;
    }

    // Asks the program to save itself and waits until it has set WM_COMMAND.
    std::vector<std::string> saveYourself(Window window)
    {
        XDeleteProperty(_display, window, XA_WM_COMMAND);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(_display, "WM_SAVE_YOURSELF",
                                                                False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(_display, window, False, NoEventMask, &event);
        XFlush(_display);
        for (int tries = 0; tries < 200; tries++) {
            char** argv = nullptr;
            int argc = 0;
            if (XGetCommand(_display, window, &argv, &argc)) {
                std::vector<std::string> words(argv, argv + argc);
                XFreeStringList(argv);
                return words;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return {"(no WM_COMMAND)"};
    }

    void setMapped(Window window, bool mapped)
    {
        if (mapped)
            XMapWindow(_display, window);
        else
            XUnmapWindow(_display, window);
        XSync(_display, False);
        for (int tries = 0; tries < 200 && viewable(window) != mapped; tries++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Let the program read its map event before it is asked anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

  private:
    bool viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(_display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    Window findBelow(Window parent, const std::string& title)
    {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; i++) {
            char* name = nullptr;
            if (XFetchName(_display, children[i], &name) && name) {
                if (title == name && viewable(children[i]))
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    Display* _display;
};

class KernwrightProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new harness::PrivateXvfb(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->started()); }

    std::unique_ptr<QenProgram> start(const UserTree& tree, const std::vector<std::string>& args)
    {
        return std::make_unique<QenProgram>(server->display(), args, tree.environment(1000),
                                            "tests/harness/kernwright-sandboxed");
    }

    static harness::PrivateXvfb* server;
};

harness::PrivateXvfb* KernwrightProgram::server;

TEST_F(KernwrightProgram, SaveYourselfGivesTheCommandLineToRestartWith)
{
    UserTree tree;
    auto kernwright = start(tree, {"-splashtime", "0", "-rootDirectory", "/opt/kw",
                                   "-rootdirectory", "/srv/kw", "-iconX", "10", "-geometry",
                                   "+40+50", "-iconic", "-debug"});
    ASSERT_TRUE(kernwright->waitForWindow(kMainWindow)) << kernwright->output();
    WindowManagerSide wm(server->display());
    ASSERT_TRUE(wm.open());
    Window window = wm.find(kMainWindow);
    ASSERT_NE(window, 0u);
    EXPECT_THAT(wm.protocols(window), ::testing::Contains("WM_SAVE_YOURSELF"));

    // -rootDirectory and -iconic of the first start are not carried over;
    // the program's name is its commandName; a second save replaces what the
    // first appended.
    const std::vector<std::string> kept = {"kernwright", "-splashtime", "0", "-rootdirectory",
                                           "/srv/kw", "-debug"};
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"-geometry", "+40+50", "-iconX", "10"});
    EXPECT_EQ(wm.saveYourself(window), expected);
    EXPECT_EQ(wm.saveYourself(window), expected);

    // -iconic only while the window is unmapped.
    wm.setMapped(window, false);
    std::vector<std::string> iconic = wm.saveYourself(window);
    ASSERT_FALSE(iconic.empty());
    EXPECT_EQ(iconic.back(), "-iconic");
    EXPECT_EQ(std::count(iconic.begin(), iconic.end(), "-geometry"), 1);
    wm.setMapped(window, true);
    EXPECT_EQ(wm.saveYourself(window), expected);

    EXPECT_EQ(kernwright->errors(), "");
}

TEST_F(KernwrightProgram, MenusAnswerTheKeyboardAndFileExitEndsWithZero)
{
    UserTree tree;
    auto kernwright = start(tree, {"-splashtime", "0"});
    ASSERT_TRUE(kernwright->waitForWindow(kMainWindow)) << kernwright->output();

    // Info > Document through its accelerator; OK takes the text down.
    kernwright->type(kMainWindow, "ctrl+o");
    ASSERT_TRUE(kernwright->waitForWindow("Info")) << kernwright->output();
    kernwright->type("Info", "Return");
    for (int tries = 0; tries < 100 && kernwright->windowShown("Info"); tries++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(kernwright->windowShown("Info"));

    // The first button through the keyboard, Browse Fonts: Return on it
    // shows the browse panel (the agent beside the program draws), Escape
    // takes it down.
    kernwright->type(kMainWindow, std::vector<std::string>{"Tab", "Return"});
    EXPECT_TRUE(kernwright->waitForWindow("Browse Fonts", 10000)) << kernwright->output();
    kernwright->type("Browse Fonts", "Escape");
    for (int tries = 0; tries < 100 && kernwright->windowShown("Browse Fonts"); tries++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(kernwright->windowShown("Browse Fonts"));

    // File > Exit: the menu bar, its first menu, the entry's mnemonic.
    kernwright->type(kMainWindow, std::vector<std::string>{"F10", "Down", "e"});
    EXPECT_EQ(kernwright->waitForExit(), 0) << kernwright->output();
    // Nothing but the library's word that it started the agent for the panel.
    EXPECT_EQ(kernwright->errors(),
              "%% DPS Client Library Warning:\n   Auto-launching DPS NX agent.\n");
    EXPECT_EQ(kernwright->standardOutput(), "");
}

} // namespace
