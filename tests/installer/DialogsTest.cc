// The installer's dialogs on a real X server: what each button (and the
// window manager's close) answers, the reuse of a dialog, a dialog destroyed
// while waited for, the dialogs as the install host's, the placement beside
// a parent, the splash window, and the document Info > Document names.
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "FallbackResources.h"
#include "FontsDirFile.h"
#include "InstallDialogs.h"
#include "InstallerData.h"
#include "InstallerSplash.h"
#include "InstallerWindow.h"
#include "MakepsresRunner.h"
#include "WindowPlacement.h"

#include "Harness.h"
#include "InstallerGui.h"
#include "TestFiles.h"

#include <X11/Shell.h>
#include <X11/Xatom.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

using installer_test::app;
using installer_test::toplevel;

// A marker rather than a widget name. EachButtonGivesItsReply compares it by address, so a table
// row has to use this constant itself and not a string with the same text.
const char* const closeByWm = "(window manager close)";

// One way to answer a dialog and the reply it must give. The test that destroys dialogs uses the
// same type with an empty button, since nothing is pressed there.
struct ReplyCase {
    const char* dialog;
    const char* button;  // a child of the message box, or closeByWm
    int expected;
};

// questiondialog and selectalldialog answer True (1) or False (0); okdialog
// and infodialog answer 1 once they have returned.
const ReplyCase replyCases[] = {
    {"questiondialog", "OK", 1},
    {"questiondialog", "Cancel", 0},
    {"questiondialog", closeByWm, 0},
    {"qenquestiondialog", "OK", 1},
    {"qenquestiondialog", "install_dialog", 2},
    {"qenquestiondialog", "Cancel", 3},
    {"qenquestiondialog", closeByWm, 3},
    {"migratequestiondialog", "OK", 1},
    {"migratequestiondialog", "install_dialog", 2},
    {"migratequestiondialog", "Cancel", 3},
    {"migratequestiondialog", closeByWm, 3},
    {"removedialog", "OK", 1},
    {"removedialog", "Cancel", 2},
    {"removedialog", closeByWm, 2},
    {"okdialog", "OK", 1},
    {"okdialog", closeByWm, 1},
    {"infodialog", "OK", 1},
    {"infodialog", closeByWm, 1},
    {"selectalldialog", "OK", 1},
    {"selectalldialog", "Cancel", 0},
    {"selectalldialog", closeByWm, 0},
};

// Calls the dialog function of that name and returns its reply once the dialog has been answered.
// For okdialog and infodialog the comma operator supplies the 1 after the call has come back. An
// unknown name fails the test and gives -1, which no row of the table expects.
int post(const std::string& dialog, const char* text)
{
    Widget parent = toplevel();
    if (dialog == "questiondialog")
        return questiondialog(parent, text);
    if (dialog == "qenquestiondialog")
        return qenquestiondialog(parent, text);
    if (dialog == "migratequestiondialog")
        return migratequestiondialog(parent, text);
    if (dialog == "removedialog")
        return removedialog(parent, text);
    if (dialog == "okdialog")
        return okdialog(parent, text), 1;
    if (dialog == "infodialog")
        return infodialog(parent, text), 1;
    if (dialog == "selectalldialog")
        return selectalldialog(parent, text);
    ADD_FAILURE() << "no dialog " << dialog;
    return -1;
}

// Searches from the toplevel, popup shells included, and gives null when there is no such widget.
// The tests use that null to tell a destroyed dialog from a hidden one.
Widget find(const std::string& path)
{
    return XtNameToWidget(toplevel(), path.c_str());
}

