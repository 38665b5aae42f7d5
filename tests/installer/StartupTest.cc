// The installer's start-up as its main runs it, each case in a forked copy of
// the test (a fresh toolkit and fresh process-wide state) on the test's X
// server, with a home and system directories of its own: where the
// resources come from, the colours, the main window found by name, its
// commands, the document text, the pictures, the splash, the X error
// handler, insert-char, and the command line kept for a restart.
#include <gtest/gtest.h>

#include "Bitmaps.h"
#include "FallbackResources.h"
#include "InstallerData.h"
#include "InstallerResources.h"
#include "Commands.h"
#include "InstallFonts.h"
#include "InstallerWindow.h"
#include "SavedCommandLine.h"
#include "Startup.h"
#include "UserContext.h"
#include "XErrors.h"

#include "CatalogTest.h"
#include "Harness.h"
#include "ScratchDirectory.h"
#include "TestFiles.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The start-ups show their windows (the install dialog among them) on a
// server of this test's own, out of the way of tests that point at windows
// of the shared one.
class PrivateServer : public testing::Environment {
  public:
    // Runs before the first test. DISPLAY goes into this process's environment, so each forked
    // start-up inherits it and opens its windows on this server. The check comes before display()
    // is asked for the name of a server that may not be running.
    void SetUp() override
    {
        _server = new harness::PrivateXvfb();
        ASSERT_TRUE(_server->started());
        setenv("DISPLAY", _server->display().c_str(), 1);
    }
    // Runs after the last test, when no start-up needs the server any more. Deleting null is
    // harmless, should SetUp not have got as far as making one.
    void TearDown() override { delete _server; }

