// The window registry of the application object, without an X server:
// windows that are never initialized have no widgets, only registrations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "MainWindow.h"
#include "MsgWindow.h"
#include "QuitCmd.h"

namespace {
// Shared by all test windows, so it shows the order across both kinds. Tests clear it before each
// operation they check.
std::vector<std::string> visits;

// Windows here are never deleted (deleting the last one ends the process):
// they stay reachable from here, a list no destructor frees, to the end.
std::vector<BasicComponent*>* kept = new std::vector<BasicComponent*>;

// Returns the window's own type, so callers can store a TestMain or TestMsg and reach the matching
// overload of registerWindow or unregisterWindow.
template <typename Window>
Window* keep(Window* window)
{
    kept->push_back(window);
    return window;
}

// The overrides record the visit and do not call the base class, because these windows are never
// initialized and have no widgets to act on.
class TestMain : public MainWindow {
  public:
    explicit TestMain(const char* name) : MainWindow(name) {}
    void manage() override { visits.push_back(std::string(name()) + ".manage"); }
    void unmanage() override { visits.push_back(std::string(name()) + ".unmanage"); }
    void iconify() override { visits.push_back(std::string(name()) + ".iconify"); }

  protected:
    Widget createWorkArea(Widget) override { return nullptr; }
};

class TestMsg : public MsgWindow {
  public:
    explicit TestMsg(const char* name) : MsgWindow(name) {}
    void manage() override { visits.push_back(std::string(name()) + ".manage"); }
    void unmanage() override { visits.push_back(std::string(name()) + ".unmanage"); }
    void iconify() override { visits.push_back(std::string(name()) + ".iconify"); }

  protected:
    Widget createWorkArea(Widget) override { return nullptr; }
};

struct Visit {
    const char* operation;
    std::function<void(Application&)> run;
};

// Each operation is run against the same registry, so a difference in visiting order between them
// would show.
const Visit operations[] = {
    {"manage", [](Application& app) { app.manage(); }},
    {"unmanage", [](Application& app) { app.unmanage(); }},
    {"iconify", [](Application& app) { app.iconify(); }},
};

// Takes the names by value and edits that copy: "main1" with "manage" becomes "main1.manage".
std::vector<std::string> expected(std::vector<std::string> names, const std::string& operation)
{
    for (std::string& n : names)
        n += "." + operation;
    return names;
}

TEST(WindowRegistry, VisitsMainWindowsThenMessageWindowsInRegistrationOrder)
{
    // Must exist before the windows, whose constructors enter them in its registry.
    Application app("RegistryTest");
    keep(new TestMain("main1"));
    // Kinds are mixed on purpose: creation runs main1, msg1, main2, msg2, while the visits must
    // come as main1, main2, msg1, msg2.
    keep(new TestMsg("msg1"));
    keep(new TestMain("main2"));
    keep(new TestMsg("msg2"));

    for (const Visit& v : operations) {
        SCOPED_TRACE(v.operation);
        visits.clear();
        v.run(app);
        EXPECT_EQ(visits, expected({"main1", "main2", "msg1", "msg2"}, v.operation));
    }
}

TEST(WindowRegistry, UnregisteringAWindowThatIsNotRegisteredChangesNothing)
{
    Application app("RegistryTest");
    TestMain* main = keep(new TestMain("main"));
    TestMsg* gone = keep(new TestMsg("gone"));
    keep(new TestMsg("msg"));

    // Takes the window out of the registry but does not delete it, so the pointer can be passed
    // again below.
    app.unregisterWindow(gone);
    visits.clear();
    app.manage();
    EXPECT_EQ(visits, expected({"main", "msg"}, "manage"));

    app.unregisterWindow(gone);
    // The cast chooses the overload for main windows; a bare nullptr would not say which is meant.
    app.unregisterWindow(static_cast<MainWindow*>(nullptr));
    visits.clear();
    app.manage();
    EXPECT_EQ(visits, expected({"main", "msg"}, "manage"));

    // Registered twice by mistake: one removal takes both entries.
    app.registerWindow(main);
    // The constructor had registered main once already. After this call no entry of it is left,
    // and just msg is visited.
    app.unregisterWindow(main);
    visits.clear();
    app.manage();
    EXPECT_EQ(visits, expected({"msg"}, "manage"));
}

TEST(WindowRegistryDeathTest, ExitsWithZeroWhenTheLastWindowUnregisters)
{
    // The statement runs in a child process, so its exit does not end the test program. The
    // message proves that deleting msg did not exit yet, and status 7 would mean that deleting
    // main had returned.
    EXPECT_EXIT(
        {
            Application app("RegistryTest");
            MainWindow* main = new TestMain("main");
            MsgWindow* msg = new TestMsg("msg");
            delete msg;
            std::fprintf(stderr, "main window left\n");
            delete main;
            std::_Exit(7);
        },
        testing::ExitedWithCode(0), "main window left");
}

// Global because an atexit handler takes no arguments.
MainWindow* lastWindow;

void deleteLastWindow()
{
    delete lastWindow;
    // Printed after the delete, so its presence shows that the destructor returned during exit.
    std::fprintf(stderr, "deleted during exit\n");
}

// A window deleted while the process exits (a static object's destructor,
// an exit handler) must neither call exit again nor change the status.
TEST(WindowRegistryDeathTest, TheLastWindowGoingDuringExitKeepsTheExitStatus)
{
    // Status 3 differs from the 0 of an ordinary last-window exit, so a second exit that replaced
    // the status would be noticed.
    EXPECT_EXIT(
        {
            Application app("RegistryTest");
            lastWindow = new TestMain("main");
            std::atexit(deleteLastWindow);
            Application::guardExit();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "deleted during exit");
}

TEST(WindowRegistryDeathTest, QuitDoesNotExitAgainWhenTheLastWindowGoesDuringExit)
{
    // Here doit starts the exit itself, and the handler deletes the window while it is under way.
    // Status 7 would mean that doit had returned.
    EXPECT_EXIT(
        {
            Application app("RegistryTest");
            lastWindow = new TestMain("main");
            std::atexit(deleteLastWindow);
            QuitCmd quit("quit", 1);
            quit.doit();
            std::_Exit(7);
        },
        testing::ExitedWithCode(0), "deleted during exit");
}
}
