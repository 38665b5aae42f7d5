// The install questions, the progress dialog and the catalog program's
// messages, on real Motif widgets: replies from pressed buttons, a window
// manager's Close, a dialog destroyed while it is waited for, what the
// dialogs show, and an install from the sample disc through the catalog
// program's dialogs.
#include <gtest/gtest.h>

#include "CatalogInstallDialogs.h"
#include "CatalogReader.h"
#include "FontsDirFile.h"
#include "Harness.h"
#include "InstallCatalog.h"
#include "InstallHost.h"
#include "InstallMessages.h"
#include "InstallProgress.h"
#include "InstalledFixtures.h"
#include "OverwriteDialog.h"
#include "ProgressDialog.h"
#include "QuestionDialog.h"
#include "XpmPixmap.h"

#include <Xm/MessageB.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The question tests set a timer that will act on a dialog, then make the call that puts the
// dialog up; the timer fires while that call waits, and its click, close or destroy lets the call
// return. Dialogs are looked up by name below gTop, which is opened once and shared by both
// fixtures, so a dialog made in one test is still there in the next. The catalog fixture adds a
// temporary folder, an open catalog and counters set to zero, then runs real installs whose
// questions and progress go through the same dialogs.
XtAppContext gApp;
Widget gTop;

class InstallQuestions : public ::testing::Test {
protected:
    // One toolkit for every suite: the dialogs live as long as the process.
    static void SetUpTestSuite()
    {
        // The derived fixture inherits this function, so it runs once for each suite; the second
        // call has to leave the toolkit and its dialogs alone.
        if (gTop)
            return;
        gTop = harness::openToolkit("InstallDialogsTest", &gApp);
        XtRealizeWidget(gTop);
    }
};

// Does `act` to the widget at `path` once it is on the screen.
void WhenShown(const char* path, void (*act)(Widget))
{
    // The timer sets itself again until the widget shows, with no limit of its own, so a test that
    // uses it needs a Watchdog to end a wait for a dialog that never comes. Only the pointer
    // `path` is kept, so the string must outlive the wait; the callers pass literals.
    harness::after(gApp, 20, [path, act] {
        Widget w = harness::findWidget(gTop, path);
        if (w && harness::isShown(w))
            act(w);
        else
            WhenShown(path, act);
    });
}

// Closes the window through the window manager's protocol.
void CloseWhenShown(const char* path)
{
    WhenShown(path, harness::closeWindow);
}

// Destroys the dialog's shell.
void DestroyWhenShown(const char* path)
{
    // The path names the message box, whose parent is the shell around it; destroying the parent
    // takes both away while the question is still unanswered.
    WhenShown(path, [](Widget w) { XtDestroyWidget(XtParent(w)); });
}

std::string MessageOf(Widget dialog)
{
    return harness::resourceText(dialog, XmNmessageString);
}

bool Managed(Widget box, unsigned char child)
{
    // A standard button that a dialog does without is still a child of the box, so it is told by
    // being unmanaged, not by being absent.
    return XtIsManaged(XmMessageBoxGetChild(box, child));
}

TEST_F(InstallQuestions, OverwriteRepliesByButton)
{
    struct Row {
        const char* button;
        int reply;
    };
    // OK and Cancel are named with a dot, as direct children of the box; the star lets
    // overwriteAll lie at any depth below it.
    const Row rows[] = {{"overwritedialog.OK", 1}, {"overwritedialog*overwriteAll", 2},
                        {"overwritedialog.Cancel", 3}};
    for (const Row& row : rows) {
        harness::Watchdog watchdog(60000, row.button);
        // This comes before the question, since overwritedialog does not return until it has an
        // answer and nothing after it could press the button.
        harness::pressWhenShown(gApp, gTop, row.button);
        EXPECT_EQ(overwritedialog(gTop, "Font \"Abc\" already exists in /x/fonts. Overwrite?"),
                  row.reply)
            << row.button;
    }
    Widget dialog = harness::findWidget(gTop, "overwritedialog");
    ASSERT_NE(dialog, nullptr);
    // An answer only hides the dialog: the same widget is found after three questions and still
    // holds the last message.
    EXPECT_FALSE(XtIsManaged(dialog));
    EXPECT_EQ(MessageOf(dialog), "Font \"Abc\" already exists in /x/fonts. Overwrite?");
    EXPECT_FALSE(Managed(dialog, XmDIALOG_HELP_BUTTON));
    unsigned char style = 0, defaultButton = 0;
    XtVaGetValues(dialog, XmNdialogStyle, &style, XmNdefaultButtonType, &defaultButton, nullptr);
    EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
    // Return on the dialog therefore gives reply 3, and overwrites nothing.
    EXPECT_EQ(defaultButton, XmDIALOG_CANCEL_BUTTON);
    EXPECT_EQ(harness::findAllWidgets(gTop, "overwritedialog").size(), 1u);  // made once
}