  private:
    // Owned by this object, from SetUp to TearDown.
    harness::PrivateXvfb* _server = nullptr;
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// The test framework takes ownership of the object and deletes it itself; nothing here may do so.
// The variable exists just to have the call made.
testing::Environment* const privateServer = testing::AddGlobalTestEnvironment(new PrivateServer);

// What one forked start-up hands back to the test. Look at finished first: without it probe stays
// empty and means nothing. The two output texts are filled in either way, so a failed run can be
// explained by printing errors.
struct Started {
    bool finished = false;  // the start-up and the probe ran to their end
    std::string probe;      // what the probe returned
    std::string output;     // standard output of the run
    std::string errors;     // standard error of the run
};

using Probe = std::function<std::string(InstallerData*)>;

XtAppContext appOf(InstallerData* record)
{
    return XtWidgetToApplicationContext(record->toplevel);
}

// Runs kernwright's start-up with these arguments and ~/.kwrrc text (none
// when empty), then the probe on the running program.
Started startInstaller(const std::vector<std::string>& args, const std::string& kwrrc,
                       const Probe& probe, const std::string& pwd = "/opt/kw",
                       const std::function<void(const std::string& kwrrcPath)>& placeKwrrc = nullptr,
                       uid_t euid = 1000)
{
    // The tree is made before the fork, so parent and child agree on its paths: the child writes
    // its two output files there and the parent reads them back once the child is done.
    UserTree tree;
    // With an empty text no file is written at all, so the start-up meets a home without ~/.kwrrc
    // rather than an empty settings file.
    if (!kwrrc.empty())
        WriteWholeFile(tree.home() + "/.kwrrc", kwrrc);
    // Called in the parent, before the fork, so a failed assertion inside it is reported by the
    // test itself. It may put something other than a regular file at the path.
    if (placeKwrrc)
        placeKwrrc(tree.home() + "/.kwrrc");
    std::string out = tree.path() + "/stdout", err = tree.path() + "/stderr";
    harness::ChildResult child = harness::runForked(
        [&]() -> std::string {
            // Both streams are redirected before anything else happens, so that warnings from the
            // toolkit's own start are caught as well. If that fails, the empty result lacks the
            // mark set below and the run counts as unfinished.
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
                return "";
            // The context and the environment have to be in place before InstallerStartUp reads
            // them. They change in the child alone, so no case leaves anything behind for the next
            // one.
            SetUserContext(tree.context(euid));
            setenv("HOME", tree.home().c_str(), 1);
            // A value from the environment of whoever runs the tests would otherwise show up in
            // the path that the start-up builds.
            unsetenv("PSRESOURCEPATH");
            setenv("PWD", pwd.c_str(), 1);
            // The argument pointers lead into these strings, so the list is completed before the
            // first pointer is taken; a vector that grows later could move its strings. It also
            // has to outlive the start-up and the probe.
            std::vector<std::string> words = {"kernwright"};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            // As in main, a null ends the list and argc does not count it: {"kernwright",
            // "-splashtime", "0"} gives argc 3 and four entries in argv.
            argv.push_back(nullptr);
            int argc = static_cast<int>(words.size());
            InstallerData* record = InstallerStartUp(&argc, argv.data());
            // Handles the events that the start-up has left waiting, so that the probe sees
            // windows that have been mapped and drawn.
            harness::processPending(appOf(record));
            // The leading mark tells a probe that returned an empty text from a child that ended
            // before its probe was done.
            std::string result = "\x01" + probe(record);
            // Output to a file is held in a buffer. It is written out here, before the result goes
            // back and the parent opens the files.
            fflush(stdout);
            fflush(stderr);
            return result;
        },
        60);
    Started started;
    // The mark is checked and then cut off: "\x01down" gives finished and the probe text "down". A
    // lone mark is a finished run with an empty probe.
    started.finished = !child.output.empty() && child.output[0] == '\x01';
    if (started.finished)
        started.probe = child.output.substr(1);
    started.output = ReadWholeFile(out);
    started.errors = ReadWholeFile(err);
    return started;
}

// A std::string must not be made from a null pointer. The visible "(null)" also lets the expected
// values tell an unset resource from an empty one.
std::string orNull(const char* text)
{
    return text ? text : "(null)";
}

// The text of the info dialog that `act` brings up, answered with OK.
std::string infoShownBy(InstallerData* record, const std::function<void()>& act)
{
    std::string text;
    // The script is set up before act() runs, since it has to answer a dialog raised during that
    // call. Its reader writes into `text`, which is declared first and so outlives it.
    DialogScript script(appOf(record), record->toplevel,
                        {{"infodialog", "Info", "OK",
                          [&text](Widget dialog) { text = MessageOf(dialog); }}});
    act();
    // An unfinished script gets a text of its own, so that a dialog that failed to come is not
    // mistaken for one with an empty message.
    return script.finished() ? text : "(no info dialog)";
}

Pixel pixelOf(Widget widget, const char* resource)
{
    // The toolkit writes as many bytes as the resource has, so the variable must be a full Pixel.
    // It is left at 0 if the widget has no such resource.
    Pixel pixel = 0;
    XtVaGetValues(widget, resource, &pixel, nullptr);
    return pixel;
}

Pixel allocated(Widget widget, const char* colour)
{
    XColor exact, screen;
    // The server fills in two colours: the nearest one the screen can show and the exact
    // definition of the name. The pixel that widgets can draw with is in the first. The name has
    // to be one the server knows, as nothing useful is filled in otherwise.
    XAllocNamedColor(XtDisplay(widget), DefaultColormapOfScreen(XtScreen(widget)), colour,
                     &screen, &exact);
    return screen.pixel;
}

std::string hexOf(Widget widget, Pixel pixel)
{
    XColor colour;
    colour.pixel = pixel;
    XQueryColor(XtDisplay(widget), DefaultColormapOfScreen(XtScreen(widget)), &colour);
    char text[16];
    // The server gives 16 bits for each of red, green and blue, and the upper eight are printed:
    // 0xcccc becomes "cc", so a light grey reads "#cccccc". This matches the way the expected
    // colours are written.
    snprintf(text, sizeof text, "#%02x%02x%02x", colour.red >> 8, colour.green >> 8,
             colour.blue >> 8);
    return text;
}

// A key press as the server would deliver it to the widget's window.
XEvent keyPress(Widget widget, KeySym keysym, unsigned state = 0)
{
    Display* display = XtDisplay(widget);
    // Fields not set below, such as the time and the serial number, stay zero. The widget must be
    // realized already, since XtWindow gives no window before that.
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = XtWindow(widget);
    key.xkey.root = DefaultRootWindow(display);
    // An event carries a keycode, which the toolkit translates back through the server's keyboard
    // map. A keysym that no key produces gives keycode 0.
    key.xkey.keycode = XKeysymToKeycode(display, keysym);
    key.xkey.state = state;
    key.xkey.same_screen = True;
    return key;
}

// ---- Resources -------------------------------------------------------------

// The text with the user context's system resource directory shown as <share>.
std::string shareShown(std::string text)
{
    // The directory differs from run to run, so expected values cannot spell it out. This has to
    // run in the child, where the test's user context is set. The directory must not be empty: an
    // empty search text is found at every turn and the loop would not end.
    const std::string& share = GetUserContext().sharePsres;
    // Each occurrence is replaced, one per round: with /t/share as the directory,
    // "$HOME/psres:/t/share" becomes "$HOME/psres:<share>".
    for (size_t at; (at = text.find(share)) != std::string::npos;)
        text.replace(at, share.size(), "<share>");
    return text;
}

// Numbers are turned into text as well, because the probe can hand just one string back to the
// parent. joinFields packs the map in the child and splitFields unpacks it there.
std::map<std::string, std::string> resourceFields(InstallerData* record)
{
    return {{"dpsDefaults", shareShown(orNull(record->dpsDefaults))},
            {"dpsRootDefaults", shareShown(orNull(record->dpsRootDefaults))},
            {"siteDefaults", orNull(record->siteDefaults)},
            {"rootDirectory", orNull(record->rootDirectory)},
            {"installFromDirectory", orNull(record->installFromDirectory)},
            {"qen", orNull(record->qen)},
            {"installType", std::to_string(record->installType)},
            {"splashTime", std::to_string(record->splashTime)},
            {"iconX", std::to_string(record->iconX)},
            {"iconic", std::to_string(record->iconic)}};
}

// One "name=value" line for each field, in the map's order by name. A value must not contain a
// line break, as splitFields would take the rest of it for another line.
std::string joinFields(const std::map<std::string, std::string>& fields)
{
    std::string text;
    for (const auto& field : fields)
        text += field.first + "=" + field.second + "\n";
    return text;
}

std::map<std::string, std::string> splitFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The first equals sign separates name from value, so a value may contain more of them:
        // "a=b=c" gives field a the value "b=c". Lines without one are dropped.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// Each source beats the one before it: the built-in and fallback values, then ~/.kwrrc, then the
// options. The cases change one source at a time and compare what ended up in the record.
TEST(InstallerStartup, ResourcesComeFromFallbackSettingsFileAndOptions)
{
    const std::string settingsA = "Kernwright.dpsDefaults: /a\n";
    struct Case {
        const char* name;
        std::string kwrrc;
        std::vector<std::string> args;
        // Fields left out here are not compared. With "-iconic" followed by "+iconic" the later
        // option wins, so iconic is 0. The install type is 1 for NeXT and 2 for both; "mac" cannot
        // be converted and leaves 0.
        std::map<std::string, std::string> expected;
        const char* warning;  // on standard error, else nothing there
    } cases[] = {
        {"built-in and fallback values", "", {},
         {{"dpsDefaults", "$HOME/psres:<share>"}, {"dpsRootDefaults", "<share>"},
          {"siteDefaults", "(null)"},
          {"rootDirectory", "."}, {"installFromDirectory", "/cdrom"},
          {"qen", "/cdrom/cdrom0/unix_sun/qen"}, {"installType", "0"}, {"splashTime", "0"},
          {"iconX", "-1"}, {"iconic", "0"}},
         nullptr},
        {"~/.kwrrc replaces the fallback line", settingsA, {}, {{"dpsDefaults", "/a"}}, nullptr},
        {"an option wins over ~/.kwrrc", settingsA, {"-dpsDefaults", "/b"},
         {{"dpsDefaults", "/b"}}, nullptr},
        {"the lower-case spelling", settingsA, {"-dpsdefaults", "/c"}, {{"dpsDefaults", "/c"}},
         nullptr},
        {"a class line of ~/.kwrrc loses to the option", "Kernwright*qen: /from/file\n",
         {"-purchaser", "/from/option"}, {{"qen", "/from/option"}}, nullptr},
        {"other options", "",
         {"-sitedefaults", "/s", "-installfrom", "/mnt/disc", "-rootDirectory", "/opt/kw",
          "-iconX", "12", "-iconic", "+iconic", "-debug"},
         {{"siteDefaults", "/s"}, {"installFromDirectory", "/mnt/disc"},
          {"rootDirectory", "/opt/kw"}, {"iconX", "12"}, {"iconic", "0"}},
         nullptr},
        {"install type both", "Kernwright.installType: both\n", {}, {{"installType", "2"}},
         nullptr},
        {"install type NeXT", "Kernwright.installType: NeXT\n", {}, {{"installType", "1"}},
         nullptr},
        {"install type mac", "Kernwright.installType: mac\n", {}, {{"installType", "0"}},
         "Cannot convert string \"mac\" to type InstallType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // The splash is switched off in front of the case's own options. The splashTime of 0 in
        // the first case is therefore this option's doing and says nothing about the built-in
        // value.
        args.insert(args.begin(), {"-splashtime", "0"});
        Started run = startInstaller(args, c.kwrrc, [](InstallerData* record) {
            return joinFields(resourceFields(record));
        });
        ASSERT_TRUE(run.finished) << run.errors;
        std::map<std::string, std::string> fields = splitFields(run.probe);
        // A field that the probe did not report is looked up as an empty text, so it fails the
        // comparison under its own name.
        for (const auto& want : c.expected)
            EXPECT_EQ(fields[want.first], want.second) << want.first;
        if (c.warning)
            EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
        else
            EXPECT_EQ(run.errors, "");
    }
}

// A relative -installfrom (as the README gives it) is taken from the
// directory the program was started in, once: the chooser then opens on it
// and its confinement holds as for an absolute one.
TEST(InstallerStartup, ARelativeInstallFromDirectoryIsTakenFromTheStartingDirectory)
{
    harness::ScratchDirectory start("relative");
    const std::string disc = start / "build/disc";
    // mkdir makes one level at a time, so "build" has to come before the directories in it.
    // "outside" is where the probe moves to later on.
    for (const std::string& dir : {start / "build", disc, disc + "/free", start / "outside"})
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755)) << dir;
    // The working directory belongs to the whole test process and is inherited by the forked
    // child, so it is changed before the fork and put back afterwards.
    char kept[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(kept, sizeof kept));
    ASSERT_EQ(0, chdir(start.path().c_str()));
    // PWD in the child says /opt/kw, the default of startInstaller, while the real working
    // directory is the scratch one. The result expected below lies under the real one.
    Started run = startInstaller(
        {"-splashtime", "0", "-installfrom", "build/disc"}, "", [](InstallerData* record) {
            std::string text = std::string(orNull(record->installFromDirectory)) + "\n";
            // The start is left behind: the directory stays the one found then.
            if (chdir("outside") != 0)
                return std::string("chdir failed");
            // Opens the chooser from the new working directory. If the relative name were looked
            // up again here, it would point below "outside", where there is no such directory.
            installfonts(record);
            harness::processPending(appOf(record));
            Widget box = record->install.dialog;
            // The refusal may not have been made at all, or may exist without being shown; both
            // count as accepted.
            Widget refusal = harness::findWidget(record->toplevel, "*errordialog");
            text += std::string(refusal && harness::isShown(refusal) ? "refused" : "accepted") +
                    "\n";
            // Motif hands out a copy of the directory string, and XmStringGetLtoR allocates the
            // plain text. Both belong to the caller and are freed below. The text pointer stays
            // null if nothing could be extracted.
            XmString directory = nullptr;
            XtVaGetValues(box, XmNdirectory, &directory, nullptr);
            char* shown = nullptr;
            XmStringGetLtoR(directory, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &shown);
            text += std::string(shown ? shown : "") + "\n";
            XtFree(shown);
            XmStringFree(directory);
            for (const std::string& item :
                 harness::listItems(XmFileSelectionBoxGetChild(box, XmDIALOG_DIR_LIST)))
                text += "dir " + item + "\n";
            return text;
        });
    // Comes before the check of the run, since a failed assertion leaves the test at once and
    // later tests would then start in the scratch directory.
    ASSERT_EQ(0, chdir(kept));
    ASSERT_TRUE(run.finished) << run.errors;
    // Position 0 means that the report begins with these three lines: the absolute directory in
    // the record, the chooser accepting it, and the chooser's own directory, which ends in a
    // slash.
    EXPECT_EQ(0u, run.probe.find(disc + "\naccepted\n" + disc + "/\n")) << run.probe;
    EXPECT_NE(std::string::npos, run.probe.find("dir " + disc + "/free\n")) << run.probe;
}