TEST(InstallerDialogs, EachButtonGivesItsReply)
{
    for (const ReplyCase& c : replyCases) {
        // Motif names a dialog's shell after its box with "_popup" added, so okdialog is found as
        // "*okdialog_popup.okdialog".
        std::string box = std::string("*") + c.dialog + "_popup." + c.dialog;
        harness::Watchdog watchdog(60000, std::string(c.dialog) + " answered by " + c.button);
        // The answer has to be arranged before the dialog is posted: post() does not return until
        // somebody answers, so code after it would come too late.
        if (c.button == closeByWm)
            installer_test::closeWhenShown(box);
        else
            harness::pressWhenShown(app(), toplevel(), (box + "." + c.button).c_str());
        EXPECT_EQ(c.expected, post(c.dialog, "Well?")) << c.dialog << " / " << c.button;
        // The dialog must still exist but be unmanaged. An answer hides it and keeps it for the
        // next call.
        Widget dialog = find(box);
        ASSERT_NE(nullptr, dialog) << c.dialog;
        EXPECT_FALSE(XtIsManaged(dialog)) << c.dialog << " stays up after " << c.button;
    }
}

TEST(InstallerDialogs, ButtonsAndTitlesComeFromTheFallbacks)
{
    // Every dialog exists after the reply table; they are never destroyed.
    Widget migrate = find("*migratequestiondialog_popup.migratequestiondialog");
    ASSERT_NE(nullptr, migrate);
    EXPECT_EQ("Yes", harness::resourceText(XmMessageBoxGetChild(migrate, XmDIALOG_OK_BUTTON), XmNlabelString));
    EXPECT_EQ("No (Never)",
              harness::resourceText(XmMessageBoxGetChild(migrate, XmDIALOG_CANCEL_BUTTON), XmNlabelString));
    // This button is an extra child of the message box, not one of its standard ones, so it is
    // found by name instead of through XmMessageBoxGetChild.
    EXPECT_EQ("No (This time)", harness::resourceText(XtNameToWidget(migrate, "install_dialog"), XmNlabelString));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(migrate, XmDIALOG_HELP_BUTTON)));

    String title = nullptr;
    // The title belongs to the shell, the parent of the message box. The pointer refers to the
    // shell's own string and is therefore not freed.
    XtVaGetValues(XtParent(migrate), XmNtitle, &title, nullptr);
    EXPECT_STREQ("Move /usr/psres to /usr/share/psres?", title);

    Widget info = find("*infodialog_popup.infodialog");
    ASSERT_NE(nullptr, info);
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(info, XmDIALOG_CANCEL_BUTTON)));
    unsigned char style = 0;
    XtVaGetValues(info, XmNdialogStyle, &style, nullptr);
    // With this style the application's other windows take no input until the information has been
    // acknowledged.
    EXPECT_EQ(XmDIALOG_FULL_APPLICATION_MODAL, style);
    XtVaGetValues(XtParent(find("*removedialog_popup.removedialog")), XmNtitle, &title, nullptr);
    EXPECT_STREQ("Warning", title);
}

TEST(InstallerDialogs, SecondCallReusesTheDialogWithItsOwnText)
{
    harness::Watchdog watchdog(60000, "two information texts");
    harness::pressWhenShown(app(), toplevel(), "*infodialog.OK");
    infodialog(toplevel(), "first text");
    Widget first = find("*infodialog_popup.infodialog");

    // The callback writes to this variable by reference. That works because infodialog does not
    // return before the callback has run and pressed OK.
    std::string shown;
    // The text is read while the second call is waiting, and only then is OK arranged. A press
    // arranged earlier could close the dialog before its text was seen.
    harness::after(app(), 20, [&] {
        shown = harness::resourceText(find("*infodialog_popup.infodialog"), XmNmessageString);
        harness::pressWhenShown(app(), toplevel(), "*infodialog.OK");
    });
    infodialog(toplevel(), "second\ntext");
    // The same widget must carry the new text, line break included, so a reused dialog has to set
    // its message on each call.
    EXPECT_EQ(first, find("*infodialog_popup.infodialog"));
    EXPECT_EQ("second\ntext", shown);
}

// Destroys the dialog's shell once the dialog is on the screen.
void destroyWhenShown(const std::string& box)
{
    // Tries every 20 milliseconds until the dialog is shown, then destroys the shell and the box
    // with it. The lambda holds its own copy of the path, because it runs after this call has
    // returned.
    harness::after(app(), 20, [box] {
        Widget w = find(box);
        if (w && harness::isShown(w))
            XtDestroyWidget(XtParent(w));
        else
            destroyWhenShown(box);
    });
}