TEST_F(InstallQuestions, CreateQuestionRepliesByButton)
{
    harness::Watchdog watchdog(60000, "create question");
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    // Here yes is 1 and no is 0, unlike overwritedialog, where no is 3; callers cannot treat the
    // two replies alike.
    EXPECT_EQ(questiondialog(gTop, "\"/x/fonts\" doesn't exist. Create it?"), 1);
    harness::pressWhenShown(gApp, gTop, "questiondialog.Cancel");
    EXPECT_EQ(questiondialog(gTop, "\"/x/fonts\" doesn't exist. Create it?"), 0);
    Widget dialog = harness::findWidget(gTop, "questiondialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(MessageOf(dialog), "\"/x/fonts\" doesn't exist. Create it?");
    EXPECT_FALSE(Managed(dialog, XmDIALOG_HELP_BUTTON));
}

TEST_F(InstallQuestions, WindowManagerCloseAnswersNo)
{
    harness::Watchdog watchdog(60000, "questions closed by the window manager");
    // Close has to count as Cancel. If it merely took the window away, the call would go on
    // waiting for a button that is no longer on the screen.
    CloseWhenShown("overwritedialog");
    EXPECT_EQ(overwritedialog(gTop, "Overwrite?"), 3);
    CloseWhenShown("questiondialog");
    EXPECT_EQ(questiondialog(gTop, "Create?"), 0);
    for (const char* name : {"overwritedialog", "questiondialog"})
        EXPECT_FALSE(harness::isShown(harness::findWidget(gTop, name))) << name;
}

TEST_F(InstallQuestions, ADialogDestroyedWhileWaitedForAnswersNoAndComesBack)
{
    harness::Watchdog watchdog(60000, "questions destroyed while waited for");
    DestroyWhenShown("overwritedialog");
    EXPECT_EQ(overwritedialog(gTop, "Overwrite?"), 3);
    DestroyWhenShown("questiondialog");
    EXPECT_EQ(questiondialog(gTop, "Create?"), 0);
    // Xt destroys a widget in two phases, the second once the dispatch in progress has ended, so
    // pending work is finished before the tree is searched for leftovers.
    harness::processPending(gApp);
    EXPECT_TRUE(harness::findAllWidgets(gTop, "overwritedialog").empty());

    // Made again on the next question, and answered as before.
    harness::pressWhenShown(gApp, gTop, "overwritedialog*overwriteAll");
    EXPECT_EQ(overwritedialog(gTop, "Overwrite?"), 2);
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    EXPECT_EQ(questiondialog(gTop, "Create?"), 1);
}

TEST_F(InstallQuestions, TheCatalogProgramMakesNoTheDefaultAnswer)
{
    harness::Watchdog watchdog(60000, "default buttons");
    // The widget is looked up afresh at each call, because an earlier test may have destroyed the
    // dialog and had it made again.
    auto defaultButton = [] {
        unsigned char which = 0;
        XtVaGetValues(harness::findWidget(gTop, "questiondialog"), XmNdefaultButtonType, &which,
                      nullptr);
        return which;
    };
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    EXPECT_EQ(CatalogInstallDialogs.askCreate(gTop, "Create?"), 1);
    EXPECT_EQ(defaultButton(), XmDIALOG_CANCEL_BUTTON);
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    // Both questions use the one dialog, so its default button has to be set each time it is
    // asked: the Cancel that askCreate left must not stay for a plain questiondialog.
    EXPECT_EQ(questiondialog(gTop, "Create?"), 1);
    EXPECT_EQ(defaultButton(), XmDIALOG_OK_BUTTON);
}