// Whoever runs the tests, the installer they start installs below the
// test's tree: its default destination (the first install path) and every
// path it offers come from the user context, never from the machine's
// /usr/share/psres. Nothing is installed to find this out.
TEST(InstallerStartup, DefaultDestinationsLieInTheUserContext)
{
    // The user id is just a value in the user context, so root's defaults can be examined without
    // running as root.
    for (uid_t euid : {0u, 1000u}) {
        SCOPED_TRACE(euid);
        Started run = startInstaller(
            {"-splashtime", "0"}, "",
            [](InstallerData* record) {
                const UserContext& user = GetUserContext();
                std::string text = user.sharePsres + "\n" + user.home + "\n";
                for (int k = 0; k < record->installPaths.count; k++)
                    text += std::string(record->installPaths.paths[k]) + "\n";
                return text;
            },
            "/opt/kw", nullptr, euid);
        ASSERT_TRUE(run.finished) << run.errors;
        std::vector<std::string> lines;
        std::istringstream in(run.probe);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Two directories and at least one install path. The indexing below relies on it.
        ASSERT_GE(lines.size(), 3u) << run.probe;
        const std::string share = lines[0], home = lines[1];
        // If the context named the machine's directory, the comparisons below could pass while
        // installs went to the real system.
        ASSERT_NE(share, "/usr/share/psres") << "the test's tree stands in for the system";
        // Root's default is the shared directory. Another user gets psres in the home directory.
        EXPECT_EQ(lines[2], euid == 0 ? share : home + "/psres") << "the default destination";
        for (size_t k = 2; k < lines.size(); k++)
            EXPECT_TRUE(lines[k] == share || lines[k] == home + "/psres") << lines[k];
    }
}

// A pipe, a folder or a huge file in place of ~/.kwrrc is refused unread:
// the program starts on its other settings and says why.
TEST(InstallerStartup, ASettingsFileThatIsNoRegularFileIsRefusedUnread)
{
    // `place` puts the odd object at the path before the child is forked, and `reason` is the end
    // of the message that the start-up should then print.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> place;
        const char* reason;
    } cases[] = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         "it is not a regular file"},
        {"two megabytes",
         [](const std::string& path) {
             // 2 << 20 is 2097152 characters, twice the 1024 KB allowed, besides the first line.
             // That line is a valid setting: had any of the file been used, dpsDefaults would read
             // /huge.
             WriteWholeFile(path, "Kernwright.dpsDefaults: /huge\n" + std::string(2 << 20, '!'));
         },
         "it is larger than 1024 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        Started run = startInstaller(
            {"-splashtime", "0"}, "",
            [](InstallerData* record) { return joinFields(resourceFields(record)); }, "/opt/kw",
            [&](const std::string& kwrrc) {
                // The path lies in a tree that startInstaller makes for itself. It is noted here
                // because the expected message quotes it in full.
                path = kwrrc;
                c.place(kwrrc);
            });
        // An ordinary open of a pipe for reading waits for a writer, and there is none. Getting to
        // the end thus shows that the start-up did not hang on it.
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(splitFields(run.probe)["dpsDefaults"], "$HOME/psres:<share>");
        // The whole of standard error is compared, so a second message or a toolkit warning fails
        // the test too.
        EXPECT_EQ(run.errors, "kernwright: " + path + " is not read: " + c.reason + "\n");
    }
}

