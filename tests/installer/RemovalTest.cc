// Remove Fonts as a user runs it: URW fonts installed by the install run
// into temporary resource directories are picked in the remove dialog and
// removed with its Remove button. What is checked is what is left on disk:
// the packages, fonts.dir and fonts.alias, PSres.upr, and how often
// makepsres ran for which directory.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "Commands.h"
#include "FontPath.h"
#include "FontChooser.h"
#include "InstallHost.h"
#include "RemoveFonts.h"
#include "UprReader.h"

#include "Harness.h"

#include <Xm/FileSB.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine_test;

namespace {

// Drives the remove dialog against fonts that the install run has just put into scratch
// directories, and compares what is left on disk. A test usually installs with InstallInto,
// selects with Pick and presses the button through Remove, while an Answers object replies to the
// dialogs. CountedMakepsres and Renames watch the run from outside, so they are created after the
// installation and before the removal. The dialogs and the installer's record are shared by the
// whole process, so selections and host settings carry over unless they are reset. These names are
// in alphabetical order, which the expected listings rely on.
const std::vector<std::string> kFive = {"NimbusRoman-Bold", "NimbusRoman-Regular",
                                        "NimbusSans-Bold", "NimbusSans-Italic",
                                        "NimbusSans-Regular"};

// Creates the source fonts on the first call and hands out the same directory afterwards. The
// installs read from it and the removals work on other directories, so one copy serves them all.
const std::string& Sources()
{
    static std::string directory;
    if (directory.empty()) {
        directory = SourceRoot() + "/removal";
        mkdir(directory.c_str(), 0755);
        for (const std::string& name : kFive)
            PutPfb(name, directory, ".afm");
    }
    return directory;
}

// Default replies that let a run go through. Each call returns a new map, so a test can change one
// button without affecting the others.
std::map<std::string, std::string> Agreeing()
{
    return {{"infodialog", "OK"},     {"okdialog", "OK"},    {"errordialog", "OK"},
            {"questiondialog", "OK"}, {"removedialog", "OK"}};
}

// Installs the fonts into the resource directory P with the install run.
void InstallInto(const std::string& P, const std::vector<std::string>& fonts)
{
    // The selection outlives a run, so leftovers from an earlier test would be installed as well.
    ClearSelected();
    ShowDirectory(Sources());
    AddFonts(fonts);
    SetDestination(P);
    Answers answers(Agreeing());
    Install(answers);
    // Installed fonts leave the selected list, so any name still there was not installed. The
    // assertion returns from this helper only, not from the test that called it.
    ASSERT_TRUE(ItemTexts(SelectedList()).empty()) << "every font was installed";
}

Widget RemoveDialog()
{
    return ChooserOf(&Record()->remove.dialog, removefonts);
}

// The widget is named delete although its label reads Remove, or Interrupt during a run.
Widget RemoveButton()
{
    return XtNameToWidget(RemoveDialog(), "*workarea.delete");
}

// Replaces the previous selection, then gathers fonts from several directories into one. The last
// directory given stays on show in the file list.
void Pick(const std::vector<std::pair<std::string, std::vector<std::string>>>& fonts)
{
    ClearSelected(RemoveDialog());
    for (const auto& [directory, names] : fonts) {
        ShowDirectory(RemoveDialog(), directory);
        AddFonts(RemoveDialog(), names);
    }
}

void Remove(Answers& answers)
{
    // Covers both the button press and the wait for the dialogs, so a run that hangs is caught
    // after a minute.
    harness::Watchdog watchdog(60000, "a removal run");
    ASSERT_TRUE(harness::pressButton(RemoveButton()));
    answers.settle();
}

// While it exists, the installer's makepsres notes the directory of each
// run (its last argument) before it does its work.
class CountedMakepsres {
  public:
    // Puts a wrapper script at bin/makepsres under a scratch root and points the installer's host
    // at that root.
    CountedMakepsres() : _root("counted")
    {
        mkdir((_root / "bin").c_str(), 0755);
        std::string tool = _root / "bin/makepsres";
        FILE* f = fopen(tool.c_str(), "w");
        // The empty loop leaves the last argument in $last, which is appended to the log. exec
        // then runs the real tool with the same arguments, so the caller sees that tool's own exit
        // status. Doubled percent signs become single ones in the script.
        fprintf(f, "#!/bin/sh\nfor last; do :; done\nprintf '%%s\\n' \"$last\" >>'%s'\nexec '%s' \"$@\"\n",
                log().c_str(), getenv("MAKEPSRES_TOOL"));
        fclose(f);
        chmod(tool.c_str(), 0755);
        // The root is switched only once the script is complete and executable.
        _kept = Record()->installHost->rootDirectory;
        Record()->installHost->rootDirectory = _root.path();
    }
    // The destructor body runs before _root is destroyed, so the host stops using the scratch root
    // first.
    ~CountedMakepsres() { Record()->installHost->rootDirectory = _kept; }
    CountedMakepsres(const CountedMakepsres&) = delete;
    CountedMakepsres& operator=(const CountedMakepsres&) = delete;

