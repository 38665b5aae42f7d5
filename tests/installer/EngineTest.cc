// The install run as a user starts it from the install dialog: URW fonts in
// each form a user has them become font packages of a temporary resource
// directory in each install type, PSres.upr comes from the makepsres
// stand-in, and the X server of the test (a private one) is told of the
// directory and lists and opens the fonts. Then what ends or changes a run:
// destinations that cannot take fonts, the overwrite question, Interrupt,
// the large-install notice, fonts that fail, the readme, Custom..., and the
// offer to start the catalog program.
#include <gtest/gtest.h>

#include "EngineFixture.h"

#include "Commands.h"
#include "FontChooser.h"
#include "FontPath.h"
#include "InstallFonts.h"
#include "Readme.h"
#include "ResourcePathEnv.h"
#include "UprReader.h"

#include "Harness.h"
#include "TestFiles.h"

#include <X11/Xresource.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine_test;

namespace {

// The four fonts of the type table: a PFB with its .afm beside it, Symbol
// with an .AFM, a fixed-pitch PFA with its metrics in afm/, and a Macintosh
// font whose metrics lie in "AFM Files".
const std::vector<std::string> kFour = {"C059-Italic", "NimbusMonoPS-Regular", "NimbusSans-Bold",
                                        "StandardSymbolsPS"};

// Built on the first call and shared by the later ones, with the empty string as the sign that
// nothing was made yet. The directory goes with the whole tree and not with a test, so tests must
// leave its files as they are.
const std::string& FourFonts()
{
    static std::string directory;
    if (directory.empty()) {
        directory = SourceRoot() + "/four";
        mkdir(directory.c_str(), 0755);
        mkdir((directory + "/afm").c_str(), 0755);
        PutPfb("NimbusSans-Bold", directory, ".afm");
        PutPfb("StandardSymbolsPS", directory, ".AFM");
        PutPfa("NimbusMonoPS-Regular", directory);
        CopyFile(UrwAfmPath("NimbusMonoPS-Regular"),
                 directory + "/afm/NimbusMonoPS-Regular.afm");
        PutMacFont("C059-Italic", directory);
    }
    return directory;
}

// The standard answers: every notice read, every question answered yes.
std::map<std::string, std::string> Agreeing()
{
    // The catalog question is the exception: it gets Cancel, so an ordinary run starts no other
    // program. A dialog not named here stays unanswered until a test adds it with setButton.
    return {{"infodialog", "OK"},     {"okdialog", "OK"},        {"errordialog", "OK"},
            {"questiondialog", "OK"}, {"overwritedialog", "OK"}, {"qenquestiondialog", "Cancel"}};
}

// Clearing first makes the selection exactly the given fonts. The directory has to be shown before
// AddFonts, which looks the names up in the file list as it stands.
void SelectFrom(const std::string& directory, const std::vector<std::string>& fonts)
{
    ClearSelected();
    ShowDirectory(directory);
    AddFonts(fonts);
}

// Returns 0 for a file that is not there, so two missing names compare equal. Where inodes are
// compared for a link, the package's entries are checked beforehand.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> FontPath()
{
    int count = 0;
    char** paths = XGetFontPath(TheDisplay(), &count);
    // Copied into strings because the array and its elements belong to Xlib and go with
    // XFreeFontPath.
    std::vector<std::string> elements(paths, paths + count);
    XFreeFontPath(paths);
    return elements;
}

// Elements may carry a trailing slash, so "/t/psres/" is cut to "/t/psres" before the comparison;
// the size check keeps a bare "/" whole. The argument itself must come without a trailing slash.
bool FontPathHas(const std::string& directory)
{
    for (std::string element : FontPath()) {
        while (element.size() > 1 && element.back() == '/')
            element.pop_back();
        if (element == directory)
            return true;
    }
    return false;
}

std::vector<std::string> ListedFonts(const std::string& pattern)
{
    int count = 0;
    char** names = XListFonts(TheDisplay(), pattern.c_str(), 1000, &count);
    std::vector<std::string> listed(names, names + count);
    XFreeFontNames(names);
    return listed;
}

bool Opens(const char* name)
{
    XFontStruct* font = XLoadQueryFont(TheDisplay(), name);
    if (font)
        XFreeFont(TheDisplay(), font);
    return font != nullptr;
}

// The fonts PSres.upr names for a resource type (a BOTH package offers
// each font under two file names).
size_t UprCount(const std::string& directory, const std::string& type)
{
    UprContents upr = ReadUpr(directory + "/PSres.upr");
    // A set folds the double entries together: four fonts with two files each are eight entries
    // but count as 4.
    std::set<std::string> names;
    for (const auto& entry : upr.entries[type])
        names.insert(entry.first);
    return names.size();
}

// Counts the texts that contain the fragment, not its occurrences: a message holding it twice
// counts once.
size_t Count(const std::vector<std::string>& texts, const std::string& fragment)
{
    return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.find(fragment) != std::string::npos;
    }));
}

// What an install type leaves behind: pfa and bare tell whether a package holds NAME.pfa and NAME
// beside its NAME.afm, and xFiles whether fonts.dir and fonts.alias are written and the directory
// joins the server's font path.
struct TypeCase {
    int type;
    const char* name;
    bool pfa, bare, xFiles;
};

