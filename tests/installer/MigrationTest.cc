// The /usr/psres migration in a temporary root, in both programs: each state
// of /usr/psres with each reply, answered on the real dialogs; afterwards
// the file system and the settings line tell what happened.
#include <gtest/gtest.h>

#include "Application.h"
#include "FallbackResources.h"
#include "InstallerData.h"
#include "PsresMigration.h"
#include "PsresPath.h"
#include "ResourcePath.h"
#include "UserContext.h"

#include "Harness.h"
#include "InstallerGui.h"
#include "ScratchDirectory.h"

#include <X11/Xresource.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {


// ---------------------------------------------------------------------------
// The two programs

enum Answer { NoAnswer, AnswerYes, AnswerNotNow, AnswerNever, AnswerClose };

// Everything that differs between the two programs, so that Responder and runCases are written
// once. The strings in yes, notNow and never are widget names looked up beneath the question's
// message box, not the labels the user reads: in the catalog, "Cancel" is the widget labelled "No.
// (This time)".
struct Variant {
    const char* name;
    void (*check)(const std::string& settings, bool root, bool prompt);
    const char* question;  // the question's message box
    const char* info;      // the information's message box
    const char* yes;
    const char* notNow;
    const char* never;
    // Only consulted for AnswerClose. The installer takes a close for never and turns its prompt
    // off; the catalog takes it for not now and writes nothing.
    Answer closeMeans;      // what the window manager's close counts as
    // The bare resource name; promptSetting puts a program name in front of it.
    const char* promptResource;
};

// Runs the installer's check with a record that is zero except for the fields set here. Being root
// is only a number in the record, so the test itself needs no privileges.
void installerCheck(const std::string& settings, bool root, bool prompt)
{
    InstallerData record = {};
    record.toplevel = installer_test::toplevel();
    record.euid = root ? 0 : 1000;
    // The record borrows the string's buffer, so settings has to stay alive and unchanged until
    // CheckMigration returns.
    record.settingsFile = const_cast<char*>(settings.c_str());
    record.promptToMigrate = prompt;
    CheckMigration(&record);
}

// The same check as the catalog makes it: the host carries the settings file, while root and
// prompt travel as arguments instead of fields.
void catalogCheck(const std::string& settings, bool root, bool prompt)
{
    PsresMigrationHost host = QenPsresMigrationHost(settings.c_str());
    PsresCheckMigration(&host, root, prompt);
}

// The two rows give the same widget name different meanings: "Cancel" is never here but not now in
// the catalog, where "Help" is never. Swapping them would press a real button and record the wrong
// answer, not fail to find one.
const Variant installer = {"installer", installerCheck,
                           "*migratequestiondialog_popup.migratequestiondialog",
                           "*infodialog_popup.infodialog", "OK", "install_dialog", "Cancel",
                           AnswerNever, "promptToMigrate"};
const Variant catalog = {"catalog", catalogCheck, "*QuestionDialog_popup.QuestionDialog",
                         "*InformationDialog_popup.InformationDialog", "OK", "Cancel", "Help",
                         AnswerNotNow, "promptToMigrateToSharePsres"};

// ---------------------------------------------------------------------------
// Answering the dialogs as they come up

// Watches for either dialog of a variant and answers it: the question with
// the scripted answer, the information with its only button. An answer
// arrives when the loop next dispatches (a close travels through the
// server): a dialog answered is not looked at again until it has gone, so
// that a busy machine does not see one showing twice.
class Responder {
public:
    // Starts the polling. A timeout fires only while events are being dispatched, and runCases
    // dispatches none itself, so the ticks come from inside the check while it waits on its
    // dialog. The variant is kept by reference and must outlive the responder.
    Responder(const Variant& variant, Answer answer) : variant_(variant), answer_(answer)
    {
        timer_ = XtAppAddTimeOut(installer_test::app(), 20, tick, this);
    }
    // The pending timeout and the shell's callbacks both carry this object's address, and the
    // shell may live on after it. Both are withdrawn here so that neither is called with a dead
    // pointer.
    ~Responder()
    {
        XtRemoveTimeOut(timer_);
        forget();
    }

