// The harness on its own, without the framework: widgets found and pressed
// inside a dialog's shell, a window manager's close, child processes, the
// private X server and the watchdog.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Harness.h"
#include "ScratchDirectory.h"

namespace {
void count(Widget, XtPointer counter, XtPointer)
{
    ++*static_cast<int*>(counter);
}

// One toolkit for the suite: Motif keeps what it caches for a display.
class HarnessGui : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        top = harness::openToolkit("HarnessTest", &app);
        XtVaSetValues(top, XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, nullptr);
        XtRealizeWidget(top);
    }

    static XtAppContext app;
    static Widget top;
};

XtAppContext HarnessGui::app;
Widget HarnessGui::top;

TEST_F(HarnessGui, FindsPressesAndClosesADialog)
{
    Widget dialog = XmCreateQuestionDialog(top, const_cast<char*>("question"), nullptr, 0);
    int oks = 0, closes = 0;
    XtAddCallback(dialog, XmNokCallback, count, &oks);
    Atom deleteWindow = XInternAtom(XtDisplay(top), "WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(XtParent(dialog), deleteWindow, count, &closes);

    // Under its shell, which XtNameToWidget does not look through.
    Widget ok = harness::findWidget(top, "question.OK");
    ASSERT_EQ(ok, XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
    EXPECT_EQ(harness::findWidget(top, "*OK"), ok);
    EXPECT_EQ(harness::findAllWidgets(top, "question").size(), 1u);
    EXPECT_EQ(harness::shellOf(ok), XtParent(dialog));
    EXPECT_FALSE(harness::isShown(ok));

    // Pressed once it is shown, as an answer to a dialog posted later.
    harness::pressWhenShown(app, top, "question.OK");
    XtManageChild(dialog);
    EXPECT_TRUE(harness::runUntil(app, [&] { return oks == 1; }, 5000));

    XtManageChild(dialog);
    harness::processPending(app);
    EXPECT_TRUE(harness::isShown(ok));
    harness::closeWindow(dialog);
    EXPECT_TRUE(harness::runUntil(app, [&] { return closes == 1; }, 5000));

    XtSetSensitive(ok, False);
    EXPECT_FALSE(harness::pressButton(ok));
    EXPECT_EQ(oks, 1);
    XtSetSensitive(ok, True);
    EXPECT_TRUE(harness::pressButton(ok));
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(harness::labelText(ok), "OK");
}

// Ctrl+/ in an extended-select list: every row, and the list says so once.
TEST_F(HarnessGui, SelectsEveryRowOfAList)
{
    Widget shell = XtVaCreatePopupShell("listShell", topLevelShellWidgetClass, top,
                                        XmNmappedWhenManaged, False, nullptr);
    Widget list = XmCreateScrolledList(shell, const_cast<char*>("list"), nullptr, 0);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    for (const char* row : {"one", "two", "three"}) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(row));
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    int told = 0;
    XtAddCallback(list, XmNextendedSelectionCallback, count, &told);
    XtManageChild(list);
    XtRealizeWidget(shell);

    harness::selectAllRows(list);
    int selected = 0;
    XtVaGetValues(list, XmNselectedItemCount, &selected, nullptr);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(told, 1);
}

struct ChildCase {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string input;
    int exitCode;
    std::string output;
};

const ChildCase childCases[] = {
    {"status and both streams", {"sh", "-c", "echo out; echo err >&2; exit 3"}, {}, "", 3,
     "out\nerr\n"},
    {"standard input", {"cat"}, {}, "a line\nand more", 0, "a line\nand more"},
    {"variable set", {"sh", "-c", "echo $HARNESS_VALUE"}, {"HARNESS_VALUE=set here"}, "", 0,
     "set here\n"},
    {"variable removed", {"sh", "-c", "echo ${HOME-none}"}, {"HOME"}, "", 0, "none\n"},
    {"program missing", {"/nonexistent/program"}, {}, "", 127,
     "cannot run /nonexistent/program: No such file or directory\n"},
};

TEST(RunChild, CollectsStatusAndOutput)
{
    for (const ChildCase& c : childCases) {
        SCOPED_TRACE(c.name);
        harness::ChildResult r = harness::runChild(c.argv, c.env, 20, c.input);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.output, c.output);
    }
}

TEST(RunChild, ReportsSignalsAndTimeouts)
{
    harness::ChildResult killed = harness::runChild({"sh", "-c", "kill -TERM $$"});
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGTERM);

    harness::ChildResult slow = harness::runChild({"sleep", "30"}, {}, 1);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.exited);
}