    std::string log() const { return _root / "runs"; }
    // Without any run there is no log file, and this is then the empty string.
    std::string runs() const { return ReadText(log()); }

  private:
    Scratch _root;
    std::string _kept;
};

// Only text ended by a newline counts as a line: "1\na\n" gives "1" and "a", and an unfinished
// last line is dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// fonts.dir: its count line, then the FontNames of its packages.
std::vector<std::string> FontsDirNames(const std::string& P)
{
    std::vector<std::string> lines = Lines(ReadText(P + "/fonts.dir"));
    std::vector<std::string> names;
    // A missing or empty file gives no names at all, not even a count.
    if (lines.empty())
        return names;
    names.push_back(lines[0]);
    for (size_t i = 1; i < lines.size(); i++) {
        // The name lies between the first slash and ".font/":
        // "fonts/NimbusSans-Bold.font/NimbusSans-Bold.pfa" gives NimbusSans-Bold.
        size_t start = lines[i].find('/') + 1;
        names.push_back(lines[i].substr(start, lines[i].find(".font/") - start));
    }
    return names;
}

// The alias is the text before the first tab, in file order, so a wrong order fails the comparison
// too.
std::vector<std::string> AliasNames(const std::string& P)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(ReadText(P + "/fonts.alias")))
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

std::set<std::string> UprFonts(const std::string& P)
{
    std::set<std::string> names;
    UprContents upr = ReadUpr(P + "/PSres.upr");
    // Indexing creates the section when the file has none, which makes a missing section an empty
    // set.
    for (const auto& entry : upr.entries["FontOutline"])
        names.insert(entry.first);
    return names;
}

std::vector<std::string> Packages(const std::vector<std::string>& fonts)
{
    std::vector<std::string> packages;
    for (const std::string& font : fonts)
        packages.push_back(font + ".font");
    return packages;
}

// The blank before the line break is part of the message, and the tests compare it exactly.
const char kUndoable[] = "This action will remove all the fonts in the Selected Fonts list. \n"
                         "Would you like to continue?";

