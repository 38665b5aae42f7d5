/*
 * Starts the installer once in the test process and lets the tests drive it by widget name.
 * RunTests brings up a private X server, then startInstaller builds the temporary tree and puts
 * the record from InstallerStartUp in gRecord. The widget helpers read that record, so it has to
 * be set before they are called. The install helpers reach the chooser through InstallDialog,
 * which shows it on demand, and then use the installer's own callbacks. While a run waits in a
 * dialog, Answers presses the buttons from an Xt timeout, and settle waits until those dialogs are
 * down.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "Commands.h"
#include "FontChooser.h"
#include "InstallFonts.h"
#include "MakepsresRunner.h"
#include "Startup.h"
#include "UserContext.h"

#include "Harness.h"
#include "ScratchDirectory.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine_test {

namespace {

InstallerData* gRecord;
std::string gWork;

// The command goes through a shell, so file names in it must pass through quoted(). A shell that
// did not exit normally gives -1, which callers comparing with 0 see as a failure too.
int run(const std::string& command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An inner single quote closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void makeDirectories(const std::string& path)
{
    run("mkdir -p " + quoted(path));
}

// Write permission comes back first, because an ordinary user cannot empty a directory of mode
// 0555. The semicolon lets rm run even when chmod fails.
void removeTree(const std::string& path)
{
    run("chmod -R u+rwx " + quoted(path) + " 2>/dev/null; rm -rf " + quoted(path));
}

void startInstaller()
{
    const char* tool = getenv("MAKEPSRES_TOOL");
    // Exits instead of failing a test, since this runs before RUN_ALL_TESTS and no test exists yet
    // to report to.
    if (!tool) {
        fprintf(stderr, "engine test: MAKEPSRES_TOOL must name the makepsres stand-in\n");
        exit(1);
    }
    std::string pattern = harness::temporaryPattern("kwr-engine", harness::Reach::Everyone);
    if (!mkdtemp(&pattern[0])) {
        perror("mkdtemp");
        exit(1);
    }
    gWork = pattern;
    chmod(gWork.c_str(), 0755);  // a test acting as another user still reaches its files
    for (const char* dir : {"home", "root", "src", "kw/bin", "rootpsres"})
        makeDirectories(gWork + "/" + dir);
    // Leaving through exit() skips the cleanup at the end of RunTests, so the failure branch
    // removes the tree itself.
    if (symlink(tool, (gWork + "/kw/bin/makepsres").c_str()) != 0) {
        perror("engine test: symlink");
        removeTree(gWork);
        exit(1);
    }
    SetUserContext(UserContextUnder(gWork + "/root", 1000, gWork + "/home"));
    unsetenv("PSRESOURCEPATH");
    SetMakepsresSettleSeconds(0);

    std::vector<std::string> words = {"kernwright",
                                      "-splashtime", "0",
                                      "-installfrom", gWork + "/src",
                                      "-qen", gWork + "/nodisc/qen",
                                      "-rootDirectory", gWork + "/kw",
                                      "-dpsDefaults", gWork + "/home/psres",
                                      "-xrm", "*promptToMigrate: false",
                                      "-xrm", "Kernwright.dpsRootDefaults: " + gWork + "/rootpsres"};
    // The argv pointers lead into these strings. Being static, they stay valid for whatever
    // start-up keeps of them after this function returns.
    static std::vector<std::string> kept = words;
    std::vector<char*> argv;
    for (std::string& word : kept)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(kept.size());
    gRecord = InstallerStartUp(&argc, argv.data());
    harness::processPending(App());
}

} // namespace

// DISPLAY must name the private server before startInstaller connects, and xvfb lives until the
// return, so it outlasts the tests. They share one installer record: a test that changes it has to
// put it back.
int RunTests(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    harness::PrivateXvfb xvfb;
    if (!xvfb.started())
        return 1;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    startInstaller();
    int result = RUN_ALL_TESTS();
    removeTree(gWork);
    return result;
}

InstallerData* Record()
{
    return gRecord;
}

XtAppContext App()
{
    return XtWidgetToApplicationContext(gRecord->toplevel);
}

Display* TheDisplay()
{
    return XtDisplay(gRecord->toplevel);
}

const std::string& Work()
{
    return gWork;
}

std::string SourceRoot()
{
    return gWork + "/src";
}

Scratch::Scratch(const std::string& tag)
{
    std::string pattern = gWork + "/" + tag + "-XXXXXX";
    // A non-fatal failure, because gtest's fatal assertions expand to a return, which a
    // constructor cannot use.
    if (!mkdtemp(&pattern[0]))
        ADD_FAILURE() << "mkdtemp " << pattern;
    chmod(pattern.c_str(), 0755);
    _path = pattern;
}

Scratch::~Scratch()
{
    removeTree(_path);
}

std::string UrwPfbPath(const std::string& name)
{
    return "/usr/share/fonts/X11/Type1/" + name + ".pfb";
}

std::string UrwAfmPath(const std::string& name)
{
    return "/usr/share/fonts/type1/urw-base35/" + name + ".afm";
}

// A failed copy ends this function but not its caller, as fatal gtest assertions return from the
// current function alone.
void CopyFile(const std::string& from, const std::string& to)
{
    ASSERT_EQ(0, run("cp " + quoted(from) + " " + quoted(to))) << from;
}

// The suffix is that of the copy: ".AFM" turns the system's NAME.afm into NAME.AFM. Null leaves
// the metrics out.
void PutPfb(const std::string& name, const std::string& directory, const char* afmSuffix)
{
    CopyFile(UrwPfbPath(name), directory + "/" + name + ".pfb");
    if (afmSuffix)
        CopyFile(UrwAfmPath(name), directory + "/" + name + afmSuffix);
}

void PutPfa(const std::string& name, const std::string& directory)
{
    ASSERT_EQ(0, run("t1ascii " + quoted(UrwPfbPath(name)) + " " +
                     quoted(directory + "/" + name + ".pfa")));
}

void PutMacFont(const std::string& name, const std::string& directory)
{
    makeDirectories(directory + "/.HSResource");
    makeDirectories(directory + "/AFM Files");
    ASSERT_EQ(0, run("t1mac -r " + quoted(UrwPfbPath(name)) + " " +
                     quoted(directory + "/.HSResource/" + name)));
    CopyFile(UrwAfmPath(name), directory + "/AFM Files/" + name + ".AFM");
}

Answers::Answers(std::map<std::string, std::string> buttons) : _buttons(std::move(buttons))
{
    _timer = XtAppAddTimeOut(App(), 10, tick, this);
}

// Without this Xt would call tick later with a pointer to a destroyed object.
Answers::~Answers()
{
    if (_timer)
        XtRemoveTimeOut(_timer);
}

void Answers::setButton(const std::string& dialog, const std::string& button)
{
    _buttons[dialog] = button;
}

void Answers::after(const std::string& dialog, std::function<void()> fn)
{
    _after[dialog] = std::move(fn);
}

std::vector<std::string> Answers::textsOf(const std::string& dialog) const
{
    std::vector<std::string> texts;
    for (const auto& [name, text] : _seen)
        if (name == dialog)
            texts.push_back(text);
    return texts;
}

// Xt timeouts fire once, so each tick arms the next. It does so after look() returns, which keeps
// look() from being entered again through an event loop that a pressed button runs.
void Answers::tick(XtPointer self, XtIntervalId*)
{
    auto* answers = static_cast<Answers*>(self);
    answers->_timer = 0;
    answers->look();
    answers->_timer = XtAppAddTimeOut(App(), 10, tick, answers);
}

// Answers at most one dialog a tick. One whose button is missing, unmanaged or insensitive is
// passed over and tried again on a later tick.
void Answers::look()
{
    for (const auto& [name, button] : _buttons) {
        for (Widget dialog : harness::findAllWidgets(gRecord->toplevel, name.c_str())) {
            if (!harness::isShown(dialog))
                continue;
            Widget press = XtNameToWidget(dialog, button.c_str());
            if (!press || !XtIsManaged(press) || !XtIsSensitive(press))
                continue;
            // Noted before the press, which may take the dialog down or change its message.
            _seen.emplace_back(name, harness::resourceText(dialog, XmNmessageString));
            harness::pressButton(press);
            auto hook = _after.find(name);
            if (hook != _after.end())
                hook->second();
            // The press and the hook may have changed the widgets or _buttons, so neither loop
            // goes on after them.
            return;
        }
    }
}

void Answers::settle()
{
    auto anyShown = [this] {
        for (const auto& entry : _buttons)
            for (Widget dialog : harness::findAllWidgets(gRecord->toplevel, entry.first.c_str()))
                if (harness::isShown(dialog))
                    return true;
        return false;
    };
    harness::processPending(App());
    harness::runUntil(App(), [&] { return !anyShown(); }, 5000);
    harness::processPending(App());
}

// Takes the address of the record's field because the command may fill it in; the widget is read
// again after the command ran.
Widget ChooserOf(Widget* dialog, void (*command)(InstallerData*))
{
    if (!*dialog || !XtIsManaged(*dialog)) {
        command(gRecord);
        harness::processPending(App());
    }
    return *dialog;
}

Widget InstallDialog()
{
    return ChooserOf(&gRecord->install.dialog, installfonts);
}

Widget FileList()
{
    return XmFileSelectionBoxGetChild(InstallDialog(), XmDIALOG_LIST);
}

Widget SelectedList()
{
    InstallDialog();
    return gRecord->install.selectedList;
}

Widget InstallButton()
{
    return XtNameToWidget(InstallDialog(), "*workarea.install");
}

std::vector<std::string> ItemTexts(Widget list)
{
    return harness::listItems(list);
}

void ShowDirectory(const std::string& directory)
{
    ShowDirectory(InstallDialog(), directory);
}

void AddFonts(const std::vector<std::string>& fontNames)
{
    AddFonts(InstallDialog(), fontNames);
}

void ClearSelected()
{
    ClearSelected(InstallDialog());
}

Widget SelectedListOf(Widget chooser)
{
    return XtNameToWidget(chooser, "*selectedFontsList");
}

void ShowDirectory(Widget chooser, const std::string& directory)
{
    XmString mask = XmStringCreateLocalized(const_cast<char*>((directory + "/*").c_str()));
    XmFileSelectionDoSearch(chooser, mask);
    XmStringFree(mask);
    harness::processPending(App());
}

void AddFonts(Widget chooser, const std::vector<std::string>& fontNames)
{
    Widget files = XmFileSelectionBoxGetChild(chooser, XmDIALOG_LIST);
    for (const std::string& name : fontNames) {
        std::vector<std::string> texts = ItemTexts(files);
        // Matches the end of an item including the slash before the name, so "Sans-Bold" does not
        // pick an item ending in "/NimbusSans-Bold".
        auto found = std::find_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.size() >= name.size() + 1 &&
                   text.compare(text.size() - name.size() - 1, std::string::npos, "/" + name) == 0;
        });
        ASSERT_NE(found, texts.end()) << name << " is not listed";
        XmListDeselectAllItems(files);
        // Motif counts list positions from 1, and 0 would mean the last item. False suppresses the
        // selection callback; the font is added by the direct call below.
        XmListSelectPos(files, static_cast<int>(found - texts.begin()) + 1, False);
        add_to_selected_cb(files, SelectedListOf(chooser), nullptr);
    }
    XmListDeselectAllItems(files);
}

void ClearSelected(Widget chooser)
{
    Widget list = SelectedListOf(chooser);
    // The count starts at 1 just to enter the loop and is read afresh on each pass, while the
    // first item is selected and removed until none is left.
    for (int count = 1; count > 0;) {
        XtVaGetValues(list, XmNitemCount, &count, nullptr);
        if (count == 0)
            break;
        XmListDeselectAllItems(list);
        XmListSelectPos(list, 1, False);
        remove_font_from_list(list);
    }
    EXPECT_EQ(nullptr, ListRecords(list)) << "the records go with the items";
}

void SetDestination(const std::string& path)
{
    InstallDialog();
    WidgetList buttons = nullptr;
    Cardinal count = 0;
    XtVaGetValues(gRecord->install.pulldown, XmNchildren, &buttons, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; i++) {
        if (harness::labelText(buttons[i]) == path) {
            XtVaSetValues(gRecord->install.optionMenu, XmNmenuHistory, buttons[i], nullptr);
            return;
        }
    }
    // A path not yet in the menu takes the route of the Custom prompt. The first callback has to
    // come before the second, which is handed the prompt from the record.
    XmSelectionBoxCallbackStruct call = {};
    call.reason = XmCR_OK;
    call.value = XmStringCreateLocalized(const_cast<char*>(path.c_str()));
    custom_destination_cb(nullptr, gRecord, nullptr);
    custom_destination_ok_cb(gRecord->install.customDestinationPrompt, gRecord, &call);
    XmStringFree(call.value);
    harness::processPending(App());
}

void Install(Answers& answers)
{
    harness::Watchdog watchdog(60000, "an install run");
    ASSERT_TRUE(harness::pressButton(InstallButton()));
    answers.settle();
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as stored. A file that cannot be opened reads as empty, so
    // Exists must tell the two apart.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    // With lstat a symbolic link counts as existing even when its target is gone.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    // A directory that cannot be opened gives the same empty result as one without entries.
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace engine_test