TEST(RunForked, ReturnsWhatTheCopyReturnsAndLeavesThisProcessAlone)
{
    static int state = 1;
    harness::ChildResult copy = harness::runForked([] {
        state = 2;
        return std::string(70000, 'x') + std::to_string(state);  // more than a pipe holds
    });
    EXPECT_TRUE(copy.exited);
    EXPECT_EQ(copy.exitCode, 0);
    EXPECT_EQ(copy.output, std::string(70000, 'x') + "2");
    EXPECT_EQ(state, 1);

    harness::ChildResult killed = harness::runForked([]() -> std::string {
        raise(SIGTERM);
        return "not reached";
    });
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGTERM);

    harness::ChildResult slow = harness::runForked([] {
        sleep(30);
        return std::string();
    }, 1);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.exited);
}

// A test program in a folder other users cannot enter (a clone in a folder
// of mode 0700) still runs again as another user, reads the files it hands
// over, has a home and a temporary folder it may write, and leaves nothing
// behind. The test runs in three stages, told apart by HARNESS_RUN_AS_STAGE:
// here, a copy of this program in a closed folder, and that copy as nobody.
TEST(RunSelfAs, RunsFromAFolderClosedToTheUser)
{
    const std::string filter = "--gtest_filter=RunSelfAs.RunsFromAFolderClosedToTheUser";
    const char* stage = getenv("HARNESS_RUN_AS_STAGE");
    const char* note = getenv("HARNESS_NOTE");
    if (stage && std::string(stage) == "user") {
        EXPECT_NE(geteuid(), 0u);
        ASSERT_TRUE(note);
        std::ifstream handed(harness::handedFile(note));
        std::string text;
        std::getline(handed, text);
        EXPECT_EQ(text, "handed over");
        for (const char* variable : {"HOME", "TMPDIR"}) {
            std::string file = std::string(getenv(variable)) + "/written";
            EXPECT_TRUE(std::ofstream(file) << "x") << variable;
        }
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        std::printf("folder: %s\n", std::string(self).substr(0, std::string(self).rfind('/')).c_str());
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may run a program as another user";
    if (stage && std::string(stage) == "root") {
        ASSERT_TRUE(note);
        harness::ChildResult r =
            harness::runSelfAs("nobody", {filter}, {"HARNESS_RUN_AS_STAGE=user"}, 60, {note});
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
        EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
        size_t at = r.output.find("folder: ");
        ASSERT_NE(at, std::string::npos) << r.output;
        std::string folder = r.output.substr(at + 8, r.output.find('\n', at) - at - 8);
        EXPECT_NE(access(folder.c_str(), F_OK), 0) << folder << " is left";
        return;
    }
    harness::ScratchDirectory closed("closed");
    std::string copy = closed / "harness_test";
    std::string handed = closed / "note";
    ASSERT_TRUE(std::ofstream(handed) << "handed over\n");
    {
        std::ifstream from("/proc/self/exe", std::ios::binary);
        std::ofstream to(copy, std::ios::binary);
        ASSERT_TRUE(to << from.rdbuf());
    }
    ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
    struct stat st;
    ASSERT_EQ(stat(closed.path().c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 077, 0u) << "the folder must be closed to others";
    harness::ChildResult r = harness::runChild(
        {copy, filter}, {"HARNESS_RUN_AS_STAGE=root", "HARNESS_NOTE=" + handed}, 120);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
}

// A test run by CTest gets a temporary directory of its own, which goes
// however the test ends, once nothing it started uses it any more.
TEST(PrivateTmpdir, GoesWhenTheTestAndWhatItStartedHaveEnded)
{
    const char* launcher = getenv("WITH_PRIVATE_TMPDIR");
    ASSERT_TRUE(launcher);
    const std::string parent = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    // A folder made in /tmp for another user, listed as the test's own.
    const std::string outside = std::string("echo $TMPDIR; o=$(mktemp -d /tmp/harness-outside-XXXXXX); echo $o; "
                                            "touch $o/f; echo $o >>$TMPDIR/") +
                                harness::kOutsideFoldersFile + "; kill -KILL $$";
    struct Case {
        const char* how;
        std::string script;  // prints its TMPDIR first, then a folder it made outside
        bool exited;
        int status;          // exit status, or the signal that ended it
        bool childLeft;      // a child still uses the folder after the end
    } cases[] = {
        {"ends by itself, a folder closed inside",
         "echo $TMPDIR; mkdir $TMPDIR/d && touch $TMPDIR/d/f && chmod 500 $TMPDIR/d; exit 3", true,
         3, false},
        {"killed", "echo $TMPDIR; touch $TMPDIR/f; kill -KILL $$", false, SIGKILL, false},
        {"a child goes on after it",
         "echo $TMPDIR; (i=0; while [ ! -e $TMPDIR/go ] && [ $i -lt 600 ]; do sleep 0.05; "
         "i=$((i+1)); done; touch $TMPDIR/late) >/dev/null 2>&1 &",
         true, 0, true},
        {"killed with a folder of its own in /tmp", outside, false, SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        harness::ChildResult r = harness::runChild({launcher, "sh", "-c", c.script}, {}, 60);
        EXPECT_EQ(r.exited, c.exited);
        EXPECT_EQ(c.exited ? r.exitCode : r.signal, c.status);
        std::string folder = r.output.substr(0, r.output.find('\n'));
        std::string second = r.output.size() > folder.size() ? r.output.substr(folder.size() + 1) : "";
        std::string made = second.substr(0, second.find('\n'));
        ASSERT_EQ(folder.compare(0, parent.size() + 1, parent + "/"), 0) << r.output;
        if (c.childLeft) {
            EXPECT_EQ(access(folder.c_str(), F_OK), 0) << "gone while the child uses it";
            std::ofstream(folder + "/go") << "";
        }
        bool gone = false;
        for (int i = 0; i < 2000 && !gone; i++) {
            gone = access(folder.c_str(), F_OK) != 0;
            if (!gone)
                usleep(10 * 1000);
        }
        EXPECT_TRUE(gone) << folder;
        if (!made.empty()) {
            EXPECT_NE(access(made.c_str(), F_OK), 0) << made << " is left";
        }
    }
}

TEST(PrivateXvfb, ServesUntilDestroyed)
{
    pid_t pid;
    {
        harness::PrivateXvfb server;
        ASSERT_TRUE(server.started());
        pid = server.pid();
        std::string display = server.display();
        const char* shared = getenv("DISPLAY");
        if (shared) {
            EXPECT_NE(display, shared);
        }
        Display* dpy = XOpenDisplay(display.c_str());
        ASSERT_NE(dpy, nullptr);
        XCloseDisplay(dpy);
    }
    // Gone and reaped. (Not "its display refuses connections": a test running
    // beside this one may have been given the same display number since.)
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// A test that ends without cleaning up (a crash, a watchdog) takes what it
// started with it: a server it never destroyed, and a child it never waited for.
TEST(PrivateXvfb, EndsWithATestThatDiesWithoutCleaningUp)
{
    harness::ChildResult died = harness::runForked([] {
        auto* server = new harness::PrivateXvfb();  // never destroyed
        pid_t sleeper = harness::startChild({"sleep", "60"}, "/dev/null");
        return std::to_string(server->pid()) + " " + std::to_string(sleeper);
    });
    ASSERT_TRUE(died.exited) << died.output;
    pid_t server = 0, sleeper = 0;
    ASSERT_EQ(std::sscanf(died.output.c_str(), "%d %d", &server, &sleeper), 2) << died.output;
    ASSERT_GT(server, 0);
    ASSERT_GT(sleeper, 0);
    // Ended (gone, or a zombie waiting for whoever inherited it).
    auto ended = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        size_t paren = line.rfind(')');
        return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
    };
    for (int i = 0; i < 500 && !(ended(server) && ended(sleeper)); i++)
        usleep(10 * 1000);
    EXPECT_TRUE(ended(server));
    EXPECT_TRUE(ended(sleeper));
}

TEST(WatchdogDeathTest, StopsAHangingTestWithAMessage)
{
    EXPECT_EXIT(
        {
            harness::Watchdog watchdog(100, "the nap");
            sleep(20);
        },
        testing::ExitedWithCode(124), "watchdog: the nap did not finish within 100 ms");
}

// Gone before its time, it never fires: the process lives on past it and
// says nothing.
TEST(WatchdogDeathTest, StaysQuietWhenTheWorkEndsInTime)
{
    EXPECT_EXIT(
        {
            { harness::Watchdog watchdog(100, "the quick work"); }
            usleep(400 * 1000);
            std::fprintf(stderr, "still here");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^still here$");
}
}