    // In order of appearance, one entry for each dialog answered; runCases compares the whole
    // list, so an extra dialog fails a case as surely as a missing one.
    std::vector<std::string> seen;  // "question", or "info:" and its first line
    std::string questionLabels;     // OK|Cancel|Help labels, then the title

private:
    // An Xt timeout fires once, so each tick sets up the next. Afterwards timer_ names the timeout
    // that is pending, which is the one the destructor has to remove.
    static void tick(XtPointer data, XtIntervalId*)
    {
        auto* self = static_cast<Responder*>(data);
        self->respond();
        self->timer_ = XtAppAddTimeOut(installer_test::app(), 20, tick, self);
    }

    // Handles at most one dialog per tick, the question before the information. While answered_ is
    // set the tick does nothing, which keeps one dialog from being entered in seen twice.
    void respond()
    {
        if (answered_)
            return;
        Widget question = harness::findWidget(installer_test::toplevel(), variant_.question);
        Widget info = harness::findWidget(installer_test::toplevel(), variant_.info);
        if (harness::isShown(question)) {
            seen.push_back("question");
            noteLabels(question);
            // Comes before the answer is given: if pressing the button popped the shell down at
            // once, callbacks added afterwards would miss it and answered_ would block every later
            // dialog.
            awaitGoing(question);
            if (answer_ == AnswerClose)
                harness::closeWindow(question);
            else
                harness::pressButton(XtNameToWidget(question, button()));
        } else if (harness::isShown(info)) {
            std::string text = harness::resourceText(info, XmNmessageString);
            // Text without a newline is kept whole, since find then returns npos and substr takes
            // everything.
            seen.push_back("info:" + text.substr(0, text.find('\n')));
            awaitGoing(info);
            harness::pressButton(XmMessageBoxGetChild(info, XmDIALOG_OK_BUTTON));
        }
    }

    // Until the dialog's shell pops down or goes, nothing more is answered.
    void awaitGoing(Widget dialog)
    {
        // The message box's parent is its shell, and the popdown callback list belongs to shells.
        // Popdown and destroy are both watched because a dialog may be hidden for reuse or
        // destroyed outright.
        answered_ = XtParent(dialog);
        XtAddCallback(answered_, XtNpopdownCallback, gone, this);
        XtAddCallback(answered_, XtNdestroyCallback, gone, this);
    }

    static void gone(Widget, XtPointer data, XtPointer)
    {
        static_cast<Responder*>(data)->forget();
    }

    // Makes the responder ready for the next dialog. It removes both callbacks whichever of them
    // fired, so a destroy that follows a popdown does not come back here, and a second call finds
    // answered_ null and returns.
    void forget()
    {
        if (!answered_)
            return;
        XtRemoveCallback(answered_, XtNpopdownCallback, gone, this);
        XtRemoveCallback(answered_, XtNdestroyCallback, gone, this);
        answered_ = nullptr;
    }

    // AnswerClose never gets here. NoAnswer falls to the default, so a question that should not
    // have come up is still dismissed, and the case fails on its list of dialogs instead of
    // waiting for an answer.
    const char* button() const
    {
        switch (answer_) {
        case AnswerYes: return variant_.yes;
        case AnswerNotNow: return variant_.notNow;
        default: return variant_.never;
        }
    }

    // Each label is followed by a bar and the title comes last, giving for the catalog "Yes|No.
    // (This time)|No. (Never)|Quenmark". Clearing first means that only the latest question is
    // kept.
    void noteLabels(Widget question)
    {
        questionLabels.clear();
        const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                         XmDIALOG_HELP_BUTTON};
        for (unsigned char child : buttons)
            questionLabels += harness::resourceText(XmMessageBoxGetChild(question, child), XmNlabelString) + "|";
        // The title is read from the shell, not the message box, and points at the shell's own
        // string, so it is not freed.
        String title = nullptr;
        XtVaGetValues(XtParent(question), XmNtitle, &title, nullptr);
        questionLabels += title ? title : "";
    }

    const Variant& variant_;
    Answer answer_;
    XtIntervalId timer_;
    Widget answered_ = nullptr;  // the shell of the dialog answered last, until it goes
};