TEST(Removal, RemovesPackagesAndTheirLinesAndRebuildsEachDirectoryOnce)
{
    Scratch scratch("round");
    std::string one = scratch / "one", two = scratch / "two";
    InstallInto(one, {kFive[0], kFive[1], kFive[2]});
    InstallInto(two, {kFive[3], kFive[4]});
    ASSERT_EQ((std::vector<std::string>{"3", kFive[0], kFive[1], kFive[2]}), FontsDirNames(one));

    // Created after both installs, so the runs they caused are not in the log.
    CountedMakepsres makepsres;
    Pick({{one, {kFive[0], kFive[2]}}, {two, {kFive[4]}}});
    {
        // Declined, nothing happens.
        Answers answers(Agreeing());
        answers.setButton("removedialog", "Cancel");
        Remove(answers);
        EXPECT_EQ(std::vector<std::string>{kUndoable}, answers.textsOf("removedialog"));
        EXPECT_EQ(Packages({kFive[0], kFive[1], kFive[2]}), Entries(one + "/fonts"));
        EXPECT_EQ("", makepsres.runs());
        // Declining keeps the selection, which is why the next Remove needs no new Pick.
        EXPECT_EQ((std::vector<std::string>{kFive[0], kFive[2], kFive[4]}),
                  ItemTexts(SelectedListOf(RemoveDialog())));
    }

    // Held by pointer so that it can be destroyed before the next Answers is made, after its texts
    // have been checked.
    auto answers = std::make_unique<Answers>(Agreeing());
    Remove(*answers);
    EXPECT_EQ(std::vector<std::string>{kUndoable}, answers->textsOf("removedialog"));
    EXPECT_EQ(Packages({kFive[1]}), Entries(one + "/fonts"));
    EXPECT_EQ(Packages({kFive[3]}), Entries(two + "/fonts"));
    EXPECT_EQ((std::vector<std::string>{"1", kFive[1]}), FontsDirNames(one));
    EXPECT_EQ((std::vector<std::string>{"1", kFive[3]}), FontsDirNames(two));
    EXPECT_EQ(std::vector<std::string>{kFive[1]}, AliasNames(one));
    EXPECT_EQ(std::vector<std::string>{kFive[3]}, AliasNames(two));
    // The log shows two runs for three removed fonts, in the order the directories were picked.
    EXPECT_EQ(one + "\n" + two + "\n", makepsres.runs()) << "each directory once, after its fonts";
    EXPECT_EQ(std::set<std::string>{kFive[1]}, UprFonts(one));
    EXPECT_EQ(std::set<std::string>{kFive[3]}, UprFonts(two));

    EXPECT_TRUE(ItemTexts(SelectedListOf(RemoveDialog())).empty());
    // The records attached to the list go together with its items.
    EXPECT_EQ(nullptr, ListRecords(SelectedListOf(RemoveDialog())));
    // Pick showed directory two last, so its one remaining font is what the file list holds.
    EXPECT_EQ(std::vector<std::string>{two + "/" + kFive[3]}, ItemTexts(Record()->remove.fileList))
        << "the removed fonts leave the file list";
    // The label is back from Interrupt and the button works again, so another run can start.
    EXPECT_EQ("Remove", harness::labelText(RemoveButton()));
    EXPECT_TRUE(XtIsSensitive(RemoveButton()));
    EXPECT_FALSE(Record()->interrupt);
    EXPECT_TRUE(answers->textsOf("errordialog").empty());
    EXPECT_TRUE(answers->textsOf("okdialog").empty());
    answers.reset();

    // The last font of a directory takes fonts.dir and fonts.alias with it.
    Pick({{one, {kFive[1]}}});
    {
        Answers last(Agreeing());
        Remove(last);
    }
    EXPECT_TRUE(Entries(one + "/fonts").empty());
    EXPECT_FALSE(Exists(one + "/fonts.dir"));
    EXPECT_FALSE(Exists(one + "/fonts.alias"));
    EXPECT_TRUE(UprFonts(one).empty());

    // With the selection empty after the last run, the error comes instead of the question, not
    // after it.
    Answers none(Agreeing());
    Remove(none);
    EXPECT_EQ(std::vector<std::string>{"No Fonts Selected"}, none.textsOf("errordialog"));
    EXPECT_TRUE(none.textsOf("removedialog").empty());
}