// The converter as the toolkit calls it: arguments are warned of and
// ignored; the value goes into the caller's storage, or into its own when
// the caller gives none; storage too small is refused with the size needed.
TEST(InstallerStartup, InstallTypeConverterDeliversLikeTheToolkitsOwn)
{
    // Calls the converter directly, with the storage, the size and the argument count that each
    // case needs, and notes for each call the result, the size left in `to` and the number
    // delivered.
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        Display* display = XtDisplay(record->toplevel);
        std::string text;
        // A null `into` asks the converter to use storage of its own. The count goes in as a copy
        // whose address is passed on, as the toolkit does it.
        auto convert = [&](const char* value, XPointer into, unsigned size, Cardinal argCount) {
            XrmValue arg = {};
            // Resource strings are passed with their closing NUL counted, so "Both" has size 5.
            XrmValue from = {static_cast<unsigned>(strlen(value) + 1),
                             const_cast<XPointer>(value)};
            XrmValue to = {size, into};
            Boolean done = str_to_installtype(display, &arg, &argCount, &from, &to, nullptr);
            // The address is followed after a success alone. After a refusal it may be null or
            // point to storage that is too small, so "-" is printed instead.
            text += std::string(value) + (done ? " converted " : " refused ") +
                    std::to_string(to.size) + " " +
                    (done ? std::to_string(*reinterpret_cast<int*>(to.addr)) : "-") + "\n";
        };
        int storage = -1;
        convert("Both", reinterpret_cast<XPointer>(&storage), sizeof storage, 1);
        convert("next", nullptr, 0, 0);
        // Two bytes where an int needs four: the converter refuses and sets the size to 4. "mac"
        // after it has room enough and is refused for its value.
        short small = 0;
        convert("unix", reinterpret_cast<XPointer>(&small), sizeof small, 0);
        convert("mac", reinterpret_cast<XPointer>(&storage), sizeof storage, 0);
        return text;
    });
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.probe, "Both converted 4 2\nnext converted 4 1\nunix refused 4 -\n"
                         "mac refused 4 -\n");
    EXPECT_NE(run.errors.find("String to install_type conversion needs no args"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Cannot convert string \"mac\" to type InstallType"),
              std::string::npos)
        << run.errors;
}

// The option's directories reach PSRESOURCEPATH ahead of the default path
// marker and the OpenWindows directory.
TEST(InstallerStartup, ThePathSpecificationInForceBuildsPsresourcepath)
{
    // PSRESOURCEPATH is unset when the start-up begins, so what the probe reads was built by the
    // start-up alone. The child reports the legacy directory as a second line, since the parent
    // cannot know it.
    Started run = startInstaller({"-splashtime", "0", "-dpsDefaults", "/b:/c"}, "",
                                 [](InstallerData* record) {
                                     return orNull(getenv("PSRESOURCEPATH")) + "\n" +
                                            record->legacyDirectory;
                                 });
    ASSERT_TRUE(run.finished) << run.errors;
    std::string legacy = run.probe.substr(run.probe.find('\n') + 1);
    // The empty element between the two colons is the marker for the default path. With /l as the
    // legacy directory the whole value would be "/b:/c::/l:".
    EXPECT_EQ(run.probe.substr(0, run.probe.find('\n')), "/b:/c::" + legacy + ":");
}