// ---------------------------------------------------------------------------
// The temporary root

enum State {
    Absent,            // no /usr/psres at all
    LinkToShare,       // the move was already made
    DirectoryOnly,     // fonts in /usr/psres, no /usr/share/psres
    BothDirectories,   // fonts in /usr/psres, /usr/share/psres exists too
    RegularFile,       // /usr/psres is a plain file
    LinkElsewhere,     // /usr/psres -> /opt/psres, an absolute link
    RelativeLink,      // /usr/psres -> ../opt/psres
    NoShareFolder,     // fonts in /usr/psres, and no /usr/share to move into
};

// A fresh directory that stands for / while the object lives. The user context is set in the
// constructor and reset in the destructor, so two of these must not overlap.
class TemporaryRoot {
public:
    TemporaryRoot()
    {
        std::string pattern = harness::temporaryPattern("psres-root");
        // mkdtemp writes the chosen name over the pattern, hence the writable pointer. Without a
        // directory no later path would mean anything, so the test program stops.
        if (!mkdtemp(&pattern[0]))
            abort();
        root = pattern;
        SetUserContext(UserContextUnder(root, 0, root + "/home"));
        makeFolder("/home");
        makeFolder("/usr");
        // Only the name is settled here. The file is not created, so that "(no file)" later proves
        // that the check wrote no settings.
        settings = root + "/home/.settings";
    }
    ~TemporaryRoot()
    {
        ResetUserContext();
        // rm removes a symbolic link itself and does not follow it, so whatever /usr/psres points
        // at is deleted only as part of the root.
        std::system(("rm -rf '" + root + "'").c_str());
    }

    // Lays out one state, once per object: link aborts if /usr/psres is already there.
    // NoShareFolder differs from DirectoryOnly only in lacking /usr/share, which leaves the move
    // without a parent directory to go into.
    void build(State state)
    {
        if (state != NoShareFolder)
            makeFolder("/usr/share");
        switch (state) {
        case Absent:
            break;
        case LinkToShare:
            makeFolder("/usr/share/psres");
            // The system resolves an absolute link from the real /, so the target has to include
            // the temporary root; describe takes it off again.
            link(root + "/usr/share/psres", "/usr/psres");
            break;
        case DirectoryOnly:
        case NoShareFolder:
            makeFonts("/usr/psres");
            break;
        case BothDirectories:
            makeFonts("/usr/psres");
            makeFolder("/usr/share/psres");
            break;
        case RegularFile:
            std::ofstream(root + "/usr/psres") << "not a folder\n";
            break;
        case LinkElsewhere:
            makeFonts("/opt/psres");
            link(root + "/opt/psres", "/usr/psres");
            break;
        case RelativeLink:
            makeFonts("/opt/psres");
            // No root is needed here, since the text is resolved from the link's own directory,
            // /usr. Moved unchanged into /usr/share it would lead to /usr/opt/psres, which is why
            // the migration is expected to leave /usr/../opt/psres.
            link("../opt/psres", "/usr/psres");
            break;
        }
    }

    // "absent", "file", "dir", "dir+font", or "link->" and the link's text
    // with the root taken off.
    std::string describe(const std::string& path) const
    {
        // lstat looks at the link itself, so a link that leads nowhere is still reported as one.
        // The first case depends on it: /usr/psres links to /usr/share/psres, which is absent.
        std::string full = root + path;
        struct stat status;
        if (lstat(full.c_str(), &status) != 0)
            return "absent";
        if (S_ISLNK(status.st_mode)) {
            char text[1024] = {};
            // readlink adds no terminator and returns -1 on failure; the length decides how much
            // is taken, and a failure gives an empty target.
            ssize_t length = readlink(full.c_str(), text, sizeof text - 1);
            std::string target(text, length > 0 ? length : 0);
            if (target.compare(0, root.size(), root) == 0)
                target.erase(0, root.size());
            return "link->" + target;
        }
        if (S_ISDIR(status.st_mode))
            return access((full + "/fonts/Test.font/Test.pfa").c_str(), F_OK) == 0 ? "dir+font"
                                                                                    : "dir";
        return "file";
    }