TEST(InstallerDialogs, ADialogDestroyedWhileWaitedForAnswersAsCancelAndComesBack)
{
    const ReplyCase cases[] = {
        {"qenquestiondialog", "", 3}, {"removedialog", "", 2}, {"okdialog", "", 1},
        {"selectalldialog", "", 0},
    };
    for (const ReplyCase& c : cases) {
        std::string box = std::string("*") + c.dialog + "_popup." + c.dialog;
        harness::Watchdog watchdog(60000, std::string(c.dialog) + " destroyed");
        destroyWhenShown(box);
        // Losing the dialog must end the wait with the same reply as the window manager's close:
        // 3, 2, 1 and 0 for these four.
        EXPECT_EQ(c.expected, post(c.dialog, "Going?")) << c.dialog;
        // Xt may finish a destruction only after the current event has been handled, so the
        // pending events are processed before the widget is looked for.
        harness::processPending(app());
        EXPECT_EQ(nullptr, find(box)) << c.dialog;
        // The next call must notice that its old widget is gone and create another under the same
        // name. OK answers 1 in all four dialogs.
        harness::pressWhenShown(app(), toplevel(), (box + ".OK").c_str());
        EXPECT_EQ(1, post(c.dialog, "Again?")) << c.dialog << " made again";
    }
}

// The dialog must have been created already, since the result of find() is used unchecked.
std::string messageOf(const char* box)
{
    return harness::resourceText(find(box), XmNmessageString);
}

TEST(InstallerDialogs, TheInstallHostShowsInTheInstallersDialogs)
{
    harness::Watchdog watchdog(60000, "the installer's install host");
    InstallerTexts texts = {"Error processing", "Cannot find bin directory.", nullptr, nullptr};
    // The host gets the installer's dialog functions together with the toplevel they use as
    // parent, so engine code can report through them without knowing any widgets.
    InstallHost host =
        InstallerInstallHost("/nonexistent-root", "", texts, &InstallerInstallDialogs, toplevel());

    // A missing bin directory is told in infodialog, which waits for OK.
    std::string shown;
    // The text is taken and OK arranged from a timer, because FindBinDirectory does not return
    // while its message is up.
    harness::after(app(), 20, [&] {
        shown = messageOf("*infodialog_popup.infodialog");
        harness::pressWhenShown(app(), toplevel(), "*infodialog.OK");
    });
    EXPECT_EQ(nullptr, FindBinDirectory(&host));
    EXPECT_EQ("Cannot find bin directory.", shown);

    // A failed fonts.dir goes to errordialog, which does not wait.
    TempDir dir;
    {
        // With files limited to zero bytes the first write to fonts.dir fails, which gives the
        // "File too large" expected below. The inner block lifts the limit again before anything
        // else writes a file.
        FileSizeLimit none(0);
        MakeFontsDir(&host, dir.path().c_str());
    }
    Widget error = find("*errordialog_popup.errordialog");
    ASSERT_NE(nullptr, error);
    // The dialog is still up after the call has returned, which shows that nobody had to answer
    // it. It is put away below so that it does not stay on the screen for later tests.
    EXPECT_TRUE(XtIsManaged(error));
    EXPECT_EQ("Error processing " + (dir / "fonts.dir") + ": File too large",
              messageOf("*errordialog_popup.errordialog"));
    harness::pressButton(XmMessageBoxGetChild(error, XmDIALOG_OK_BUTTON));

    // The create question keeps Yes as its default answer.
    harness::pressWhenShown(app(), toplevel(), "*questiondialog.Cancel");
    // Cancel answers 0, yet the default button read afterwards must still be OK: the reply given
    // must not change what Return would choose next time.
    EXPECT_EQ(0, host.dialogs->askCreate(host.dialogData, "Create?"));
    unsigned char which = 0;
    XtVaGetValues(find("*questiondialog_popup.questiondialog"), XmNdefaultButtonType, &which,
                  nullptr);
    EXPECT_EQ(XmDIALOG_OK_BUTTON, which);
}