// Every message as the fallback list gives it (values with line breaks,
// quotes and trailing blanks come through), one of them from ~/.kwrrc.
TEST(InstallerStartup, MessageTextsComeFromTheFallbackList)
{
    Started run = startInstaller({"-splashtime", "0"}, "Kernwright.noneInstalled: Nothing here\n",
                                 [](InstallerData* record) {
                                     std::string text;
                                     // The message fields are read as one array of pointers that
                                     // starts at addPsResPath and is matched by position with
                                     // installer_message_texts. The fields have to stand together,
                                     // in the order of that table; a message added to one must be
                                     // added to the other at the same place.
                                     char** block = &record->messages.addPsResPath;
                                     // Message texts contain line breaks, so the entries end in a
                                     // \x02 character instead, and joinFields cannot be used.
                                     for (Cardinal i = 0; i < installer_message_count; i++)
                                         text += std::string(installer_message_texts[i].name) +
                                                 "=" + orNull(block[i]) + "\x02";
                                     return text;
                                 });
    ASSERT_TRUE(run.finished) << run.errors;
    std::map<std::string, std::string> shown;
    std::istringstream in(run.probe);
    for (std::string entry; std::getline(in, entry, '\x02');)
        shown[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    // The map holds one entry for each name, so two messages of the same name would lower the
    // count. The number has to change when a message is added or taken away.
    ASSERT_EQ(shown.size(), 44u);
    // This one comes from ~/.kwrrc and has replaced the fallback text; the others below are the
    // built-in ones.
    EXPECT_EQ(shown["noneInstalled"], "Nothing here");
    EXPECT_EQ(shown["noFontsFound"], "Select All found no fonts in %s\nor its subdirectories.");
    EXPECT_EQ(shown["noPath"], "No Path ");
    EXPECT_EQ(shown["errorWriting"], "Error writing ");
    EXPECT_EQ(shown["selectAll"], "Select All...");
    EXPECT_EQ(shown["type"], "File Type:");
    EXPECT_EQ(shown["fontAlreadyExists"], "Font \"%s\" already exists in %s. Overwrite?");
    EXPECT_EQ(shown["undoableAction"],
              "This action will remove all the fonts in the Selected Fonts list. \n"
              "Would you like to continue?");
    // The long texts are compared by their first 40 and 34 characters.
    EXPECT_EQ(shown["uprMsg"].substr(0, 40), "%% This UNIX PostScript Resource (UPR) f");
    EXPECT_EQ(shown["qenLaunch"].substr(0, 34), "Vorel Kernwright has detected a Qu");
    EXPECT_EQ(shown["outOfMemory"], "Out of memory");
}

// ---- Colours ---------------------------------------------------------------

TEST(InstallerStartup, ColoursFollowTheOpenWindowsResources)
{
    // Used by all three runs below. It reports what the resource database answers, what a real
    // widget took from it, and what Motif would compute from that widget's background, so that the
    // three can be compared.
    auto probe = [](InstallerData* record) {
        XrmDatabase database = XtDatabase(XtDisplay(record->toplevel));
        std::string text;
        for (const char* name : {"background", "foreground", "topShadowColor",
                                 "bottomShadowColor"}) {
            char* type = nullptr;
            XrmValue value;
            // A lookup needs a name and a class with the same number of parts. The class has a
            // capital first letter, which is at index 2, behind "X.": "x.background" goes with
            // "X.Background".
            std::string full = std::string("x.") + name;
            std::string cls = std::string("X.") + name;
            cls[2] = static_cast<char>(toupper(cls[2]));
            // The value found belongs to the database and is not freed here.
            text += std::string(name) + "=" +
                    (XrmGetResource(database, full.c_str(), cls.c_str(), &type, &value)
                         ? std::string(value.addr)
                         : "(none)") +
                    "\n";
        }
        // What Motif computes for the background, and what the widgets took.
        Widget button = XtNameToWidget(record->toplevel, "mainform.mainrc.rc.button");
        Pixel background = pixelOf(button, XmNbackground);
        Pixel foreground, top, bottom, select;
        // Motif derives these four from the background. The select colour is not reported, but the
        // call has to have somewhere to put it.
        XmGetColors(XtScreen(button), DefaultColormapOfScreen(XtScreen(button)), background,
                    &foreground, &top, &bottom, &select);
        text += "widget background=" + hexOf(button, background) + "\n";
        text += "widget top=" + hexOf(button, pixelOf(button, XmNtopShadowColor)) + "\n";
        text += "computed foreground=" + hexOf(button, foreground) + "\n";
        text += "computed top=" + hexOf(button, top) + "\n";
        text += "computed bottom=" + hexOf(button, bottom) + "\n";
        return text;
    };

    {
        SCOPED_TRACE("without OpenWindows resources");
        Started run = startInstaller({"-splashtime", "0"}, "", probe);
        ASSERT_TRUE(run.finished) << run.errors;
        std::map<std::string, std::string> f = splitFields(run.probe);
        // Without OpenWindows resources the background and both shadows are fixed values, and the
        // foreground is the one Motif computes for that background.
        EXPECT_EQ(f["background"], "#cccccc");
        EXPECT_EQ(f["topShadowColor"], "White");
        EXPECT_EQ(f["bottomShadowColor"], "#666666");
        EXPECT_EQ(f["foreground"], f["computed foreground"]);
        EXPECT_EQ(f["widget background"], "#cccccc");
        EXPECT_EQ(f["widget top"], "#ffffff");
        EXPECT_EQ(run.errors, "");
    }
    {
        SCOPED_TRACE("with them, in ~/.kwrrc");
        // With a window colour given, the shadows too are computed from it. The foreground is the
        // user's own, kept under the name it was given.
        Started run = startInstaller(
            {"-splashtime", "0"},
            "OpenWindows.WindowColor: #336699\nOpenWindows.WindowForeground: yellow\n", probe);
        ASSERT_TRUE(run.finished) << run.errors;
        std::map<std::string, std::string> f = splitFields(run.probe);
        EXPECT_EQ(f["background"], "#336699");
        EXPECT_EQ(f["foreground"], "yellow");
        EXPECT_EQ(f["topShadowColor"], f["computed top"]);
        EXPECT_EQ(f["bottomShadowColor"], f["computed bottom"]);
        // Makes sure that the fixed value of the first run is really gone, and not just equal to
        // the computed one.
        EXPECT_NE(f["topShadowColor"], "White");
        EXPECT_EQ(f["widget background"], "#336699");
        EXPECT_EQ(run.errors, "");
    }
    {
        SCOPED_TRACE("a window colour the server does not know");
        // An unknown colour puts neither background nor foreground into the database, so both
        // lookups come back empty. Standard error is not compared in this run.
        Started run = startInstaller({"-splashtime", "0"},
                                     "OpenWindows.WindowColor: no-such-colour\n", probe);
        ASSERT_TRUE(run.finished) << run.errors;
        std::map<std::string, std::string> f = splitFields(run.probe);
        EXPECT_EQ(f["background"], "(none)");
        EXPECT_EQ(f["foreground"], "(none)");
    }
}

// ---- Main window -------------------------------------------------------------

bool viewable(Widget widget)
{
    // The order of the tests matters: there is no window to ask about before the widget is
    // realized, and the attributes are unset if the request fails. IsViewable also requires every
    // ancestor to be mapped, which a mapped window in a hidden parent does not meet.
    XWindowAttributes attributes;
    return XtIsRealized(widget) &&
           XGetWindowAttributes(XtDisplay(widget), XtWindow(widget), &attributes) &&
           attributes.map_state == IsViewable;
}

// Writes the main window down as text, one line for each command row and menu, so that a single
// comparison covers names, labels, accelerators and visibility.
std::string describeMainWindow(InstallerData* record)
{
    std::string text;
    Widget mainrc = XtNameToWidget(record->toplevel, "mainform.mainrc");
    // The child lists belong to their parent widgets: they are not freed, and they hold as long as
    // no child is added or removed.
    WidgetList rows = nullptr;
    Cardinal count = 0;
    XtVaGetValues(mainrc, XmNchildren, &rows, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; i++) {
        WidgetList parts = nullptr;
        Cardinal partCount = 0;
        XtVaGetValues(rows[i], XmNchildren, &parts, XmNnumChildren, &partCount, nullptr);
        text += std::string(XtName(rows[i])) + ":";
        for (Cardinal j = 0; j < partCount; j++) {
            // The label type is a resource of one byte, so the variable must be an unsigned char;
            // a wider one would be filled in just partly.
            unsigned char type = 0;
            XtVaGetValues(parts[j], XmNlabelType, &type, nullptr);
            // The type decides first, as a label that shows a pixmap can still have a text that
            // nobody sees.
            text += std::string(" ") + XtName(parts[j]) + "=" +
                    (type == XmPIXMAP ? "(picture)" : harness::labelText(parts[j])) +
                    (viewable(parts[j]) ? "" : " hidden");
        }
        text += "\n";
    }
    Widget menubar = harness::findWidget(record->toplevel, "*menubar");
    Widget help = nullptr;
    // The help widget is the menu bar entry that Motif sets apart at the far end.
    XtVaGetValues(menubar, XmNmenuHelpWidget, &help, nullptr);
    text += std::string("help cascade: ") + (help ? XtName(help) : "none") + "\n";
    for (const char* menu : {"*fileSubmenu", "*infoSubmenu"}) {
        Widget pulldown = harness::findWidget(record->toplevel, menu);
        WidgetList entries = nullptr;
        Cardinal entryCount = 0;
        XtVaGetValues(pulldown, XmNchildren, &entries, XmNnumChildren, &entryCount, nullptr);
        // Skips the "*" that the search pattern needs, so "*fileSubmenu" is written as
        // "fileSubmenu".
        text += std::string(menu + 1) + ":";
        for (Cardinal j = 0; j < entryCount; j++) {
            text += std::string(" ") + XtName(entries[j]);
            // A separator is not a label and has neither text nor accelerator, so its name stands
            // alone in the line.
            if (XtIsSubclass(entries[j], xmLabelWidgetClass))
                text += "=" + harness::labelText(entries[j]) + "[" +
                        harness::resourceText(entries[j], XmNacceleratorText) + "]";
        }
        text += "\n";
    }
    Widget mark = harness::findWidget(record->toplevel, "*menubar_label");
    unsigned char type = 0;
    XtVaGetValues(mark, XmNlabelType, &type, nullptr);
    text += std::string("menu bar mark: ") + (type == XmPIXMAP ? "picture" : "text") + "\n";
    return text;
}

TEST(InstallerStartup, MainWindowHasTheFiveCommandsAndBothMenus)
{
    Started run = startInstaller({"-splashtime", "0"}, "", describeMainWindow);
    ASSERT_TRUE(run.finished) << run.errors;
    // Rows and entries are compared in their order. "hidden" would follow any part that is not
    // viewable, and an entry's accelerator is in brackets: "install=Install...[Ctrl/I]".
    EXPECT_EQ(run.probe,
              "rc: button=(picture) install=Install Fonts\n"
              "rc: button=(picture) browse=Browse Fonts\n"
              "rc: button=(picture) remove=Remove Fonts\n"
              "rc: button=(picture) list=List Printer Fonts\n"
              "rc: button=(picture) download=Download Printer Fonts\n"
              "help cascade: info\n"
              "fileSubmenu: install=Install...[Ctrl/I] browse=Browse...[Ctrl/B] "
              "remove=Remove...[Ctrl/R] list=List...[Ctrl/L] download=Download...[Ctrl/D] "
              "separator exit=Exit[Ctrl/Q]\n"
              "infoSubmenu: about=About Kernwright...[Ctrl/A] document=Document...[Ctrl/O]\n"
              "menu bar mark: picture\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "");
}

// Each command, from its button and from its File entry, shows its dialog
// (Browse Fonts its panel, drawn by the agent beside the test program).
TEST(InstallerStartup, EachCommandShowsItsDialog)
{
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        // No print service: the printer dialogs list no printer.
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        // From the name of a command to the name of the widget it should bring up. The command's
        // name is that of the text beside its button, which is also the name of its File entry.
        const std::map<std::string, const char*> dialogs = {{"install", "installfonts"},
                                                            {"browse", "fontpanel_shell"},
                                                            {"remove", "removefonts"},
                                                            {"list", "listfonts"},
                                                            {"download", "downloadfonts"}};
        std::string text;
        Widget mainrc = XtNameToWidget(record->toplevel, "mainform.mainrc");
        WidgetList rows = nullptr;
        Cardinal count = 0;
        XtVaGetValues(mainrc, XmNchildren, &rows, XmNnumChildren, &count, nullptr);
        Widget file = harness::findWidget(record->toplevel, "*fileSubmenu");
        // Presses, lets the events through and looks for the widget. What was shown is taken down
        // again at once, so that the second press, from the menu, has to show it anew instead of
        // finding it still up.
        auto dialogShown = [record](Widget pressed, const char* name) {
            harness::pressButton(pressed);
            harness::processPending(appOf(record));
            Widget dialog = harness::findWidget(record->toplevel, name);
            bool shown = dialog && harness::isShown(dialog);
            // The browse panel is a shell and has to be popped down. The other dialogs sit inside
            // a dialog shell, which goes away when its child is unmanaged.
            if (shown && XtIsShell(dialog))
                XtPopdown(dialog);
            else if (shown)
                XtUnmanageChild(dialog);
            return std::string(shown ? name : "(no dialog)");
        };
        for (Cardinal i = 0; i < count; i++) {
            Widget button = XtNameToWidget(rows[i], "button");
            WidgetList parts = nullptr;
            XtVaGetValues(rows[i], XmNchildren, &parts, nullptr);
            // parts[0] is the picture button and parts[1] the text beside it, whose name leads
            // both to the File entry and to the dialog in the table.
            Widget entry = XtNameToWidget(file, XtName(parts[1]));
            auto dialog = dialogs.find(XtName(parts[1]));
            for (Widget pressed : {button, entry}) {
                if (dialog != dialogs.end())
                    text += dialogShown(pressed, dialog->second) + "\n";
                else
                    text += infoShownBy(record, [pressed] { harness::pressButton(pressed); }) + "\n";
            }
        }
        return text;
    });
    ASSERT_TRUE(run.finished) << run.errors;
    // Each widget appears twice, first from its button and then from its File entry, in the order
    // of the rows.
    EXPECT_EQ(run.probe, "installfonts\ninstallfonts\n"
                         "fontpanel_shell\nfontpanel_shell\n"
                         "removefonts\nremovefonts\nlistfonts\nlistfonts\n"
                         "downloadfonts\ndownloadfonts\n");
    // Nothing but the library's word that it started the agent for the panel.
    EXPECT_EQ(run.errors, "%% DPS Client Library Warning:\n   Auto-launching DPS NX agent.\n");
}