    // The prompt line's value in the settings file, or "(no file)".
    std::string promptSetting(const char* resource) const
    {
        // Keeps apart a file that was never written and one that lacks the line, because an answer
        // of not now must not create the file at all.
        if (access(settings.c_str(), F_OK) != 0)
            return "(no file)";
        XrmDatabase database = XrmGetFileDatabase(settings.c_str());
        // The name and the class are the same made-up path, so a line counts only if its binding
        // covers any program, as "*promptToMigrate: false" does.
        std::string name = std::string("program.") + resource;
        char* type = nullptr;
        XrmValue value = {};
        std::string result = "(no line)";
        // The value points into the database and has to be copied before the database is
        // destroyed.
        if (XrmGetResource(database, name.c_str(), name.c_str(), &type, &value))
            result = value.addr;
        XrmDestroyDatabase(database);
        return result;
    }

    std::string root, settings;

private:
    // With -p the parents are made too, /opt among them, and a folder that exists already is no
    // error.
    void makeFolder(const std::string& path)
    {
        std::system(("mkdir -p '" + root + path + "'").c_str());
    }
    void makeFonts(const std::string& path)
    {
        makeFolder(path + "/fonts/Test.font");
        std::ofstream(root + path + "/fonts/Test.font/Test.pfa") << "%!FontType1-1.0: Test\n";
    }
    // The root goes in front of the link's place only. The target is written as given, which lets
    // callers make both absolute and relative links.
    void link(const std::string& target, const std::string& path)
    {
        if (symlink(target.c_str(), (root + path).c_str()) != 0)
            abort();
    }
};

// ---------------------------------------------------------------------------
// The cases

const char* const asked = "question";
// These must equal the whole first line of the message, up to its line break, with the "info:"
// that respond puts in front.
const char* const movedInfo = "info:The fonts that were installed in /usr/psres";
const char* const bothInfo = "info:It appears that you may have fonts installed in /usr/psres";
const char* const linkInfo = "info:/usr/psres was a symbolic link to";

// One state and reply with everything expected afterwards. usrAfter and shareAfter are written in
// the words of describe.
struct MigrationCase {
    const char* what;
    State state;
    Answer answer;
    std::vector<std::string> dialogs;
    const char* usrAfter;
    const char* shareAfter;
    bool promptOff;  // for AnswerClose, decided by the variant instead
};

// BothDirectories and RegularFile bring up the same information, but only the former turns the
// prompt off. In the last row the move fails: neither watched dialog reports it, the fonts stay in
// place, and the prompt is turned off all the same.
const std::vector<MigrationCase> migrationCases = {
    {"no /usr/psres: the link is made silently", Absent, NoAnswer, {},
     "link->/usr/share/psres", "absent", true},
    {"already moved", LinkToShare, NoAnswer, {}, "link->/usr/share/psres", "dir", true},
    {"directory, yes", DirectoryOnly, AnswerYes, {asked, movedInfo},
     "link->/usr/share/psres", "dir+font", true},
    {"directory, not this time", DirectoryOnly, AnswerNotNow, {asked}, "dir+font", "absent",
     false},
    {"directory, never", DirectoryOnly, AnswerNever, {asked}, "dir+font", "absent", true},
    {"directory, closed by the window manager", DirectoryOnly, AnswerClose, {asked}, "dir+font",
     "absent", false},
    {"both directories", BothDirectories, NoAnswer, {bothInfo}, "dir+font", "dir", true},
    {"a regular file", RegularFile, NoAnswer, {bothInfo}, "file", "absent", false},
    {"link elsewhere, yes: only the link moves", LinkElsewhere, AnswerYes, {asked, linkInfo},
     "link->/usr/share/psres", "link->/opt/psres", true},
    {"relative link elsewhere, yes", RelativeLink, AnswerYes, {asked, linkInfo},
     "link->/usr/share/psres", "link->/usr/../opt/psres", true},
    {"link elsewhere, not this time", LinkElsewhere, AnswerNotNow, {asked}, "link->/opt/psres",
     "absent", false},
    {"the move fails: reported, prompt still off", NoShareFolder, AnswerYes, {asked},
     "dir+font",     "absent", true},
};