// Calls errordialog with no press arranged beforehand. If it waited like the other dialogs, the
// test would hang on its first line.
TEST(InstallerDialogs, ErrorDialogDoesNotWait)
{
    errordialog(toplevel(), "Cannot link");
    Widget error = find("*errordialog_popup.errordialog");
    ASSERT_NE(nullptr, error);
    EXPECT_TRUE(XtIsManaged(error));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(error, XmDIALOG_CANCEL_BUTTON)));
    EXPECT_TRUE(harness::pressButton(XmMessageBoxGetChild(error, XmDIALOG_OK_BUTTON)));
    // Pressing OK takes the dialog down even though no call is waiting for the answer.
    EXPECT_FALSE(XtIsManaged(error));
}

// ---------------------------------------------------------------------------
// Placement

struct PlacementCase {
    const char* what;
    // Each frame is given as x, y, width and height; for the dialog only the size differs between
    // the rows.
    WmFrame parent, dialog;
    Position x, y;
};

// The display the tests run on has to be of this size too, since the splash tests and the measured
// popup position count on it.
const int screenWidth = 1280, screenHeight = 1024;

// On the right the dialog stands 4 pixels from the parent: 100 + 400 + 4 = 504. On the left the
// gap is 14: 900 - 14 - 200 = 686. In the third row 876 + 200 + 4 + 200 is exactly 1280, which
// already counts as no room. If neither side fits, the dialog ends 11 pixels before the right
// edge: 1280 - 200 - 11 = 1069. One too tall ends 5 pixels above the bottom: 1024 - 300 - 5 = 719.
const PlacementCase placementCases[] = {
    {"room on the right", {100, 200, 400, 300}, {0, 0, 200, 150}, 504, 200},
    {"near the right edge: to the left", {900, 100, 300, 200}, {0, 0, 200, 150}, 686, 100},
    {"exactly no room on the right", {876, 100, 200, 200}, {0, 0, 200, 150}, 662, 100},
    {"no room on either side", {100, 50, 1000, 400}, {0, 0, 200, 150}, 1069, 50},
    {"too tall for the room below", {100, 900, 300, 100}, {0, 0, 200, 300}, 404, 719},
    {"unreadable frames count as zero", {0, 0, 0, 0}, {0, 0, 0, 0}, 4, 0},
};

TEST(PopupPosition, BesideTheParent)
{
    for (const PlacementCase& c : placementCases) {
        // No row expects -1, so a coordinate that is never set shows up as a failure.
        Position x = -1, y = -1;
        place_popup(c.parent, c.dialog, screenWidth, screenHeight, &x, &y);
        EXPECT_EQ(c.x, x) << c.what;
        EXPECT_EQ(c.y, y) << c.what;
    }
}

// A message dialog opens centred over the window it is about, and whole
// on the screen however near an edge that window stands.
TEST(PopupPosition, CentredOverTheParentAndOnTheScreen)
{
    const struct {
        const char* what;
        WmFrame over;
        int width, height;
        Position x, y;
    } cases[] = {
        {"centred", {400, 300, 400, 300}, 200, 100, 500, 400},
        {"a dialog wider than its parent", {400, 300, 100, 100}, 300, 100, 300, 300},
        {"kept off the left and top edges", {0, 0, 100, 100}, 300, 200, 0, 0},
        {"kept off the right and bottom edges", {1200, 1000, 80, 24}, 300, 200, 980, 824},
    };
    // The first row is plain centring: 400 + (400 - 200) / 2 = 500. In the last, centring gives x
    // = 1200 + (80 - 300) / 2 = 1090, which is pulled back to 1280 - 300 = 980 so that the whole
    // dialog shows; y goes from 912 to 824 in the same way.
    for (const auto& c : cases) {
        Position x = -1, y = -1;
        place_centred(c.over, c.width, c.height, screenWidth, screenHeight, &x, &y);
        EXPECT_EQ(c.x, x) << c.what;
        EXPECT_EQ(c.y, y) << c.what;
    }
}