// Return on a focused command button activates it.
TEST(InstallerStartup, ReturnOnACommandButtonActivatesIt)
{
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        WidgetList rows = nullptr;
        XtVaGetValues(XtNameToWidget(record->toplevel, "mainform.mainrc"), XmNchildren, &rows,
                      nullptr);
        // The rows come in the order install, browse, remove, list, download, so index 1 is Browse
        // Fonts.
        Widget browse = XtNameToWidget(rows[1], "button");
        // Keys go to the widget with the keyboard focus: give it to the button.
        XmProcessTraversal(browse, XmTRAVERSE_CURRENT);
        // The event is dispatched directly instead of being sent through the server, so it goes
        // through the toolkit's focus handling without a window manager being needed.
        XEvent key = keyPress(browse, XK_Return);
        XtDispatchEvent(&key);
        harness::processPending(appOf(record));
        // The pointer may still be null if nothing brought the panel up, so it is tested before it
        // is used.
        Widget panel = record->browse.panel;
        return std::string(panel && harness::isShown(panel) ? XtName(panel) : "(none)");
    });
    ASSERT_TRUE(run.finished) << run.errors;
    // The agent beside the test program draws: the browse panel holds the box.
    EXPECT_EQ(run.probe, "fontpanel_shell");
}

// ---- Document ----------------------------------------------------------------

TEST(InstallerStartup, DocumentNamesTheGuideBelowTheRootDirectory)
{
    // Just the beginning and the end of each text are compared. The end holds the directory: "."
    // stands for the PWD given to the child, while another root directory is used as it is. A text
    // that asks for anything but the one string is not used, since %d or %n would misread that
    // argument; the built-in text comes instead.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string kwrrc;
        std::string pwd;
        std::string begins, ends;
    } cases[] = {
        {"root directory \".\": the working directory", {}, "", "/opt/kw",
         "Vorel(TM) Kernwright is a graphical software application\n"
         "that lets you install and manage Type 1 fonts on UNIX(R) and\n",
         "Vorel Kernwright Online User Guide in\n/opt/kw/doc."},
        {"a root directory given", {"-rootDirectory", "/srv/kw"}, "", "/opt/kw",
         "Vorel(TM) Kernwright", "in\n/srv/kw/doc."},
        {"a text of the user's own", {}, "Kernwright.documentInfo: Guide: %s/doc\n", "/home/ann",
         "Guide: /home/ann/doc", "Guide: /home/ann/doc"},
        {"a text that asks for a number: the built-in one", {},
         "Kernwright.documentInfo: Guide: %d%n\n", "/opt/kw",
         "Vorel Kernwright is a graphical", "Online User Guide in\n/opt/kw/doc.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-splashtime", "0"});
        Started run = startInstaller(
            args, c.kwrrc,
            [](InstallerData* record) {
                // Presses the real entry of the Info menu, so the menu's callback is covered along
                // with the text.
                Widget document = harness::findWidget(record->toplevel, "*infoSubmenu.document");
                return infoShownBy(record, [document] { harness::pressButton(document); });
            },
            c.pwd);
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.probe.substr(0, c.begins.size()), c.begins) << run.probe;
        // Without this check a text shorter than the expected end would make the subtraction below
        // wrap round, and substr would throw.
        ASSERT_GE(run.probe.size(), c.ends.size());
        EXPECT_EQ(run.probe.substr(run.probe.size() - c.ends.size()), c.ends) << run.probe;
    }
}