// Runs each case in a root of its own. The responder lives only in the inner block, so its timer
// is gone before the results are examined, and seen is copied out for that reason.
void runCases(const Variant& variant)
{
    for (const MigrationCase& c : migrationCases) {
        SCOPED_TRACE(std::string(variant.name) + ": " + c.what);
        TemporaryRoot tree;
        tree.build(c.state);
        std::vector<std::string> seen;
        {
            harness::Watchdog watchdog(60000, "the migration question");
            Responder responder(variant, c.answer);
            variant.check(tree.settings, true, true);
            seen = responder.seen;
        }
        EXPECT_EQ(c.dialogs, seen);
        EXPECT_EQ(c.usrAfter, tree.describe("/usr/psres"));
        EXPECT_EQ(c.shareAfter, tree.describe("/usr/share/psres"));
        // access follows links, so the second check proves that the fonts can still be reached by
        // the old path: after yes through /usr/share/psres to /opt/psres, after not now directly.
        if (c.state == LinkElsewhere || c.state == RelativeLink) {
            EXPECT_EQ("dir+font", tree.describe("/opt/psres")) << "the fonts stay where they were";
            EXPECT_EQ(0, access((tree.root + "/usr/psres/fonts/Test.font/Test.pfa").c_str(), F_OK));
        }
        // For a closed question the installer expects "false" and the catalog "(no file)", from
        // the same row of the table.
        bool off = c.answer == AnswerClose ? variant.closeMeans == AnswerNever : c.promptOff;
        EXPECT_EQ(off ? "false" : "(no file)", tree.promptSetting(variant.promptResource));
    }
}

TEST(Migration, InstallerAnswersEachState)
{
    runCases(installer);
}

TEST(Migration, CatalogProgramAnswersEachState)
{
    runCases(catalog);
}

// Ties the labels to the order of the OK, Cancel and Help children, on which the catalog's variant
// relies when it chooses a button by name.
TEST(Migration, CatalogQuestionUsesItsOwnButtons)
{
    TemporaryRoot tree;
    tree.build(DirectoryOnly);
    harness::Watchdog watchdog(60000, "the migration question");
    Responder responder(catalog, AnswerNotNow);
    catalogCheck(tree.settings, true, true);
    EXPECT_EQ("Yes|No. (This time)|No. (Never)|Quenmark", responder.questionLabels);
}

// Each pass lacks exactly one condition: an ordinary user with the prompt on, then root with it
// off. The scripted answer is yes, so a question asked by mistake would also move the fonts and
// show in the file system.
TEST(Migration, OnlyRootWithThePromptOnIsAsked)
{
    for (const Variant* variant : {&installer, &catalog}) {
        for (bool root : {false, true}) {
            TemporaryRoot tree;
            tree.build(DirectoryOnly);
            harness::Watchdog watchdog(60000, "the migration question");
            Responder responder(*variant, AnswerYes);
            variant->check(tree.settings, root, !root);
            harness::processPending(installer_test::app());
            EXPECT_TRUE(responder.seen.empty()) << variant->name;
            EXPECT_EQ("dir+font", tree.describe("/usr/psres"));
            EXPECT_EQ("(no file)", tree.promptSetting(variant->promptResource));
        }
    }
}

// The catalog program's dialogs hang off the framework's application object;
// the installer's dialogs use the same shell as their parent.
class TestApplication : public Application {
public:
    TestApplication() : Application("Kernwright") {}
    // The toolkit has to be started first, because toplevel() and app() are read for setToolkit
    // straight afterwards. The arguments are not used.
    void initialize(int*, char**) override
    {
        installer_test::startToolkit(KernwrightFallbackResources());
        setToolkit(installer_test::toplevel(), installer_test::app());
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Made before any test runs and alive until the last has finished, since both checks put their
    // dialogs on the shell that initialize creates.
    TestApplication application;
    application.initialize(&argc, argv);
    return RUN_ALL_TESTS();
}