TEST_F(InstallQuestions, CatalogMessagesDoNotWait)
{
    // No button press is set up first, as this call returns with the message still on the screen.
    ShowMakepsresOutput(gTop, "makepsres:  Could not identify file /d/notes.txt.\n");
    harness::processPending(gApp);
    Widget dialog = harness::findWidget(gTop, "infodialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(harness::isShown(dialog));
    EXPECT_EQ(MessageOf(dialog), "makepsres:  Could not identify file /d/notes.txt.\n");
    EXPECT_FALSE(Managed(dialog, XmDIALOG_CANCEL_BUTTON));
    EXPECT_FALSE(Managed(dialog, XmDIALOG_HELP_BUTTON));
    char* title = nullptr;
    XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Quenmark");

    // The fonts.dir writer reports through the same dialog.
    TempDir dir;
    InstallUrwPackage(dir.path(), "NimbusSans-Bold");
    InstallHost host = CatalogInstallHost("", "", &CatalogInstallDialogs, gTop);
    {
        // The block confines the size limit to the one write that is meant to fail, so that
        // nothing later in the test meets it.
        FileSizeLimit small(10);
        MakeFontsDir(&host, dir.path().c_str());
    }
    harness::processPending(gApp);
    // The text is the file's path, a colon and the system's reason. It replaces the makepsres
    // message in the dialog already up, so there is still one infodialog.
    EXPECT_EQ(MessageOf(dialog), (dir / "fonts.dir") + ":File too large");
    EXPECT_EQ(harness::findAllWidgets(gTop, "infodialog").size(), 1u);
    EXPECT_TRUE(harness::pressButton(gTop, "infodialog.OK"));
    harness::processPending(gApp);
    EXPECT_FALSE(harness::isShown(dialog));
}

TEST(XpmPixmap, MakesAPixmapAndNamesTheFailure)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the tests run on a private X server";
    // The header reads: 2 wide, 2 high, 2 colours, 1 character per pixel. The colour None is what
    // makes a mask come back beside the pixmap.
    static const char* picture[] = {"2 2 2 1", ". c None", "# c #FF0000", ".#", "#."};
    // The header promises 9 colours, but the one line after it is no colour definition.
    static const char* broken[] = {"2 2 9 1", "garbage"};
    Window root = DefaultRootWindow(display);

    // The catalog program asks for the infos, the installer does not; other
    // bits a caller leaves in the mask are not taken as a request for them.
    const unsigned long requests[] = {XpmReturnInfos, 0, XpmHotspot | XpmSize};
    for (unsigned long asked : requests) {
        Pixmap pixmap = 0, mask = 0;
        // Zeroed first, because XpmFreeAttributes below follows the pointers that the valuemask
        // says are there.
        XpmAttributes attributes{};
        attributes.valuemask = asked;
        EXPECT_EQ(XpmDataToPixmap(display, root, const_cast<char**>(picture), &pixmap, &mask,
                                  &attributes),
                  1);
        EXPECT_NE(pixmap, 0u);
        EXPECT_NE(mask, 0u);
        // The infos bit may be set afterwards only if it was asked for: of the three masks, the
        // first alone keeps it. The width is filled in for all three.
        EXPECT_EQ((attributes.valuemask & XpmReturnInfos) != 0, asked == XpmReturnInfos);
        EXPECT_EQ(attributes.width, 2u);
        XFreePixmap(display, pixmap);
        XFreePixmap(display, mask);
        XpmFreeAttributes(&attributes);
    }

    Pixmap pixmap = 0, mask = 0;
    XpmAttributes attributes{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(XpmDataToPixmap(display, root, const_cast<char**>(broken), &pixmap, &mask,
                              &attributes),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "XpmFileInvalid\n");
    XCloseDisplay(display);
}

// ---- An install from the sample disc through the catalog program's dialogs

std::string BuildDir()
{
    const char* dir = getenv("QEN_BINARY_DIR");
    return dir ? dir : ".";
}

class CatalogInstall : public InstallQuestions {
protected:
    void SetUp() override
    {
        SetFirstItemPauseSeconds(0);
        fonts_ = dir_ / "psres";
        // Only psres itself is made. The first install finds no fonts folder in it and asks
        // whether to create one, which is why the tests have questiondialog.OK pressed beforehand.
        mkdir(fonts_.c_str(), 0755);
        // The catalog belongs to the process, so one left open by an earlier test is closed before
        // this one is opened.
        CatalogClose();
        int fd = open((BuildDir() + "/disc/cdr0m.des").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_NE(CatalogOpen(fd, 0), CD_NULL);
        close(fd);
        // These values also outlive a test; a count left over would show up in the next "n of m"
        // text.
        set_count(0);
        set_total(0);
        set_overwrite_all_flag(0);
    }
    void TearDown() override { pop_down_info(); }

    int Install(uint32_t code, int* cancelled)
    {
        int complete = 0, fonts = 0, software = 0;
        char* message = nullptr;
        int ok = InstallCatalogObject(CatalogNode(code), (BuildDir() + "/disc").c_str(),
                                      fonts_.c_str(), (dir_ / "software").c_str(), &complete,
                                      &message, cancelled, 1, &host_, &fonts, &software);
        // An install may end without success only when it was cancelled. The caller sets
        // `cancelled` to 0 beforehand, and the message is freed here whether or not there is one.
        EXPECT_TRUE(ok || *cancelled) << (message ? message : "");
        free(message);
        return ok;
    }

    std::string Package(const std::string& font)
    {
        return fonts_ + "/fonts/" + font + ".font";
    }

    TempDir dir_;
    std::string fonts_;
    // Built with each test object, which comes after SetUpTestSuite, so gTop is already set when
    // the host takes it.
    InstallHost host_ = CatalogInstallHost("", "", &CatalogInstallDialogs, gTop);
};

TEST_F(CatalogInstall, AskedAndShownInItsDialogs)
{
    harness::Watchdog watchdog(30000, "install of a set of two fonts");
    // The total is the caller's to set; the install only counts its items against it, and ends at
    // "2 of 2" below.
    set_total(2);
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    int cancelled = 0;
    EXPECT_EQ(Install(10900, &cancelled), 1);  // Symbol and Dingbat Fonts
    EXPECT_TRUE(Exists(Package("D050000L")));

    Widget progress = progress_dialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(harness::isShown(progress));
    EXPECT_EQ(MessageOf(progress), "Installing D050000L Dingbats in " + fonts_ + "\n\n2 of 2\n");
    EXPECT_EQ(harness::labelText(progress_cancel_button()), "Cancel");
    EXPECT_TRUE(XtIsSensitive(progress_cancel_button()));
    // The dialog's Cancel is a button of its own, reached through progress_cancel_button(), and
    // the box's standard one is hidden.
    EXPECT_FALSE(Managed(progress, XmDIALOG_CANCEL_BUTTON));
    char* title = nullptr;
    XtVaGetValues(XtParent(progress), XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Quenmark");
    desensitize_infodialog_cancel();
    EXPECT_FALSE(XtIsSensitive(progress_cancel_button()));
}

TEST_F(CatalogInstall, ACancelClickStopsTheInstall)
{
    harness::Watchdog watchdog(30000, "cancelled install");
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
    const uint32_t items[] = {10401, 10402, 10403};  // Nimbus Mono PS, item by item

    // A click on Cancel while the second item installs: the caller sees it
    // after that item and installs no more.
    int cancelled = 0;
    // The first item brings up the progress dialog, so that there is a Cancel button to click.
    ASSERT_EQ(Install(items[0], &cancelled), 1);
    ASSERT_NE(progress_cancel_button(), nullptr);
    // The click only waits in the queue here; it is handled when the next install looks at its
    // events.
    harness::queueClick(progress_cancel_button());
    int installed = 1;
    for (size_t i = 1; i < std::size(items); ++i) {
        ASSERT_EQ(Install(items[i], &cancelled), 1);
        ++installed;
        if (cancelled)
            break;
    }
    // One item before the loop and one in it: the second still returns 1, as it is finished before
    // the cancel takes effect, and the third is never begun.
    EXPECT_EQ(installed, 2);
    EXPECT_TRUE(Exists(Package("NimbusMonoPS-Italic")));
    EXPECT_FALSE(Exists(Package("NimbusMonoPS-Bold")));
}

} // namespace