// ---- Pictures ----------------------------------------------------------------

// The picture's black pixels, read from its XPM text: the colour whose value
// is #000000.
std::vector<bool> blackOf(const char* const* xpm, unsigned* width, unsigned* height)
{
    // The first line of an XPM gives width, height, number of colours and characters per pixel.
    // The colour lines come next and the rows after them: with two colours, row 0 is xpm[3].
    unsigned colours = 0, perPixel = 0;
    sscanf(xpm[0], "%u %u %u %u", width, height, &colours, &perPixel);
    char black = 0;
    for (unsigned i = 0; i < colours; i++) {
        // The first character of a colour line is its code in the rows. Reading one character per
        // pixel requires pictures that are written that way.
        if (strstr(xpm[1 + i], "#000000"))
            black = xpm[1 + i][0];
    }
    std::vector<bool> pixels;
    // Row by row, so the pixel at x, y has index y * width + x, which is how the test looks it up.
    for (unsigned y = 0; y < *height; y++) {
        for (unsigned x = 0; x < *width; x++)
            pixels.push_back(xpm[1 + colours + y][x] == black);
    }
    return pixels;
}

TEST(InstallerStartup, PicturesDrawInTheWidgetsColours)
{
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        std::string text;
        // The label is not managed and so is not shown; it just supplies two colours that are easy
        // to tell apart.
        Widget label = XtVaCreateWidget("probe", xmLabelWidgetClass, record->toplevel,
                                        XmNforeground, allocated(record->toplevel, "red"),
                                        XmNbackground, allocated(record->toplevel, "blue"),
                                        nullptr);
        Pixel red = pixelOf(label, XmNforeground), blue = pixelOf(label, XmNbackground);
        for (int i = 0; i < 5; i++) {
            const char* const* picture = kernwright_command_pictures[i];
            Pixmap pixmap = BitsToPixmap(record, label, picture);
            unsigned width = 0, height = 0;
            std::vector<bool> black = blackOf(picture, &width, &height);
            // Fetches the whole pixmap from the server. The size comes from the picture's text, so
            // a pixmap made smaller than that would fail here.
            XImage* image = XGetImage(XtDisplay(label), pixmap, 0, 0, width, height, AllPlanes,
                                      ZPixmap);
            // Every pixel is compared, red for ink and blue for the rest. The count of ink guards
            // against a blank picture, which would otherwise match itself: of 64 x 64 = 4096
            // pixels between 201 and 2999 have to be ink.
            int wrong = 0, inked = 0;
            for (unsigned y = 0; y < height; y++) {
                for (unsigned x = 0; x < width; x++) {
                    Pixel p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                    bool isInk = black[y * width + x];
                    inked += isInk;
                    wrong += p != (isInk ? red : blue);
                }
            }
            // Also frees the pixel data that came with the image.
            XDestroyImage(image);
            text += std::to_string(width) + "x" + std::to_string(height) + " wrong " +
                    std::to_string(wrong) + (inked > 200 && inked < 3000 ? " inked" : " blank") +
                    "\n";
        }
        // A picture that is no picture.
        const char* const broken[] = {"64 64 2 2", "  c #000000"};
        text += BitsToPixmap(record, label, broken) == XmUNSPECIFIED_PIXMAP ? "refused\n"
                                                                             : "made\n";
        // The icon: a bitmap and its shape, clear in the corner.
        Pixmap icon = 0, mask = 0;
        // The icon and its shape are resources of the top-level shell, set by the start-up for the
        // window manager.
        XtVaGetValues(record->toplevel, XmNiconPixmap, &icon, XmNiconMask, &mask, nullptr);
        for (Pixmap bitmap : {icon, mask}) {
            Window root;
            int x, y;
            unsigned width = 0, height = 0, border, depth = 0;
            // The size is asked of the server, as nothing here knows it beforehand. A missing
            // pixmap is reported as a line of its own and the loop goes on with the other one.
            if (!bitmap || !XGetGeometry(XtDisplay(label), bitmap, &root, &x, &y, &width,
                                         &height, &border, &depth)) {
                text += "no icon bitmap\n";
                continue;
            }
            XImage* image = XGetImage(XtDisplay(label), bitmap, 0, 0, width, height, 1,
                                      XYPixmap);
            // In the shape a 0 bit is outside the icon, so 0 at the corner means that the icon is
            // not a full rectangle.
            text += std::to_string(width) + "x" + std::to_string(height) + "x" +
                    std::to_string(depth) + " corner " +
                    std::to_string(XGetPixel(image, 0, 0)) + "\n";
            XDestroyImage(image);
        }
        return text;
    });
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.probe,
              "64x64 wrong 0 inked\n64x64 wrong 0 inked\n64x64 wrong 0 inked\n"
              "64x64 wrong 0 inked\n64x64 wrong 0 inked\n"
              "refused\n"
              "64x48x1 corner 0\n64x48x1 corner 0\n");
    // The one line belongs to the broken picture; the five real ones must not complain.
    EXPECT_EQ(run.errors, "Bitmap Error\n");
}

// ---- Splash ------------------------------------------------------------------

std::string splashState(InstallerData* record)
{
    // The splash may not have been created yet, so a missing widget counts as down. A pending
    // timer is shown separately: "up timer" goes away by itself, "up" stays.
    Widget splash = harness::findWidget(record->toplevel, "splashscreen");
    return std::string(splash && harness::isShown(splash) ? "up" : "down") +
           (record->splashTimer ? " timer" : "");
}

TEST(InstallerStartup, SplashComesForItsTimeAndAgainFromAbout)
{
    {
        SCOPED_TRACE("splash time 0");
        // With a time of 0 no splash comes at the start. From About it comes without a timer, so
        // it stays up.
        Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
            std::string text = splashState(record);
            harness::pressButton(harness::findWidget(record->toplevel, "*infoSubmenu.about"));
            harness::processPending(appOf(record));
            return text + ", after About: " + splashState(record);
        });
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.probe, "down, after About: up");
    }
    {
        SCOPED_TRACE("splash time 1");
        Started run = startInstaller({"-splashtime", "1"}, "", [](InstallerData* record) {
            std::string text = splashState(record);
            // Runs the program's events until the timer has fired and cleared its field, with a
            // limit so that a lost timer cannot hang the test. The events still waiting are then
            // handled, and the splash is really gone when it is looked at.
            harness::runUntil(
                appOf(record), [record] { return record->splashTimer == 0; }, 5000);
            harness::processPending(appOf(record));
            return text + ", a second later: " + splashState(record);
        });
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.probe, "up timer, a second later: down");
    }
}