// Creates the shell without showing it, so the caller can test it unrealized first and pop it up
// afterwards.
Widget shellAt(const char* name, Position x, Position y, Dimension width, Dimension height)
{
    Widget shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass, toplevel(), XmNx, x,
                                        XmNy, y, XmNwidth, width, XmNheight, height, nullptr);
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, shell, nullptr);
    return shell;
}

TEST(PopupPosition, MeasuresTheFramesOnTheServer)
{
    Widget parent = shellAt("placementParent", 900, 100, 300, 200);
    Widget dialog = shellAt("placementDialog", 0, 0, 200, 150);

    short x, y;
    unsigned short width, height;
    // Before XtPopup there is no window to ask the server about, and all four values must come
    // back as zero.
    get_attributes_of_wm(parent, &x, &y, &width, &height);
    EXPECT_EQ(0, x + y + width + height) << "an unrealized window has no frame";
    setBusyCursor(parent);  // leaves an unrealized widget alone
    unsetBusyCursor(parent);

    XtPopup(parent, XtGrabNone);
    XtPopup(dialog, XtGrabNone);
    // The shells must be on the screen before they are measured. The frame is expected to equal
    // the size asked for, so nothing may add a border or title bar around it.
    harness::processPending(app());
    get_attributes_of_wm(parent, &x, &y, &width, &height);
    EXPECT_EQ(900, x);
    EXPECT_EQ(100, y);
    EXPECT_EQ(300, width);
    EXPECT_EQ(200, height);

    Position px, py;
    determine_popup_position(parent, dialog, &px, &py);
    // The right side would need 900 + 300 + 4 + 200 = 1404 pixels of 1280, so the dialog goes to
    // the left at 686, as in the placement table.
    EXPECT_EQ(900 - 14 - 200, px);
    EXPECT_EQ(100, py);

    // The same calls as before, now on a shell that has a window to set the cursor on.
    setBusyCursor(parent);
    unsetBusyCursor(parent);
    XtPopdown(parent);
    XtPopdown(dialog);
}

// ---------------------------------------------------------------------------
// Splash

bool timeoutFired;

void splashTimeout(XtPointer, XtIntervalId*)
{
    timeoutFired = true;
}

// Asks the server whether the window is really showing, not just whether Xt popped it up. The
// realized check comes first, because without it there is no window to ask about.
bool isViewable(Widget shell)
{
    XWindowAttributes attributes;
    return XtIsRealized(shell) &&
           XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) &&
           attributes.map_state == IsViewable;
}

TEST(SplashScreen, ClickTakesItDownAndCancelsTheTimeout)
{
    // Xt finds actions by name, so ss_down has to be registered before a translation can call it.
    // The registration is for the whole application context and so holds for the later splash test
    // too.
    static XtActionsRec actions[] = {{const_cast<String>("ss_down"), ss_down}};
    XtAppAddActions(app(), actions, XtNumber(actions));

    InstallerData record = {};
    record.toplevel = toplevel();
    record.splashShell = splash_screen(&record);
    // The timer is kept in the record because that is where the click must find it to cancel it. A
    // minute is long enough that it does not go off during the test by itself.
    record.splashTimer = XtAppAddTimeOut(app(), 60000, splashTimeout, nullptr);
    harness::processPending(app());
    ASSERT_TRUE(isViewable(record.splashShell));

    Widget label = XtNameToWidget(record.splashShell, "label");
    ASSERT_NE(nullptr, label);
    unsigned char type = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(label, XmNlabelType, &type, XmNwidth, &width, XmNheight, &height, nullptr);
    EXPECT_EQ(XmPIXMAP, type);
    EXPECT_EQ(381, width);
    EXPECT_EQ(413, height);

    Position x, y;
    XtVaGetValues(record.splashShell, XmNx, &x, XmNy, &y, nullptr);
    // Each half is rounded down on its own: 640 - 190 = 450 across and 512 - 206 = 306 down.
    EXPECT_EQ(1280 / 2 - 381 / 2, x);
    EXPECT_EQ(1024 / 2 - 413 / 2, y);

    Display* display = XtDisplay(label);
    Atom type_ = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // This property lists the decorations an OPEN LOOK window manager should leave off the window.
    // Two atoms are expected, and up to eight are read so that a longer list would be noticed.
    XGetWindowProperty(display, XtWindow(record.splashShell),
                       XInternAtom(display, "_OL_DECOR_DEL", False), 0, 8, False, XA_ATOM,
                       &type_, &format, &count, &after, &data);
    EXPECT_EQ(2u, count);
    if (data)
        XFree(data);

    harness::queueClick(label);
    harness::processPending(app());
    EXPECT_FALSE(isViewable(record.splashShell));
    // Zero means that no timer is pending. The id has to be cleared as well as cancelled, or a
    // later click would try to remove a timer that no longer exists.
    EXPECT_EQ(0u, record.splashTimer);
    EXPECT_FALSE(timeoutFired);

    // About shows the same window again, where it was first placed.
    Widget again = splash_screen(&record);
    harness::processPending(app());
    EXPECT_EQ(record.splashShell, again);
    EXPECT_TRUE(isViewable(again));
    Position x2, y2;
    XtVaGetValues(again, XmNx, &x2, XmNy, &y2, nullptr);
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);
    // This second click finds the timer id already zero, so taking the window down must also work
    // with nothing to cancel.
    harness::queueClick(label);
    harness::processPending(app());
    EXPECT_FALSE(isViewable(again));
}

