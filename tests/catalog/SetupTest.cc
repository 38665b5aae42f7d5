// The setup dialog and the sales-contact window of the catalog program, as
// real widgets on the test's X server, with qen's resources and the user's
// preferences file in a temporary tree.
#include "CatalogFixture.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "PhonesWindow.h"
#include "QenApp.h"
#include "SoftwareSetup.h"

namespace fs = std::filesystem;

namespace {

// Both strings serve twice: as resource specifiers put into the X resource database, and as the
// keys under which PreferenceLines returns the lines of the preferences file.
const char destLine[] = "*softwareSetup*destDir.value";
const char caDestLine[] = "*softwareSetup*caDestDir.value";

std::string fieldText(Widget field)
{
    // XmTextFieldGetString hands back a copy that the caller must release with XtFree, so the text
    // goes into a std::string first.
    char* text = XmTextFieldGetString(field);
    std::string value = text;
    XtFree(text);
    return value;
}

// The permission bits without the file type, or -1 when stat fails, a value that no real mode can
// equal.
int modeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

} // namespace

// Fixture for the path from preferences file to resource database to dialog and back to the file.
// A test calls actAs first and makeSetup after it, since the dialog takes its directories from
// what actAs has merged. The pairs returned by fields, remembered and savedLines hold the font
// directory first and the software directory second, so they can be compared directly.
class SetupDialog : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartHiddenToolkit(); }

    // Runs as the user, whose preferences file holds `preferences` (no file
    // when null), merged over the resources as start-up merges it.
    void actAs(uid_t euid, const char* preferences)
    {
        SetUserContext(tree.context(euid));
        fs::create_directories(tree.qenDir(euid));
        // Set explicitly because create_directories is subject to the umask, and setUserPaths ends
        // the program when root's directory is group-writable.
        fs::permissions(tree.qenDir(euid), fs::perms(0755));
        // Null leaves a file from an earlier call in place, which lets a test act as the next
        // start on what was just saved.
        if (preferences)
            WriteWholeFile(preferencesPath(euid), preferences);
        theQenApp->setUserPaths();
        // Whatever an earlier case merged into this process's resources.
        XrmDatabase database = XrmGetDatabase(XtDisplay(Top()));
        // The database outlives each test and case. Both entries are blanked before the merge,
        // because a file with only one of the lines would otherwise leave the other at an earlier
        // case's value.
        XrmPutStringResource(&database, destLine, "");
        XrmPutStringResource(&database, caDestLine, "");
        theQenApp->mergePreferences();
    }

    std::string preferencesPath(uid_t euid) const { return tree.qenDir(euid) + "/preferences"; }

    // The new dialog is built before the assignment destroys the one it replaces, so a loop over
    // cases may call this repeatedly.
    void makeSetup() { setup = std::make_unique<SoftwareSetup>("softwareSetup", Top()); }

    Widget child(const char* path) const
    {
        Widget w = harness::findWidget(setup->widget(), path);
        EXPECT_NE(w, nullptr) << path;
        return w;
    }
    std::pair<std::string, std::string> fields() const
    {
        return {fieldText(child("*destDir")), fieldText(child("*caDestDir"))};
    }
    std::pair<std::string, std::string> remembered() const
    {
        return {setup->destination(), setup->caDestination()};
    }
    // A line missing from the file comes back as an empty string through operator[], so it shows
    // up as a mismatch in the comparison.
    std::pair<std::string, std::string> savedLines(uid_t euid) const
    {
        std::map<std::string, std::string> lines = PreferenceLines(preferencesPath(euid));
        return {lines[destLine], lines[caDestLine]};
    }

    // Pending events are handled before the check, as the dialog appears through the event loop.
    // The ASSERT leaves only this helper, so a calling test goes on after a failure here.
    void manage()
    {
        setup->manage();
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(setup->widget()));
    }

    // Declared before the dialog and therefore destroyed after it: the user's directories outlast
    // the dialog that writes there.
    UserTree tree;
    std::unique_ptr<SoftwareSetup> setup;
};