// ---- X errors ----------------------------------------------------------------

TEST(InstallerStartup, XErrorsAreReportedAndTheProgramGoesOn)
{
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        Display* display = XtDisplay(record->toplevel);
        std::string text;
        {
            // Each check has a block of its own, so the first has ended before the second begins
            // and its error cannot be counted twice.
            XRequestCheck check(display);
            // No pixmap has this id, so the server answers with BadPixmap.
            XFreePixmap(display, 0x3fffff0);
            // X errors arrive some time after the request. The result is taken into a variable
            // first, so that the error code is read once the outcome is known, whatever order the
            // expression below is evaluated in.
            bool failed = check.failed();
            text += std::string(failed ? "failed " : "went through ") +
                    std::to_string(check.errorCode()) + "\n";
        }
        {
            XRequestCheck check(display);
            Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), 4, 4, 1);
            XFreePixmap(display, pixmap);
            bool failed = check.failed();
            text += std::string(failed ? "failed " : "went through ") +
                    std::to_string(check.errorCode()) + "\n";
        }
        return text;
    });
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.probe, "failed " + std::to_string(BadPixmap) + "\nwent through 0\n");
    // The handler writes its message to standard output, once, for the request that failed. The
    // second block adds nothing, and its error code is 0.
    EXPECT_EQ(run.output, "BadPixmap (invalid Pixmap parameter)\n");
    EXPECT_EQ(run.errors, "");
}

// ---- insert-char ---------------------------------------------------------------

TEST(InstallerStartup, KeypadKeysInsertTheirCharacters)
{
    // A server of its own: other tests type through xdotool, which remaps
    // keys on the shared server while it types.
    harness::PrivateXvfb server;
    ASSERT_TRUE(server.started());
    const char* shared = getenv("DISPLAY");
    // Copied before DISPLAY changes, as the text that getenv returned may not survive the setenv
    // below.
    std::string sharedDisplay = shared != nullptr ? shared : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    Started run = startInstaller({"-splashtime", "0"}, "", [](InstallerData* record) {
        // The main form is realized already, so a managed child gets its window at once. The key
        // event further down needs that window.
        Widget field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass,
                                               XtNameToWidget(record->toplevel, "mainform"),
                                               nullptr);
        // Adds the keypad bindings to the field's own instead of replacing them all.
        XtOverrideTranslations(field, XtParseTranslationTable(kernwright_keypad_translations));
        XmTextFieldSetString(field, const_cast<char*>("12"));
        // Between the "1" and the "2", so that a character put at the insertion point differs from
        // one added at the end.
        XmTextFieldSetInsertionPosition(field, 1);
        std::string text;
        // The text field returns a copy that the caller must free.
        auto value = [field] {
            char* v = XmTextFieldGetString(field);
            std::string copy = v;
            XtFree(v);
            return copy;
        };
        String one[] = {const_cast<char*>("7")};
        String two[] = {const_cast<char*>("7"), const_cast<char*>("8")};
        // One parameter is inserted at the cursor, which moves on: "12" becomes "172". The calls
        // with two parameters and with none leave the text as it is.
        XtCallActionProc(field, "insert-char", nullptr, one, 1);
        text += value() + "\n";
        XtCallActionProc(field, "insert-char", nullptr, two, 2);
        XtCallActionProc(field, "insert-char", nullptr, nullptr, 0);
        text += value() + "\n";

        // KP_Divide typed with Num Lock on, through the table.
        Display* display = XtDisplay(field);
        // The map has eight modifiers with max_keypermod keycodes each, modifier m starting at m *
        // max_keypermod. Which one Num Lock is on depends on the server; if it is found in row 4
        // the mask is 1 << 4, or Mod2.
        XModifierKeymap* map = XGetModifierMapping(display);
        KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        unsigned numLockMask = 0;
        for (int m = 0; m < 8; m++) {
            for (int k = 0; k < map->max_keypermod; k++) {
                // Unused places in the map hold 0. Without the test for a zero keycode, a keyboard
                // that has no Num Lock would match them.
                if (numLock && map->modifiermap[m * map->max_keypermod + k] == numLock)
                    numLockMask = 1u << m;
            }
        }
        XFreeModifiermap(map);
        XEvent key = keyPress(field, XK_KP_Divide, numLockMask);
        // The cursor is behind the "7" by now, so the slash makes "17/2" of "172".
        XtDispatchEvent(&key);
        text += value() + "\n";
        return text;
    });
    // Put back before the checks, so that a failing run does not leave later tests on a server
    // that goes away with this function.
    setenv("DISPLAY", sharedDisplay.c_str(), 1);
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.probe, "172\n172\n17/2\n");
    EXPECT_EQ(run.errors, "");
}

// ---- The command line kept for a restart ---------------------------------------

TEST(SavedCommandLine, DropsWhatTheSessionReplaces)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        // An option that takes a value is dropped along with the next word, whatever that looks
        // like: "-iconX", "-iconic" both go and "-qen" stays. At the end of the line it is dropped
        // alone. The first word is the program's name and is kept even if it reads like an option.
        std::vector<std::string> kept;
    } cases[] = {
        {"geometry, icon, root directory and iconic state",
         {"kw", "-geometry", "+1+2", "-iconX", "3", "-iconY", "4", "-rootDirectory", "/opt/kw",
          "-iconic", "+iconic", "-splashtime", "0"},
         {"kw", "-splashtime", "0"}},
        {"only the exact spellings", {"kw", "-rootdirectory", "/opt/kw", "-debug"},
         {"kw", "-rootdirectory", "/opt/kw", "-debug"}},
        {"an option's value that looks like an option", {"kw", "-iconX", "-iconic", "-qen", "/q"},
         {"kw", "-qen", "/q"}},
        {"an option lacking its value at the end", {"kw", "-qen", "/q", "-rootDirectory"},
         {"kw", "-qen", "/q"}},
        {"the program's own name is kept", {"-iconic"}, {"-iconic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // argv needs writable characters and the cases are const, so the words are copied. The
        // copies stay in place while argv points into them.
        std::vector<std::string> words = c.argv;
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        // As main's argv: a null after the last argument, nothing readable after it.
        argv.push_back(nullptr);
        SaveCommandLine(static_cast<int>(words.size()), argv.data());
        // Each call replaces what the previous one had saved; otherwise the words of earlier cases
        // would show up here.
        EXPECT_EQ(SavedCommandLine(), c.kept);
    }
    // The last case has left the single word "-iconic", which the new name replaces at the front.
    SetSavedCommandName("kernwright");
    EXPECT_EQ(SavedCommandLine().front(), "kernwright");
}

} // namespace