// The second of three fonts holds a directory, which no unlink removes:
// the user is asked, and OK skips that font while Cancel ends the run, as
// does Remove pressed again (it reads Interrupt) after an OK; either way
// PSres.upr is rebuilt for what went.
TEST(Removal, AFontThatCannotBeRemovedIsSkippedOrEndsTheRun)
{
    const std::vector<std::string> three = {kFive[0], kFive[1], kFive[2]};
    // left names the fonts expected to remain. OK passes over the stuck font and still removes the
    // third, while the other two cases stop before the third.
    const struct {
        const char* name;
        const char* button;
        bool interrupt;
        std::vector<std::string> left;  // in the list and on disk
    } cases[] = {{"OK", "OK", false, {kFive[1]}},
                 {"Cancel", "Cancel", false, {kFive[1], kFive[2]}},
                 {"OK, then Interrupt", "OK", true, {kFive[1], kFive[2]}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch("stuck");
        std::string P = scratch / "psres";
        InstallInto(P, three);
        // A directory inside the middle package makes unlink fail with "Is a directory", with one
        // font before it already removed and one after it still to come.
        std::string stuck = P + "/fonts/" + kFive[1] + ".font/extra";
        mkdir(stuck.c_str(), 0755);
        CopyFile(UrwAfmPath(kFive[1]), stuck + "/notes");

        CountedMakepsres makepsres;
        Pick({{P, three}});
        Answers answers(Agreeing());
        int asked = 0;
        // The first removedialog is the general question, answered OK by default. Only then is the
        // button set for the second one, which reports the stuck font. In the interrupt case, a
        // click on Remove is queued after that second answer.
        answers.after("removedialog", [&answers, &c, &asked] {
            if (++asked == 1)
                answers.setButton("removedialog", c.button);
            else if (c.interrupt)
                harness::queueClick(RemoveButton());
        });
        Remove(answers);

        EXPECT_EQ((std::vector<std::string>{kUndoable, "Cannot Remove " + stuck + ": Is a directory"}),
                  answers.textsOf("removedialog"));
        EXPECT_EQ(c.left, ItemTexts(SelectedListOf(RemoveDialog())));
        EXPECT_EQ(Packages(c.left), Entries(P + "/fonts"));
        // Builds the expected fonts.dir: the count, then the names. After OK that is "1" and
        // NimbusRoman-Regular, so the stuck font keeps its line.
        std::vector<std::string> listed = {std::to_string(c.left.size())};
        listed.insert(listed.end(), c.left.begin(), c.left.end());
        EXPECT_EQ(listed, FontsDirNames(P));
        EXPECT_EQ(c.left, AliasNames(P));
        EXPECT_EQ(P + "\n", makepsres.runs());
        EXPECT_EQ(0u, UprFonts(P).count(kFive[0]));
        // The third font is in PSres.upr exactly when the run stopped before reaching it, that is,
        // when two fonts are left.
        EXPECT_EQ(c.left.size() == 2, UprFonts(P).count(kFive[2]) == 1);
        EXPECT_EQ("Remove", harness::labelText(RemoveButton()));
        EXPECT_TRUE(XtIsSensitive(RemoveButton()));
        EXPECT_FALSE(Record()->interrupt);
    }
    // The stuck fonts are still selected, and the dialog is shared with the tests that follow.
    ClearSelected(RemoveDialog());
}

// How often each name of a directory was put in place by a rename, as the
// files of an installed-font directory are replaced.
class Renames {
  public:
    // Watches only for names moved into the directory, so a file written in place is not counted.
    // The descriptor is non-blocking so that counts() can stop when no events are left.
    explicit Renames(const std::string& directory)
        : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(_fd, directory.c_str(), IN_MOVED_TO);
    }
    ~Renames() { close(_fd); }
    Renames(const Renames&) = delete;
    Renames& operator=(const Renames&) = delete;

    // Reading takes the events off the queue, so a second call reports only later ones. Callers
    // should keep the map.
    std::map<std::string, int> counts() const
    {
        std::map<std::string, int> seen;
        // The buffer is read as inotify_event structures and needs their alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len > 0)
                    seen[event->name]++;
                // Events vary in size: len is the length of the name field with its padding, and
                // leaving it out would land inside a name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

  private:
    int _fd;
};

// Four fonts go from one directory on the server's font path: fonts.dir and
// fonts.alias are each replaced once, and the server lists the fonts no
// more, without an `xset fp rehash`.
TEST(Removal, EachFileIsRewrittenOnceAndTheServerForgetsTheFonts)
{
    Scratch scratch("rehash");
    std::string P = scratch / "psres";
    InstallInto(P, kFive);
    Display* display = TheDisplay();
    // The install run has already put the directory on the font path, without which the server's
    // listings below would prove nothing.
    ASSERT_TRUE(FontPathHolds(display, P.c_str()));
    // The name has no wildcards, so a listed font counts as one, and a duplicate entry would show
    // as two.
    auto listed = [display](const std::string& fontName) {
        int count = 0;
        char** names = XListFonts(display, fontName.c_str(), 10, &count);
        XFreeFontNames(names);
        return count;
    };
    for (const std::string& font : kFive)
        ASSERT_EQ(1, listed(font)) << font;

    const std::vector<std::string> gone = {kFive[0], kFive[2], kFive[3], kFive[4]};
    Pick({{P, gone}});
    // Created after the install, whose own replacements of these files would otherwise be counted.
    Renames renames(P);
    {
        Answers answers(Agreeing());
        Remove(answers);
    }
    EXPECT_EQ((std::vector<std::string>{"1", kFive[1]}), FontsDirNames(P));
    std::map<std::string, int> counts = renames.counts();
    EXPECT_EQ(1, counts["fonts.dir"]);
    EXPECT_EQ(1, counts["fonts.alias"]);
    for (const std::string& font : gone)
        EXPECT_EQ(0, listed(font)) << font;
    EXPECT_EQ(1, listed(kFive[1]));
    // The directory is still on the path, so the fonts vanished because the server read it again,
    // not because it was dropped.
    EXPECT_TRUE(FontPathHolds(display, P.c_str()));
}

// Only a package in a directory named "fonts" has a resource directory
// whose files are its own.
TEST(Removal, APackageOutsideAFontsDirectoryChangesNothingElse)
{
    Scratch scratch("loose");
    std::string Q = scratch.path(), package = scratch / "loose/NimbusSans-Bold.font";
    mkdir((Q + "/loose").c_str(), 0755);
    mkdir(package.c_str(), 0755);
    PutPfa("NimbusSans-Bold", package);
    // These files sit where a resource directory would have them and name the very font being
    // removed. If the removal took Q for a resource directory, their lines would go.
    const std::string fontsDir = "1\nloose/NimbusSans-Bold.font/NimbusSans-Bold.pfa -x-\n";
    const std::string alias = "NimbusSans-Bold\t\"-x-\"\n";
    FILE* f = fopen((Q + "/fonts.dir").c_str(), "w");
    fputs(fontsDir.c_str(), f);
    fclose(f);
    f = fopen((Q + "/fonts.alias").c_str(), "w");
    fputs(alias.c_str(), f);
    fclose(f);

    CountedMakepsres makepsres;
    Pick({{Q + "/loose", {"NimbusSans-Bold"}}});
    Answers answers(Agreeing());
    Remove(answers);
    EXPECT_FALSE(Exists(package));
    EXPECT_TRUE(ItemTexts(SelectedListOf(RemoveDialog())).empty());
    EXPECT_EQ(fontsDir, ReadText(Q + "/fonts.dir"));
    EXPECT_EQ(alias, ReadText(Q + "/fonts.alias"));
    // Neither a makepsres run nor a new PSres.upr may result from removing a loose package.
    EXPECT_EQ("", makepsres.runs());
    EXPECT_FALSE(Exists(Q + "/PSres.upr"));
}

TEST(Removal, AResourceDirectoryIsTheParentOfAFontsDirectory)
{
    // The font file must lie in a package directly inside "fonts", whatever its own suffix. An
    // empty result means there is no resource directory, while a "fonts" at the top of the file
    // system gives "/". The match is case-sensitive, and a font file placed straight in "fonts"
    // does not qualify.
    const struct {
        const char* path;
        const char* resource;
    } cases[] = {
        {"/a/psres/fonts/F.font/F.pfa", "/a/psres"},
        {"/a/psres/fonts/F.font/F", "/a/psres"},
        {"/fonts/F.font/F.pfa", "/"},
        {"/a/loose/F.font/F.pfa", ""},
        {"/a/Fonts/F.font/F.pfa", ""},
        {"/a/psres/fonts/F.pfa", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.resource, ResourceDirectoryOf(c.path)) << c.path;
}

} // namespace

int main(int argc, char** argv)
{
    return RunTests(argc, argv);
}