// The fields start from the preferences; what they lack is the user's
// default, and both lines are in the file as soon as the dialog exists.
TEST_F(SetupDialog, StartsFromPreferencesOrTheUsersDefaults)
{
    struct Case {
        const char* name;
        uid_t euid;
        const char* preferences;
        // The directories expected in the fields, in memory and in the file alike. The third case
        // gives only the font line, so its software directory must be the default under the home
        // directory.
        std::string fonts, software;
    } cases[] = {
        {"ordinary user", 1000, nullptr, tree.home() + "/psres", tree.home() + "/QEN_4.1_Extras"},
        {"root", 0, "*ownerInfo*name.value: Ann\n", tree.root() + "/usr/share/psres",
         tree.root() + "/usr/vorel/QEN_4.1_Extras"},
        {"user with a font directory of his own", 1000, "*softwareSetup*destDir.value: /data/fonts\n",
         "/data/fonts", tree.home() + "/QEN_4.1_Extras"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actAs(c.euid, c.preferences);
        makeSetup();
        std::pair<std::string, std::string> expected{c.fonts, c.software};
        EXPECT_EQ(fields(), expected);
        EXPECT_EQ(remembered(), expected);
        EXPECT_EQ(savedLines(c.euid), expected);
        // The first case starts without a file, so both the file and its mode come from creating
        // the dialog.
        EXPECT_EQ(modeOf(preferencesPath(c.euid)), 0600);
    }
    // Checked after the loop: the last case acts as user 1000 and has its own file, so root's
    // still holds what the second case left.
    EXPECT_EQ(PreferenceLines(preferencesPath(0))["*ownerInfo*name.value"], "Ann");
}

// Restore Defaults only fills the fields: leaving the dialog by Cancel or by
// the window manager's close keeps the remembered directories and the file.
TEST_F(SetupDialog, RestoreDefaultsThenLeavingChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(Widget dialog)> leave;
    } cases[] = {
        {"Cancel", [](Widget dialog) { EXPECT_TRUE(harness::pressButton(dialog, "Cancel")); }},
        {"window manager's close", [](Widget dialog) { harness::closeWindow(dialog); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actAs(1000, "*ownerInfo*name.value: Ann\n"
                    "*softwareSetup*destDir.value: /data/fonts\n"
                    "*softwareSetup*caDestDir.value: /data/extras\n");
        makeSetup();
        setup->center();
        // Taken after the dialog exists, because creating it may already write the file; a later
        // difference can then only come from Restore Defaults or from leaving.
        std::string before = ReadWholeFile(preferencesPath(1000));
        std::pair<std::string, std::string> kept{"/data/fonts", "/data/extras"};

        manage();
        ASSERT_TRUE(harness::pressButton(setup->widget(), "restoreDefaults"));
        // The defaults differ from both /data directories, which proves the button did something
        // before the test checks that leaving undoes it.
        EXPECT_EQ(fields(), std::make_pair(tree.home() + "/psres", tree.home() + "/QEN_4.1_Extras"));
        c.leave(setup->widget());
        // Leaving may take several rounds of events, so the loop runs until the dialog is gone or
        // the time limit is reached.
        ASSERT_TRUE(harness::runUntil(App(), [this] { return !harness::isShown(setup->widget()); },
                                      5000));

        EXPECT_EQ(ReadWholeFile(preferencesPath(1000)), before);
        EXPECT_EQ(remembered(), kept);
        manage();
        EXPECT_EQ(fields(), kept) << "showing the dialog again drops the restored defaults";
        setup->unmanage();
    }
}

TEST_F(SetupDialog, SaveWritesBothLinesAndKeepsTheOthers)
{
    actAs(1000, "*ownerInfo*name.value: Ann\n");
    makeSetup();
    manage();
    // The cast is there because Motif declares the parameter as a plain char pointer; the field
    // keeps its own copy of the text.
    XmTextFieldSetString(child("*destDir"), const_cast<char*>("/srv/fonts"));
    XmTextFieldSetString(child("*caDestDir"), const_cast<char*>("/srv/extras"));
    ASSERT_TRUE(harness::pressButton(setup->widget(), "OK"));
    harness::processPending(App());

    EXPECT_FALSE(harness::isShown(setup->widget()));
    std::pair<std::string, std::string> saved{"/srv/fonts", "/srv/extras"};
    EXPECT_EQ(remembered(), saved);
    EXPECT_EQ(savedLines(1000), saved);
    EXPECT_EQ(PreferenceLines(preferencesPath(1000))["*ownerInfo*name.value"], "Ann");
}

// An installation stores the directories it used and saves one of them:
// only that line changes, whatever the other remembered directory holds.
TEST_F(SetupDialog, SavingOneDestinationChangesOnlyItsLine)
{
    struct Case {
        const char* name;
        // A pointer to the member function under test, so both saves run through the same steps.
        void (SoftwareSetup::*saveOne)();
        std::pair<std::string, std::string> lines;
    } cases[] = {
        {"fonts", &SoftwareSetup::save_destination, {"/new/fonts", "/data/extras"}},
        {"software", &SoftwareSetup::save_ca_destination, {"/data/fonts", "/new/extras"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actAs(1000, "*ownerInfo*name.value: Ann\n"
                    "*softwareSetup*destDir.value: /data/fonts\n"
                    "*softwareSetup*caDestDir.value: /data/extras\n");
        makeSetup();
        // Both remembered directories are changed before one is saved. For the font case the file
        // must then read /new/fonts and /data/extras; a save that wrote both lines would give
        // /new/extras.
        setup->setDestination("/new/fonts");
        setup->setCaDestination("/new/extras");
        (setup.get()->*c.saveOne)();

        EXPECT_EQ(savedLines(1000), c.lines);
        EXPECT_EQ(PreferenceLines(preferencesPath(1000))["*ownerInfo*name.value"], "Ann");
        EXPECT_EQ(remembered(), std::make_pair(std::string("/new/fonts"), std::string("/new/extras")));
    }
}

// Directories whose names hold backslash sequences, leading blanks or
// quotes come back from the preferences as they were saved. (The file keeps
// any byte, see tests/fontfilesui; the text fields hold no tab.)
TEST_F(SetupDialog, SavedDestinationsReadBackByteForByte)
{
    // After C++ escaping, the first name ends in a backslash and 101, which a resource file reader
    // would turn into the letter A unless it was escaped on saving. Likewise a backslash and n
    // would become a line break, blanks after the colon would be skipped, and a backslash at the
    // end of a line would join it to the next.
    const std::pair<std::string, std::string> saved[] = {
        {"/x/oct\\101", "\\n/extras"},
        {"  /leading/blanks", "/quote'and\"double"},
        {"/back\\slash\\", "/trailing blank "},
    };
    for (const auto& directories : saved) {
        SCOPED_TRACE(directories.first);
        actAs(1000, "*ownerInfo*name.value: Ann\n");
        makeSetup();
        setup->setDestination(directories.first);
        setup->setCaDestination(directories.second);
        setup->save_destination();
        setup->save_ca_destination();

        // This call also blanks both database entries, so the values checked below can only have
        // come from the file.
        actAs(1000, nullptr);  // the next start reads the file
        makeSetup();
        EXPECT_EQ(remembered(), directories);
        EXPECT_EQ(fields(), directories);
    }
}

// ---- The sales-contact window --------------------------------------------------

class ContactWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartHiddenToolkit(); }

    // A failed ASSERT in SetUp keeps the test body from running, so the tests use the window and
    // the text widget without checking them again.
    void SetUp() override
    {
        window = std::make_unique<PhonesWindow>("phonesWindow");
        window->initialize(Top());
        window->center();
        window->manage();
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(window->widget()));
        text = harness::findWidget(window->widget(), "*pw_mb*phonesList");
        ASSERT_NE(text, nullptr);
    }

    std::string contacts() const
    {
        char* value = XmTextGetString(text);
        std::string contents = value;
        XtFree(value);
        return contents;
    }

    std::unique_ptr<PhonesWindow> window;
    // Belongs to the window's widget tree and is not released separately.
    Widget text = nullptr;
};

TEST_F(ContactWindow, ShowsTheFourRegionsInAScrollingTextThatCannotBeEdited)
{
    std::string before = contacts();
    size_t at = 0;
    for (const char* region : {"NORTH AMERICA", "EUROPE", "ASIA", "LATIN AMERICA"}) {
        SCOPED_TRACE(region);
        // The blank before and the equals sign after the name match a heading rather than a
        // mention in some entry. Starting at the previous heading makes a region out of order
        // fail.
        size_t found = before.find(std::string(" ") + region + " =", at);
        ASSERT_NE(found, std::string::npos) << "regions in this order, each in its heading";
        at = found;
    }

    Widget scrollBar = nullptr;
    // The parent of a scrolled text is the scrolled window, which owns the scroll bar.
    XtVaGetValues(XtParent(text), XmNverticalScrollBar, &scrollBar, nullptr);
    ASSERT_NE(scrollBar, nullptr);
    int sliderSize = 0, minimum = 0, maximum = 0;
    XtVaGetValues(scrollBar, XmNsliderSize, &sliderSize, XmNminimum, &minimum, XmNmaximum,
                  &maximum, nullptr);
    // The slider covers the visible share of the range; a slider as long as the whole range would
    // mean there is nothing to scroll.
    EXPECT_LT(sliderSize, maximum - minimum) << "more lines than the 16 rows shown";

    EXPECT_FALSE(XmTextGetEditable(text));
    // The actions are called directly with a made-up key press, so no keyboard focus or key
    // binding is involved. This tests that editing is refused, beyond the resource saying so.
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = XtDisplay(text);
    key.xkey.window = XtWindow(text);
    key.xkey.time = CurrentTime;
    String typed[] = {const_cast<char*>("typed over")};
    XtCallActionProc(text, "insert-string", &key, typed, 1);
    XtCallActionProc(text, "delete-previous-character", &key, nullptr, 0);
    EXPECT_EQ(contacts(), before);
}

TEST_F(ContactWindow, OkAndTheWindowManagersCloseTakeItDown)
{
    struct Case {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"OK", [this] { EXPECT_TRUE(harness::pressButton(window->widget(), "*pw_mb*Cancel")); }},
        {"window manager's close", [this] { harness::closeWindow(window->widget()); }},
    };
    // The button that closes the window is the one named Cancel, relabelled OK; the one named OK
    // is left unmanaged and so does not appear.
    EXPECT_EQ(harness::labelText(harness::findWidget(window->widget(), "*pw_mb*Cancel")), "OK");
    EXPECT_FALSE(XtIsManaged(harness::findWidget(window->widget(), "*pw_mb*OK")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case has already hidden the window when the second begins, so it is shown
        // again each time.
        window->manage();
        harness::processPending(App());
        ASSERT_TRUE(harness::isShown(window->widget()));
        c.leave();
        EXPECT_TRUE(harness::runUntil(App(), [this] { return !harness::isShown(window->widget()); },
                                      5000));
    }
}