// Each type gets a new destination, so each pass is a first install with its question and notices.
// The type is set in the shared record and goes back to INSTALL_UNIX at the end, which later tests
// count on when they look for .pfa files.
TEST(InstallRun, EachInstallTypeWritesItsPackagesAndMakesTheDirectoryKnown)
{
    const TypeCase cases[] = {
        {INSTALL_UNIX, "UNIX", true, false, true},
        {INSTALL_NEXT, "NEXT", false, true, false},
        {INSTALL_BOTH, "BOTH", true, true, true},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch destination(std::string("type-") + c.name);
        std::string P = destination / "psres";
        std::string D = P + "/fonts";
        Record()->installType = c.type;
        SelectFrom(FourFonts(), kFour);
        ASSERT_EQ(kFour, ItemTexts(SelectedList()));
        SetDestination(P);

        Answers answers(Agreeing());
        Install(answers);

        EXPECT_EQ(1u, answers.textsOf("questiondialog").size()) << "the new fonts directory";
        EXPECT_TRUE(ItemTexts(SelectedList()).empty()) << "installed fonts leave the list";
        for (const std::string& F : kFour) {
            SCOPED_TRACE(F);
            std::string package = D + "/" + F + ".font";
            std::vector<std::string> expected = {F + ".afm"};
            if (c.pfa)
                expected.push_back(F + ".pfa");
            if (c.bare)
                expected.push_back(F);
            // Entries returns sorted names, so the expected ones are sorted too. For BOTH the
            // order becomes NAME, NAME.afm, NAME.pfa.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, Entries(package));
            std::string font = ReadText(package + "/" + (c.pfa ? F + ".pfa" : F));
            // With position 0, rfind can match at the start alone, so this asks whether the file
            // begins with "%!". It holds for fonts that came as PFB or Macintosh files too: the
            // package gets them as text.
            EXPECT_EQ(0u, font.rfind("%!", 0));
            EXPECT_NE(std::string::npos, font.find("/FontName /" + F));
            if (c.pfa && c.bare) {
                // Equal inodes mean that the two names are links to one file and not two copies.
                EXPECT_EQ(InodeOf(package + "/" + F + ".pfa"), InodeOf(package + "/" + F));
            }
            // The source metrics are brought to LF line ends before the comparison, since that is
            // the form in which the package holds them.
            EXPECT_EQ(WithLfLineEnds(ReadText(UrwAfmPath(F))), ReadText(package + "/" + F + ".afm"));
        }
        EXPECT_EQ(c.xFiles, Exists(P + "/fonts.dir"));
        EXPECT_EQ(c.xFiles, Exists(P + "/fonts.alias"));
        if (c.xFiles) {
            std::string fontsDir = ReadText(P + "/fonts.dir");
            // The first line of fonts.dir is the number of fonts in it, here one for each of the
            // four.
            EXPECT_EQ(0u, fontsDir.rfind("4\n", 0)) << fontsDir;
            std::string alias = ReadText(P + "/fonts.alias");
            for (const std::string& F : kFour) {
                EXPECT_NE(std::string::npos, fontsDir.find(F + ".font/" + F + ".pfa -vorel-"))
                    << fontsDir;
                // The newline put before the text lets the first alias match like the others.
                // Together with the tab it forces a match on the whole name at the start of a
                // line.
                EXPECT_NE(std::string::npos, ("\n" + alias).find("\n" + F + "\t")) << alias;
            }
        }
        EXPECT_EQ(4u, UprCount(P, "FontOutline"));
        EXPECT_EQ(4u, UprCount(P, "FontAFM"));
        EXPECT_FALSE(Exists(P + "/.reserve"));
        EXPECT_EQ(ReadmeText(Record()), ReadText(P + "/readme"));
        EXPECT_TRUE(PsResourcePathHas(GetPsResourcePath(), P.c_str()));
        EXPECT_EQ(1u, Count(answers.textsOf("infodialog"), "PSRESOURCEPATH"));
        EXPECT_EQ(c.xFiles ? 1u : 0u, Count(answers.textsOf("infodialog"), "searched by the X server"));
        EXPECT_EQ(c.xFiles, FontPathHas(P));
        EXPECT_TRUE(answers.textsOf("okdialog").empty());
        EXPECT_TRUE(answers.textsOf("errordialog").empty());

        if (c.type == INSTALL_BOTH) {
            // Again over the installed fonts: both names now stand for the new file.
            std::string package = D + "/NimbusSans-Bold.font/";
            // Taken before the second run, so that a changed inode proves a new file was put in
            // place. One overwriteAll answer covers all four fonts, hence the single question
            // expected.
            ino_t before = InodeOf(package + "NimbusSans-Bold.pfa");
            SelectFrom(FourFonts(), kFour);
            Answers again(Agreeing());
            again.setButton("overwritedialog", "overwriteAll");
            Install(again);
            EXPECT_EQ(1u, again.textsOf("overwritedialog").size());
            EXPECT_TRUE(again.textsOf("okdialog").empty()) << "the old link is replaced";
            EXPECT_NE(before, InodeOf(package + "NimbusSans-Bold.pfa"));
            EXPECT_EQ(InodeOf(package + "NimbusSans-Bold.pfa"), InodeOf(package + "NimbusSans-Bold"));
        }
    }
    Record()->installType = INSTALL_UNIX;
}