// The window manager's Close takes the splash down as a click does, at
// start-up and after About, and About shows it again each time.
TEST(SplashScreen, TheWindowManagersCloseTakesItDownAndAboutShowsItAgain)
{
    InstallerData record = {};
    record.toplevel = toplevel();
    record.splashShell = splash_screen(&record);
    record.splashTimer = XtAppAddTimeOut(app(), 60000, splashTimeout, nullptr);
    harness::processPending(app());
    ASSERT_TRUE(isViewable(record.splashShell));
    // The first round closes the splash while its timer is still pending, the second when there is
    // none. Each round ends with the splash showing again, ready for the next close.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "at start-up" : "after About");
        harness::closeWindow(record.splashShell);
        harness::processPending(app());
        // Close must hide the shell, not destroy it, because splash_screen() is expected to return
        // this same widget.
        ASSERT_NE(nullptr, record.splashShell);
        EXPECT_FALSE(isViewable(record.splashShell));
        EXPECT_EQ(0u, record.splashTimer);
        Widget again = splash_screen(&record);
        harness::processPending(app());
        EXPECT_EQ(record.splashShell, again);
        EXPECT_TRUE(isViewable(again));
    }
    EXPECT_FALSE(timeoutFired);
    // The loop leaves the splash up, so a last click checks that clicking still works after two
    // closes and clears the screen.
    harness::queueClick(XtNameToWidget(record.splashShell, "label"));
    harness::processPending(app());
    EXPECT_FALSE(isViewable(record.splashShell));
}

// Info > Document names the user guide's directory in the installer's
// tree, and the build's tree has it.
TEST(InstallerDocument, NamesTheGuideTheTreeHolds)
{
    // The environment has to name the installer's tree. Without it the test stops here, as the
    // paths below are built from it.
    const char* tree = getenv("KERNWRIGHT_TREE");
    ASSERT_NE(nullptr, tree);
    InstallerData record = {};
    // The record only borrows the environment's string, so it must not be freed through the
    // record.
    record.rootDirectory = const_cast<char*>(tree);
    std::string text = DocumentText(&record);
    std::string doc = std::string(tree) + "/doc";
    // The full stop is part of the search: it shows that the path ends there and is not merely the
    // start of a longer one.
    EXPECT_NE(std::string::npos, text.find(doc + ".")) << text;
    struct stat st;
    EXPECT_EQ(0, stat((doc + "/KernwrightUserGuide.txt").c_str(), &st));
    EXPECT_GT(st.st_size, 1000);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The toolkit is started once, and the tests share its toplevel, so a dialog made in one test
    // is still there in the next. The fallback resources have to be given here because they supply
    // the labels and titles that the tests expect.
    installer_test::startToolkit(KernwrightFallbackResources());
    return RUN_ALL_TESTS();
}
