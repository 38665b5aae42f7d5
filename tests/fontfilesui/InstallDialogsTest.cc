// The install questions and the catalog program's messages, on real Motif
// widgets: replies from pressed buttons, a window manager's Close, and what
// the information dialog shows.
#include <gtest/gtest.h>

#include "FontsDirFile.h"
#include "Harness.h"
#include "InstallHost.h"
#include "InstallMessages.h"
#include "OverwriteDialog.h"
#include "QuestionDialog.h"
#include "InstalledFixtures.h"

#include <Xm/MessageB.h>

#include <csignal>
#include <sys/resource.h>

namespace {

XtAppContext gApp;
Widget gTop;

class InstallQuestions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gTop = harness::openToolkit("InstallQuestionsTest", &gApp);
        XtRealizeWidget(gTop);
    }
};

// Closes the window of `path` through the window manager's protocol once
// it is on the screen.
void CloseWhenShown(const char* path)
{
    harness::after(gApp, 20, [path] {
        Widget w = harness::findWidget(gTop, path);
        if (w && harness::isShown(w))
            harness::closeWindow(w);
        else
            CloseWhenShown(path);
    });
}

std::string MessageOf(Widget dialog)
{
    XmString message = nullptr;
    XtVaGetValues(dialog, XmNmessageString, &message, nullptr);
    std::string text = harness::xmStringText(message);
    XmStringFree(message);
    return text;
}

bool Managed(Widget box, unsigned char child)
{
    return XtIsManaged(XmMessageBoxGetChild(box, child));
}

TEST_F(InstallQuestions, OverwriteRepliesByButton)
{
    struct Row {
        const char* button;
        int reply;
    };
    const Row rows[] = {{"overwritedialog.OK", 1}, {"overwritedialog*overwriteAll", 2},
                        {"overwritedialog.Cancel", 3}};
    for (const Row& row : rows) {
        harness::Watchdog watchdog(10000, row.button);
        harness::pressWhenShown(gApp, gTop, row.button);
        EXPECT_EQ(overwritedialog(gTop, "Font \"Abc\" already exists in /x/fonts. Overwrite?"),
                  row.reply)
            << row.button;
    }
    Widget dialog = harness::findWidget(gTop, "overwritedialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(XtIsManaged(dialog));
    EXPECT_EQ(MessageOf(dialog), "Font \"Abc\" already exists in /x/fonts. Overwrite?");
    EXPECT_FALSE(Managed(dialog, XmDIALOG_HELP_BUTTON));
    unsigned char style = 0, defaultButton = 0;
    XtVaGetValues(dialog, XmNdialogStyle, &style, XmNdefaultButtonType, &defaultButton, nullptr);
    EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
    EXPECT_EQ(defaultButton, XmDIALOG_CANCEL_BUTTON);
    EXPECT_EQ(harness::findAllWidgets(gTop, "overwritedialog").size(), 1u);  // made once
}

TEST_F(InstallQuestions, CreateQuestionRepliesByButton)
{
    harness::Watchdog watchdog(10000, "create question");
    harness::pressWhenShown(gApp, gTop, "questiondialog.OK");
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
    harness::Watchdog watchdog(10000, "questions closed by the window manager");
    CloseWhenShown("overwritedialog");
    EXPECT_EQ(overwritedialog(gTop, "Overwrite?"), 3);
    CloseWhenShown("questiondialog");
    EXPECT_EQ(questiondialog(gTop, "Create?"), 0);
}

TEST_F(InstallQuestions, CatalogMessagesDoNotWait)
{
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
    InstallHost host = CatalogInstallHost(gTop, "", "");
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    MakeFontsDir(&host, dir.path().c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    harness::processPending(gApp);
    EXPECT_EQ(MessageOf(dialog), (dir / "fonts.dir") + ":File too large");
    EXPECT_EQ(harness::findAllWidgets(gTop, "infodialog").size(), 1u);
    EXPECT_TRUE(harness::pressButton(gTop, "infodialog.OK"));
    harness::processPending(gApp);
    EXPECT_FALSE(harness::isShown(dialog));
}

} // namespace