// Three runs go into one directory. The first adds it to the font path, the second must make the
// server read it again without adding it twice or telling the user anew, and the third must repair
// a changed readme.
TEST(InstallRun, TheServerListsAndOpensTheFontsAndKeepsItsOwn)
{
    XSetFontPath(TheDisplay(), nullptr, 0);  // the server's own path again
    std::vector<std::string> before = FontPath();
    Scratch destination("xserver");
    std::string P = destination / "psres";
    SelectFrom(FourFonts(), {"NimbusMonoPS-Regular", "NimbusSans-Bold"});
    SetDestination(P);
    // One font picked for Font Preview...; the run empties the list, and
    // the button has nothing left to show.
    Widget preview = XtNameToWidget(InstallDialog(), "*info");
    // True calls the list's selection callback, as a click would, and the preview button has to
    // become sensitive through it.
    XmListSelectPos(SelectedList(), 1, True);
    ASSERT_TRUE(XtIsSensitive(preview));
    {
        // The block ends this object, and with it its timer, before the next one starts. Two at
        // once would share the dialogs between them, and each would note just those it pressed
        // itself.
        Answers answers(Agreeing());
        Install(answers);
        EXPECT_EQ(1u, Count(answers.textsOf("infodialog"), "searched by the X server"));
    }
    EXPECT_TRUE(ItemTexts(SelectedList()).empty());
    EXPECT_FALSE(XtIsSensitive(preview));
    std::vector<std::string> after = FontPath();
    // The new directory is one more element behind the old ones, whose order stays as it was.
    ASSERT_EQ(before.size() + 1, after.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_TRUE(FontPathHas(P));
    EXPECT_EQ(2u, ListedFonts("-vorel-*").size());
    // The name fixes a pixel size of 20 and leaves the other sizes open, so the server has to
    // scale the outline and not merely list it.
    EXPECT_TRUE(Opens("-vorel-nimbusmonops-regular-r-normal--20-*-*-*-m-*-*-*"));
    EXPECT_TRUE(Opens("NimbusSans-Bold")) << "through fonts.alias";
    // Both names come from the server's own path and would be lost if the install replaced that
    // path instead of extending it.
    EXPECT_TRUE(Opens("cursor"));
    EXPECT_TRUE(Opens("fixed"));

    // Once more into the same directory: no notices, but the server reads
    // its fonts.dir again, and the readme stays as it was.
    struct stat readme;
    ASSERT_EQ(0, stat((P + "/readme").c_str(), &readme));
    SelectFrom(FourFonts(), {"StandardSymbolsPS"});
    {
        Answers answers(Agreeing());
        Install(answers);
        EXPECT_TRUE(answers.textsOf("infodialog").empty());
    }
    // Two fonts from the first run and the symbol font make 3. The server can know of the third
    // only after reading fonts.dir again, while the unchanged path length shows that the directory
    // was not entered a second time.
    EXPECT_EQ(3u, ListedFonts("-vorel-*").size());
    EXPECT_EQ(after.size(), FontPath().size());
    struct stat again;
    ASSERT_EQ(0, stat((P + "/readme").c_str(), &again));
    // A new file moved into place would show in the inode, a rewrite of the old one in the
    // modification time.
    EXPECT_EQ(readme.st_ino, again.st_ino);
    EXPECT_EQ(readme.st_mtim.tv_nsec, again.st_mtim.tv_nsec);

    // A readme of other words is replaced.
    ASSERT_EQ(0, truncate((P + "/readme").c_str(), 10));
    SelectFrom(FourFonts(), {"StandardSymbolsPS"});
    {
        Answers answers(Agreeing());
        Install(answers);
    }
    EXPECT_EQ(ReadmeText(Record()), ReadText(P + "/readme"));
    EXPECT_TRUE(Opens("cursor"));
    EXPECT_TRUE(Opens("fixed"));

    // The symbol font is drawn through its own encoding: code 0x61 is its
    // alpha, which an ISO 8859-1 name would look for as "a" and not find.
    XFontStruct* symbol =
        XLoadQueryFont(TheDisplay(), "-vorel-standardsymbolsps-*-*-*-*-20-*-*-*-*-*-*-*");
    ASSERT_NE(nullptr, symbol);
    // Xlib leaves per_char null when all characters have the same metrics, so it is checked before
    // use.
    ASSERT_NE(nullptr, symbol->per_char);
    // The array begins at the font's first character, not at 0: with a first code of 0x20, code
    // 0x61 lies at index 0x41. These two limits keep the index inside the array.
    ASSERT_LE(symbol->min_char_or_byte2, 0x61u);
    ASSERT_GE(symbol->max_char_or_byte2, 0x61u);
    EXPECT_GT(symbol->per_char[0x61 - symbol->min_char_or_byte2].width, 0);
    XFreeFont(TheDisplay(), symbol);
}

// Works on the font path functions directly, without an install run. The path starts with three
// accepted elements, and after each change the whole path is compared, so a lost or reordered
// element shows as well.
TEST(FontPath, KeepsWhatIsNotALocalDirectoryAndRefusedPathsChangeNothing)
{
    Scratch fonts("fontpath");
    // The three directories differ in their fonts.dir: good has a readable one, bare has none, and
    // bad has one the server refuses.
    std::string good = fonts / "good", bare = fonts / "bare", bad = fonts / "bad";
    for (const std::string& dir : {good, bare, bad})
        mkdir(dir.c_str(), 0755);
    FILE* f = fopen((good + "/fonts.dir").c_str(), "w");
    // The file opens with its number of fonts, so "0" describes a valid directory without fonts,
    // while "garbage" below is no number at all.
    fputs("0\n", f);
    fclose(f);
    f = fopen((bad + "/fonts.dir").c_str(), "w");
    fputs("garbage\n", f);
    fclose(f);

    // Two spellings of one directory, with a trailing slash and with a font path attribute, next
    // to an element that is no directory. All three must come through unchanged.
    std::string goodElement = good + "/", unscaled = good + ":unscaled";
    std::vector<const char*> path = {"built-ins", goodElement.c_str(), unscaled.c_str()};
    XSetFontPath(TheDisplay(), const_cast<char**>(path.data()), static_cast<int>(path.size()));
    // XSetFontPath gets no reply, so a refusal would turn up at some later call. XSync waits until
    // the server has dealt with the request.
    XSync(TheDisplay(), False);
    ASSERT_EQ(3u, FontPath().size());

    int count = 0;
    char** valid = determineValidFontPath(TheDisplay(), &count);
    std::vector<std::string> kept(valid, valid + count);
    freeNewFontPath(valid, count);
    EXPECT_EQ(FontPath(), kept);
    // The doubled slash here and the trailing one in the element are both disregarded: the two
    // name the same directory.
    EXPECT_TRUE(FontPathHolds(TheDisplay(), (fonts.path() + "//good").c_str()));
    EXPECT_FALSE(FontPathHolds(TheDisplay(), fonts.path().c_str())) << "a prefix is no element";

    std::string reason;
    // The third argument names a directory to be read again, the second one to be added. Rereading
    // leaves it out of the path and puts it back, and the path must end up exactly as before.
    EXPECT_EQ(FontPathChange::Set, ResetFontPath(TheDisplay(), nullptr, good.c_str(), &reason));
    EXPECT_EQ(kept, FontPath());
    EXPECT_FALSE(IsFontPathDirectory(bare.c_str()));
    EXPECT_FALSE(IsFontPathDirectory("relative/dir"));

    EXPECT_EQ(FontPathChange::Kept, ResetFontPath(TheDisplay(), bad.c_str(), nullptr, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(kept, FontPath()) << "the old path stays";
    // Emptied so that the next check cannot pass on the text left by the previous call.
    reason.clear();
    EXPECT_EQ(FontPathChange::Kept,
              ResetFontPath(TheDisplay(), bad.c_str(), good.c_str(), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(kept, FontPath()) << "the directory left out to be reread is back";
    EXPECT_TRUE(Opens("cursor"));

    // A directory on the path whose files the server no longer reads: left
    // out to be reread, it cannot come back, and the result says so.
    f = fopen((good + "/fonts.alias").c_str(), "w");
    // The unbalanced quotes make the alias file unreadable for the server, which then refuses the
    // whole directory even though its fonts.dir is still good.
    fputs("Un\"quoted\t\"-x\"\n", f);
    fclose(f);
    reason.clear();
    EXPECT_EQ(FontPathChange::Dropped,
              ResetFontPath(TheDisplay(), nullptr, good.c_str(), &reason));
    EXPECT_FALSE(reason.empty());
    // Both spellings of the directory are gone, since the server refuses each of them, and the
    // element that is no directory is what remains.
    EXPECT_EQ(std::vector<std::string>{"built-ins"}, FontPath());
    // Gives the server its default path back, because the tests that follow use the same server.
    XSetFontPath(TheDisplay(), nullptr, 0);
}

// As another user than root where the test runs as root, so that a
// directory's mode keeps the run out.
class ActingAsNobody {
  public:
    // Changes the effective user alone, so the process can return to root later. When the test
    // does not run as root nothing is switched, and a directory's mode already binds its user.
    ActingAsNobody() : _switched(geteuid() == 0 && seteuid(65534) == 0) {}
    ~ActingAsNobody()
    {
        // Going on as the wrong user would make later tests and the cleanup fail for reasons that
        // have nothing to do with them.
        if (_switched && seteuid(0) != 0)
            abort();
    }

  private:
    bool _switched;
};

// One destination that must be refused or declined. The cases that rest on a directory's mode set
// asNobody, because root may write regardless of the mode.
struct DestinationCase {
    const char* name;
    // Makes the tree below the scratch directory; returns P.
    std::string (*prepare)(const Scratch&);
    bool asNobody;
    const char* question;  // the reply to "create it?", or null when not asked
    const char* error;     // a fragment of the error shown, or null
};

// Mode 0555 keeps others than root from making psres inside, and the returned path does not exist
// yet.
std::string Locked(const Scratch& s)
{
    mkdir((s / "locked").c_str(), 0555);
    return s / "locked/psres";
}

std::string Missing(const Scratch& s)
{
    return s / "psres";
}

// The destination itself can be written; it is the fonts directory below it that refuses new
// entries.
std::string Unwritable(const Scratch& s)
{
    mkdir((s / "psres").c_str(), 0755);
    mkdir((s / "psres/fonts").c_str(), 0555);
    return s / "psres";
}

// A plain file takes the place of the fonts directory, so going below it fails with "Not a
// directory".
std::string AFile(const Scratch& s)
{
    mkdir((s / "psres").c_str(), 0755);
    FILE* f = fopen((s / "psres/fonts").c_str(), "w");
    fclose(f);
    return s / "psres";
}

TEST(InstallRun, DestinationsThatCannotTakeFontsChangeNothing)
{
    const DestinationCase cases[] = {
        {"missing, its parent not writable", Locked, true, nullptr,
         "Path doesn't exist and you don't have permission to create it: "},
        {"missing, creation declined", Missing, false, "Cancel", nullptr},
        {"not writable", Unwritable, true, nullptr,
         "You don't have permission to install in this directory: "},
        {"a file", AFile, false, nullptr, "/fonts: Not a directory"},
    };
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch("dest");
        std::string P = c.prepare(scratch);
        SelectFrom(FourFonts(), {"NimbusSans-Bold"});
        SetDestination(P);
        // Both paths are recorded before the run and compared after it. An unset resource path is
        // turned into an empty string, as a std::string cannot be made from null.
        std::vector<std::string> fontPath = FontPath();
        std::string resourcePath = GetPsResourcePath() ? GetPsResourcePath() : "";
        Answers answers(Agreeing());
        if (c.question)
            answers.setButton("questiondialog", c.question);
        {
            // The switch of user spans the install alone: preparing the tree before and removing
            // it afterwards need the rights of the test's own user. The optional ends with the
            // block, which switches back.
            std::optional<ActingAsNobody> nobody;
            if (c.asNobody)
                nobody.emplace();
            Install(answers);
        }
        // The other cases fail before the question comes up, so they must not ask at all.
        EXPECT_EQ(c.question ? 1u : 0u, answers.textsOf("questiondialog").size());
        std::vector<std::string> errors = answers.textsOf("errordialog");
        if (c.error) {
            ASSERT_EQ(1u, errors.size());
            EXPECT_NE(std::string::npos, errors[0].find(c.error)) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
        EXPECT_EQ(std::vector<std::string>{"NimbusSans-Bold"}, ItemTexts(SelectedList()));
        EXPECT_FALSE(Exists(P + "/fonts/NimbusSans-Bold.font"));
        EXPECT_FALSE(Exists(P + "/readme"));
        EXPECT_EQ(fontPath, FontPath());
        EXPECT_EQ(resourcePath, GetPsResourcePath() ? GetPsResourcePath() : "");
        // The same button serves as Interrupt during a run, so its label and sensitivity show that
        // an abandoned run has put it back.
        EXPECT_EQ("Install", harness::labelText(InstallButton()));
        EXPECT_TRUE(XtIsSensitive(InstallButton()));
    }

    // With an empty list the run ends at a single error. Comparing the whole vector also shows
    // that no second one follows.
    ClearSelected();
    Answers answers(Agreeing());
    Install(answers);
    EXPECT_EQ(std::vector<std::string>{"No Fonts Selected"}, answers.textsOf("errordialog"));
}

// Asked about three installed fonts, OK and Cancel each need three answers, while overwriteAll
// settles them with one. The counts in the table are what tells OK and overwriteAll apart, since
// both replace all three files.
TEST(InstallRun, TheOverwriteQuestionReplacesOneAllOrNone)
{
    const std::vector<std::string> three = {"NimbusMonoPS-Regular", "NimbusSans-Bold",
                                            "StandardSymbolsPS"};
    const struct {
        const char* button;
        size_t asked;
        bool replaced;
    } cases[] = {{"OK", 3, true}, {"overwriteAll", 1, true}, {"Cancel", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Scratch destination("overwrite");
        std::string P = destination / "psres";
        SetDestination(P);
        SelectFrom(FourFonts(), three);
        {
            Answers first(Agreeing());
            Install(first);
        }
        for (const std::string& F : three) {
            // Opening for writing empties the installed file, and a known text takes its place.
            // After the second run any other content means that the font was replaced.
            FILE* f = fopen((P + "/fonts/" + F + ".font/" + F + ".pfa").c_str(), "w");
            fputs("old\n", f);
            fclose(f);
        }
        SelectFrom(FourFonts(), three);
        Answers answers(Agreeing());
        answers.setButton("overwritedialog", c.button);
        Install(answers);
        std::vector<std::string> asked = answers.textsOf("overwritedialog");
        ASSERT_EQ(c.asked, asked.size());
        EXPECT_EQ("Font \"NimbusMonoPS-Regular\" already exists in " + P + "/fonts. Overwrite?",
                  asked[0]);
        for (const std::string& F : three) {
            std::string text = ReadText(P + "/fonts/" + F + ".font/" + F + ".pfa");
            EXPECT_EQ(c.replaced, text != "old\n") << F;
        }
        // A replaced font leaves the selection, while one skipped by Cancel stays in it, so the
        // whole list of three is expected back.
        EXPECT_EQ(c.replaced ? std::vector<std::string>{} : three, ItemTexts(SelectedList()))
            << "skipped fonts stay selected";
    }
}

// One font is installed beforehand so that the second run stops at a question in its middle. The
// first two fonts go in without one, NimbusSans-Bold is asked about and installed, and
// StandardSymbolsPS stays selected.
TEST(InstallRun, InterruptStopsBetweenFontsAndTheDirectoryIsStillMadeKnown)
{
    const std::vector<std::string> five = {"C059-Italic", "NimbusMonoPS-Regular",
                                           "NimbusSans-Bold", "StandardSymbolsPS"};
    Scratch destination("interrupt");
    std::string P = destination / "psres";
    SetDestination(P);
    SelectFrom(FourFonts(), {"NimbusSans-Bold"});
    {
        Answers first(Agreeing());
        Install(first);
    }
    // The third font is asked about; Interrupt is pressed as the question
    // goes, and the run stops once that font is in.
    SelectFrom(FourFonts(), five);
    Answers answers(Agreeing());
    // The hook runs from the timer right after the question was answered, while the run is still
    // going. The click is therefore left in the queue for the run to find, on the button that now
    // means Interrupt.
    answers.after("overwritedialog", [] { harness::queueClick(InstallButton()); });
    Install(answers);
    EXPECT_EQ(1u, answers.textsOf("overwritedialog").size());
    EXPECT_EQ(std::vector<std::string>{"StandardSymbolsPS"}, ItemTexts(SelectedList()));
    EXPECT_EQ((std::vector<std::string>{"C059-Italic.font", "NimbusMonoPS-Regular.font",
                                        "NimbusSans-Bold.font"}),
              Entries(P + "/fonts"));
    // The two new fonts and the one from the first run make 3: the resource file is brought up to
    // date even though the run was cut short.
    EXPECT_EQ(3u, UprCount(P, "FontOutline"));
    EXPECT_EQ("Install", harness::labelText(InstallButton()));
    // A flag left set would stop the next run as well.
    EXPECT_FALSE(Record()->interrupt);
}

TEST(InstallRun, MoreFontsThanTheLargeNumberAreAnnounced)
{
    // Twenty-one URW fonts, by name.
    const std::vector<std::string> many = {
        "C059-Bold", "C059-BdIta", "C059-Italic", "C059-Roman", "NimbusMonoPS-Bold",
        "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic", "NimbusMonoPS-Regular",
        "NimbusRoman-Bold", "NimbusRoman-BoldItalic", "NimbusRoman-Italic", "NimbusRoman-Regular",
        "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic", "NimbusSans-Regular",
        "P052-Bold", "P052-BoldItalic", "P052-Italic", "P052-Roman", "URWGothic-Book"};
    std::string directory = SourceRoot() + "/many";
    mkdir(directory.c_str(), 0755);
    for (const std::string& name : many)
        PutPfb(name, directory, ".afm");
    // The two cases below sit on either side of this limit: 20 fonts must pass without the notice
    // and 21 must bring it. Another default would make them test nothing.
    ASSERT_EQ(20, Record()->installLargeNumber);
    for (size_t n : {20u, 21u}) {
        SCOPED_TRACE(n);
        Scratch destination("many");
        SetDestination(destination / "psres");
        // Takes the first n names, so 20 leaves out the last one and 21 takes them all.
        SelectFrom(directory, std::vector<std::string>(many.begin(), many.begin() + n));
        Answers answers(Agreeing());
        Install(answers);
        size_t notices = Count(answers.textsOf("infodialog"), "You are installing");
        EXPECT_EQ(n == 21 ? 1u : 0u, notices);
        if (notices) {
            EXPECT_EQ(1u, Count(answers.textsOf("infodialog"), "You are installing 21 fonts.\n"));
        }
        EXPECT_TRUE(ItemTexts(SelectedList()).empty());
    }
}

// Each entry goes into the selected list by hand, because the bad names have to differ from what
// the font file says. The font must be refused with its reason and its path, and leave no trace in
// the destination.
TEST(InstallRun, AFontThatFailsInstallsNothingAndSaysWhy)
{
    Scratch source("failing");
    std::string truncated = source / "NimbusSans-Italic.pfb";
    // The first 4000 bytes of a real font: the file begins as a PFB should but ends before its
    // data do.
    std::string whole = ReadText(UrwPfbPath("NimbusSans-Italic"));
    FILE* f = fopen(truncated.c_str(), "w");
    fwrite(whole.data(), 1, 4000, f);
    fclose(f);
    std::string pfa = source / "Other.pfa";
    f = fopen(pfa.c_str(), "w");
    fputs("%!FontType1-1.0: x\n/FontName /Other def\n", f);
    fclose(f);

    const struct {
        const char* name;
        FontFileEntry entry;
        const char* reason;
    } cases[] = {
        {"a FontName that leaves the directory",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>("../x"), FONTFILE_ASCII},
         "the FontName \"../x\" cannot name a font package"},
        // Names that begin with a dot, with no '/' to refuse them otherwise.
        {"a hidden FontName",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>(".x"), FONTFILE_ASCII},
         "the FontName \".x\" cannot name a font package"},
        {"the FontName ..",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>(".."), FONTFILE_ASCII},
         "the FontName \"..\" cannot name a font package"},
        {"the FontName .",
         {nullptr, const_cast<char*>(pfa.c_str()), const_cast<char*>("."), FONTFILE_ASCII},
         "the FontName \".\" cannot name a font package"},
        {"a truncated PFB",
         {nullptr, const_cast<char*>(truncated.c_str()), const_cast<char*>("NimbusSans-Italic"),
          FONTFILE_PFB},
         "Error processing "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch destination("fail");
        std::string P = destination / "psres";
        // With the directories already there no creation question comes up, and anything found in
        // fonts afterwards was left by the failed install.
        mkdir(P.c_str(), 0755);
        mkdir((P + "/fonts").c_str(), 0755);
        SetDestination(P);
        ClearSelected();
        MergeIntoSelectedList(SelectedList(), &c.entry);
        Answers answers(Agreeing());
        Install(answers);
        std::vector<std::string> said = answers.textsOf("okdialog");
        ASSERT_EQ(1u, said.size());
        EXPECT_NE(std::string::npos, said[0].find(c.reason)) << said[0];
        EXPECT_NE(std::string::npos, said[0].find(c.entry.path)) << said[0];
        EXPECT_TRUE(Entries(P + "/fonts").empty()) << "no package directory is left";
        // This is where the first case would land if its name were taken as it is: fonts/../x.font
        // is x.font in the destination itself.
        EXPECT_FALSE(Exists(P + "/x.font"));
        // A font that failed stays selected, which is why each pass begins by clearing the list.
        EXPECT_EQ(std::vector<std::string>{c.entry.fontName}, ItemTexts(SelectedList()));
        EXPECT_FALSE(Exists(P + "/readme")) << "nothing was installed";
    }
    ClearSelected();
}

// The destination menu as a user without install paths first sees it.
class MenuWithoutPaths {
  public:
    // Puts the record's paths, menu and prompt aside and builds a second menu next to the hidden
    // first one. The install dialog must exist already, as the new menu takes its parent from the
    // old one.
    MenuWithoutPaths()
    {
        InstallerData* r = Record();
        _paths = r->installPaths;
        _menu = r->install.optionMenu;
        _pulldown = r->install.pulldown;
        _prompt = r->install.customDestinationPrompt;
        // Emptied before the menu is made, so that CreatePathOptionsMenu finds no path to offer.
        // With the prompt null as well, the Custom callback has to supply a new one.
        r->installPaths = {nullptr, 0};
        r->install.customDestinationPrompt = nullptr;
        XtUnmanageChild(_menu);
        CreatePathOptionsMenu(r, XtParent(_menu));
    }
    ~MenuWithoutPaths()
    {
        InstallerData* r = Record();
        XtDestroyWidget(r->install.optionMenu);
        // Clears the list the test has filled. This has to come before the kept list is put back,
        // which would otherwise be the one cleared.
        PsresPathListClear(&r->installPaths);
        r->installPaths = _paths;
        r->install.optionMenu = _menu;
        r->install.pulldown = _pulldown;
        r->install.customDestinationPrompt = _prompt;
        XtManageChild(_menu);
    }

  private:
    PsresPathList _paths;
    Widget _menu, _pulldown, _prompt;
};

// Reads the file in the temporary home and not the installer's memory, so a value found here was
// really saved. A missing file or resource gives "(none)".
std::string SavedDestinations()
{
    XrmDatabase database = XrmGetFileDatabase((Work() + "/home/.kwrrc").c_str());
    char* type = nullptr;
    XrmValue value = {};
    std::string text = "(none)";
    if (database && XrmGetResource(database, "Kernwright.dpsDefaults", "Kernwright.DpsDefaults",
                                   &type, &value))
        text = static_cast<const char*>(static_cast<void*>(value.addr));
    // The value's address points into the database, so the text had to be copied before this call.
    // A null database is allowed here.
    XrmDestroyDatabase(database);
    return text;
}

// Types into the Custom destination prompt and presses its OK.
void TypeDestination(const std::string& text)
{
    // Unlike SetDestination, which hands the callback a value of its own, this fills in the text
    // field and presses the button, so the prompt's own reading of the text is tested too.
    custom_destination_cb(nullptr, Record(), nullptr);
    harness::processPending(App());
    Widget prompt = Record()->install.customDestinationPrompt;
    ASSERT_TRUE(harness::isShown(prompt));
    XmTextFieldSetString(XmSelectionBoxGetChild(prompt, XmDIALOG_TEXT),
                         const_cast<char*>(text.c_str()));
    ASSERT_TRUE(harness::pressButton(XmSelectionBoxGetChild(prompt, XmDIALOG_OK_BUTTON)));
}

TEST(CustomDestination, ATypedDirectoryBecomesCurrentAndIsSaved)
{
    InstallDialog();
    MenuWithoutPaths noPaths;
    Widget pulldown = Record()->install.pulldown;
    WidgetList entries = nullptr;
    Cardinal count = 0;
    XtVaGetValues(pulldown, XmNchildren, &entries, XmNnumChildren, &count, nullptr);
    // One button stands in the menu although there is no path: a placeholder, for which the
    // current destination is the empty string.
    ASSERT_EQ(1u, count);
    EXPECT_STREQ("optionButton", XtName(entries[0]));
    EXPECT_EQ("No Path ", harness::labelText(entries[0]));
    EXPECT_EQ("", CurrentDestination(Record()));

    // The no-path entry itself becomes the typed directory, expanded.
    TypeDestination("$HOME//custom fonts");
    // The variable is replaced and the doubled slash becomes one, while the space in the name
    // stays.
    std::string first = std::string(getenv("HOME")) + "/custom fonts";
    // A count of 1 shows the placeholder was taken over.
    ASSERT_EQ(1, Record()->installPaths.count);
    EXPECT_EQ(first, Record()->installPaths.paths[0]);
    EXPECT_EQ(first, CurrentDestination(Record()));
    EXPECT_EQ(first, SavedDestinations());
    EXPECT_FALSE(XtIsManaged(Record()->install.customDestinationPrompt));

    // Another one joins the menu and is current; both are saved.
    // A backslash typed as the shell wants it is kept, also in ~/.kwrrc.
    std::string second = Work() + "/other\\dir";
    // The literal stands for two typed backslashes, of which one remains, as in the expected path
    // above.
    TypeDestination(Work() + "/other\\\\dir");
    EXPECT_EQ(second, CurrentDestination(Record()));
    // The saved value joins the paths with a colon, in the order in which they were entered.
    EXPECT_EQ(first + ":" + second, SavedDestinations());
    Cardinal buttons = 0;
    XtVaGetValues(pulldown, XmNnumChildren, &buttons, nullptr);
    EXPECT_EQ(2u, buttons);

    // The first again is refused, and the prompt stays up.
    Answers answers(Agreeing());
    TypeDestination(first);
    answers.settle();
    EXPECT_EQ(std::vector<std::string>{first + ": This path already exists as a destination directory"},
              answers.textsOf("infodialog"));
    EXPECT_EQ(2, Record()->installPaths.count);
    EXPECT_TRUE(XtIsManaged(Record()->install.customDestinationPrompt));
    // The refusal left the prompt up, so it is taken down here, while the record still points to
    // it; the end of noPaths puts the earlier prompt back.
    XtUnmanageChild(Record()->install.customDestinationPrompt);
}

// The three answers lead to three different ends: Cancel does nothing more, install_dialog opens
// the chooser, and OK starts the program and leaves the chooser closed.
TEST(LaunchQuestion, TheCatalogProgramStartsOnlyWhenChosen)
{
    Scratch disc("disc");
    std::string qen = disc / "qen";
    // QEN_RECORDER has to be set in the environment. Its program takes the place of the catalog
    // program and notes its call in a file named after its own path with .calls added.
    CopyFile(getenv("QEN_RECORDER"), qen);
    ASSERT_EQ(0, chmod(qen.c_str(), 0555));
    char* kept = Record()->qen;
    Record()->qen = const_cast<char*>(qen.c_str());

    const struct {
        const char* button;
        bool started, dialogShown;
    } cases[] = {{"Cancel", false, false}, {"install_dialog", false, true}, {"OK", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        if (Record()->install.dialog)
            XtUnmanageChild(Record()->install.dialog);
        // Created before installfonts is called, because the question comes up inside that call
        // and needs the timer to answer it.
        Answers answers(Agreeing());
        answers.setButton("qenquestiondialog", c.button);
        {
            harness::Watchdog watchdog(20000, "Install Fonts");
            installfonts(Record());
            answers.settle();
        }
        EXPECT_EQ(1u, answers.textsOf("qenquestiondialog").size());
        std::string calls = qen + ".calls";
        // The recorder makes the file before it writes its line.
        if (c.started)
            harness::runUntil(App(), [&] {
                return Exists(calls) && !ReadText(calls).empty() && ReadText(calls).back() == '\n';
            }, 10000);
        // The calls file is not removed between the cases, so the two that expect none have to
        // come before the one that starts the program.
        EXPECT_EQ(c.started, Exists(calls));
        if (c.started) {
            EXPECT_EQ("args: PSRESOURCEPATH=" + std::string(GetPsResourcePath()) + "\n",
                      ReadText(calls));
        }
        EXPECT_EQ(c.dialogShown,
                  Record()->install.dialog && XtIsManaged(Record()->install.dialog));
    }
    Record()->qen = kept;
}

// The disc the installer found is the one the catalog program opens: it is
// told where the disc lies (its catalog, scripts and tools), and a
// directory that holds no catalog leaves it to find its own.
TEST(LaunchQuestion, TheCatalogProgramOpensTheDiscTheInstallerFound)
{
    // The space and the quote in the name show that the path reaches the program as one argument,
    // whatever is done to start it.
    Scratch disc("disc with 'quote");
    std::string qen = disc / "qen";
    CopyFile(getenv("QEN_RECORDER"), qen);
    ASSERT_EQ(0, chmod(qen.c_str(), 0555));
    char* keptQen = Record()->qen;
    char* keptFrom = Record()->installFromDirectory;
    Record()->qen = const_cast<char*>(qen.c_str());
    Record()->installFromDirectory = const_cast<char*>(disc.path().c_str());
    const std::string path = " PSRESOURCEPATH=" + std::string(GetPsResourcePath()) + "\n";
    // Both options name the same directory, and the resource path follows the arguments in the
    // recorder's line.
    const std::string told = "args: -mountDir " + disc.path() + " -rootDir " + disc.path() + path;

    // Each layout consists of two files, and one of them alone is not enough. The files are
    // written empty, so it is their presence that counts here.
    const struct {
        const char* name;
        std::vector<const char*> catalog;  // files of the install-from directory
        std::string line;
    } cases[] = {
        {"no catalog", {}, "args:" + path},
        {"half a catalog", {"cdr0m.des"}, "args:" + path},
        {"the PFB layout", {"cdr0m.des", "onlysets.txt"}, told},
        {"the Macintosh layout", {".cdrom.des", ".onlysets"}, told},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so the files of the case before must go first.
        for (const char* name : {"cdr0m.des", "onlysets.txt", ".cdrom.des", ".onlysets"})
            unlink((disc / name).c_str());
        for (const char* name : c.catalog)
            WriteWholeFile(disc / name, "");
        std::string calls = qen + ".calls";
        // Without this the wait below would be satisfied at once by the line of the previous case.
        unlink(calls.c_str());
        Answers answers(Agreeing());
        answers.setButton("qenquestiondialog", "OK");
        {
            harness::Watchdog watchdog(20000, "Install Fonts");
            installfonts(Record());
            answers.settle();
        }
        harness::runUntil(App(), [&] {
            return Exists(calls) && !ReadText(calls).empty() && ReadText(calls).back() == '\n';
        }, 10000);
        EXPECT_EQ(c.line, ReadText(calls));
    }
    // The record points into strings that end with this test, so the earlier pointers must be back
    // before it returns.
    Record()->qen = keptQen;
    Record()->installFromDirectory = keptFrom;
}

} // namespace

int main(int argc, char** argv)
{
    return RunTests(argc, argv);
}
