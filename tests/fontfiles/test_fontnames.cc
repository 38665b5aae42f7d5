// FontName readers and the font-file scanner, in both programs' variants.
#include "FileUtils.h"
#include "FontFixtures.h"
#include "FontNames.h"
#include "FontScan.h"
#include "PfaConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Lets a missing name be compared and printed like any other. The tables below write "(none)"
// where a reader should return null.
std::string nameOr(const char* name)
{
    return name ? name : "(none)";
}

TEST(FontNames, UrwFontsGiveTheFontNamesOfTheirAfmFiles)
{
    TempDir tmp;
    for (const std::string& font : UrwFontNames()) {
        SCOPED_TRACE(font);
        std::string pfb = std::string(kUrwPfbDir) + "/" + font + ".pfb";
        // The expected name is read from the font's separate AFM file, so the readers are not
        // checked against their own view of the PFB.
        std::string expected = AfmFontName(std::string(kUrwAfmDir) + "/" + font + ".afm");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(nameOr(FindFontNameInPfb(pfb.c_str())), expected);
        // The same font goes through all three forms. The PFA is made by the project's own
        // converter, the Macintosh form by t1mac, whose -r writes a bare resource fork. Each form
        // must give the one AFM name.
        ASSERT_EQ(ConvertPfbToPfa(pfb.c_str(), (tmp / "f.pfa").c_str(), nullptr), PFA_END_REACHED);
        EXPECT_EQ(nameOr(FindFontNameInPfa((tmp / "f.pfa").c_str())), expected);
        ASSERT_EQ(RunProgram({"/usr/bin/t1mac", "-r", pfb, tmp / "f.mac"}), 0);
        EXPECT_EQ(nameOr(FindFontNameInMac((tmp / "f.mac").c_str())), expected);
    }
}

// Scanned in a directory of their own: the system's holds other fonts too.
TEST(FontNames, TheScannerListsEveryUrwFontUnderItsAfmFontName)
{
    TempDir tmp;
    for (const std::string& font : UrwFontNames())
        std::filesystem::copy_file(UrwPfbPath(font), tmp / (font + ".pfb"));
    FontFileEntry* list = GetFontNamesFromFiles(tmp.path().c_str(), nullptr, SCAN_BINARY);
    size_t count = 0;
    for (FontFileEntry* e = list; e; e = e->next, ++count) {
        // The file name without ".pfb" leads back to the AFM file, so each entry is checked on its
        // own and the order of the list does not matter.
        std::string stem = std::filesystem::path(e->path).stem();
        EXPECT_EQ(e->kind, FONTFILE_PFB);
        EXPECT_EQ(e->fontName, AfmFontName(std::string(kUrwAfmDir) + "/" + stem + ".afm"));
    }
    // A fixed number, so that a font list that came out short or empty would not let the loop
    // above pass with little checked.
    EXPECT_EQ(count, 35u);
    FreeFontFileList(list);
}

TEST(FontNames, Matcher)
{
    // A name may follow as /Abc or (Abc), with any run of white space before it or none, and may
    // end where the buffer ends. Names with a leading dot, a second slash or a control byte are
    // refused whole and not cut short. The split literal after \x01 keeps the "c" from being read
    // as part of the hex escape.
    struct { const char* text; const char* name; } cases[] = {
        {"/FontName /Abc def", "Abc"},
        {"/FontName/Abc def", "Abc"},
        {"/FontName\r\n\t /Abc-Bold\rdef", "Abc-Bold"},
        {"/FontName (Abc) def", "Abc"},
        {"x /FontName /Abc", "Abc"},
        {"/FontNameX /Abc def", "(none)"},
        {"/FontName", "(none)"},
        {"/FontName / def", "(none)"},
        {"//FontName /Abc", "(none)"},  // the mismatching '/' does not start a match again
        {"/FontNam /FontName /Second def", "Second"},
        {"/FontName /../x def", "(none)"},
        {"/FontName /.hidden def", "(none)"},
        {"/FontName /a/b def", "(none)"},
        {"/FontName /Ab\x01" "c def", "(none)"},
        {"%!no font name here\n/FullName (Abc) def\n", "(none)"},
    };
    for (auto& c : cases)
        EXPECT_EQ(nameOr(FindFontNameInBuffer(c.text, strlen(c.text))), c.name) << c.text;

    // A name of exactly FONTNAME_MAX characters is taken. One more gives null and not a shortened
    // name.
    std::string longest = "/FontName /" + std::string(FONTNAME_MAX, 'A') + " def";
    std::string tooLong = "/FontName /" + std::string(FONTNAME_MAX + 1, 'A') + " def";
    EXPECT_EQ(nameOr(FindFontNameInBuffer(longest.data(), longest.size())),
              std::string(FONTNAME_MAX, 'A'));
    EXPECT_EQ(FindFontNameInBuffer(tooLong.data(), tooLong.size()), nullptr);
    // The length is spelled out because a string built from the bare literal would stop at the
    // NUL. The 19 bytes are 11 up to the second slash, "Ab", the NUL and "c def".
    std::string withNul("/FontName /Ab\0c def", 19);
    EXPECT_EQ(FindFontNameInBuffer(withNul.data(), withNul.size()), nullptr);
    // The matcher stops where its byte count ends.
    const char* text = "/FontName /Abcdef def";
    // Fourteen bytes reach just past "Abc": 9 for /FontName, 1 for the blank, 1 for the slash and
    // 3 letters. Nine bytes hold the keyword alone.
    EXPECT_EQ(nameOr(FindFontNameInBuffer(text, 14)), "Abc");
    EXPECT_EQ(FindFontNameInBuffer(text, 9), nullptr);
}

class FontFileReaders : public testing::Test {
protected:
    // Writes a file and returns its path, so that it can be made and read in one expression. The
    // temporary string lives until that full expression ends, which covers the reader's use of its
    // c_str().
    std::string write(const std::string& name, const std::string& data)
    {
        WriteWholeFile(tmp_ / name, data);
        return tmp_ / name;
    }
    TempDir tmp_;
};

TEST_F(FontFileReaders, EachReaderChecksItsFormat)
{
    EXPECT_EQ(nameOr(FindFontNameInPfa(write("a.pfa", "%!PS\n/FontName /Abc def\n").c_str())),
              "Abc");
    // The name is there, but the text does not begin with "%!", so the file is not taken for a
    // PFA.
    EXPECT_EQ(FindFontNameInPfa(write("b.pfa", "PS\n/FontName /Abc def\n").c_str()), nullptr);
    EXPECT_EQ(FindFontNameInPfa((tmp_ / "none.pfa").c_str()), nullptr);

    // Only the first PFB segment is searched.
    std::string pfb = PfbSegment(1, "%!\n/FontName /First def\n") + PfbEnd();
    EXPECT_EQ(nameOr(FindFontNameInPfb(write("a.pfb", pfb).c_str())), "First");
    pfb = PfbSegment(1, "%!\n") + PfbSegment(1, "/FontName /Second def\n") + PfbEnd();
    EXPECT_EQ(FindFontNameInPfb(write("b.pfb", pfb).c_str()), nullptr);
    // Good PFA text, but without a PFB segment header it is refused.
    EXPECT_EQ(FindFontNameInPfb(write("c.pfb", "%!\n/FontName /Abc def\n").c_str()), nullptr);

    // Readers of different forms keep their own result buffers.
    const char* fromPfa = FindFontNameInPfa((tmp_ / "a.pfa").c_str());
    // With one buffer for both readers, fromPfa would now read "Other".
    FindFontNameInBuffer("/FontName /Other", 16);
    EXPECT_EQ(nameOr(fromPfa), "Abc");
}

TEST_F(FontFileReaders, MacintoshTextRunsAcrossResources)
{
    // Text resources (type 1) are searched as one stream, so even the keyword may be cut in two. A
    // name counts only if the file is sound around it: text that ends with no further resource
    // gives none, and so does a length running past the end of the file, even in a later resource.
    // The replace call overwrites the four length bytes to make such a case. A resource of length
    // zero is passed over.
    struct { const char* what; std::vector<std::string> resources; const char* name; } cases[] = {
        {"name split over two text resources",
         {MacResource(1, "%!\r/FontNa"), MacResource(1, "me /Split def\r"), MacResource(2, "xy"),
          MacResource(5, "")},
         "Split"},
        {"first resource a comment", {MacResource(0, "/FontName /Abc def"), MacResource(5, "")},
         "(none)"},
        {"text to the end of the file", {MacResource(1, "/FontName /Abc def")}, "(none)"},
        {"text longer than the file", {MacResource(1, "/FontName /Abc def").replace(0, 4, "\x7f\xff\xff\xff")},
         "(none)"},
        {"a later text resource longer than the file",
         {MacResource(1, "/FontName /Abc def"), std::string("\xff\xff\xff\xff\x01\x00", 6)},
         "(none)"},
        {"an empty resource between texts",
         {MacResource(1, "/FontName /Abc"), std::string(4, '\0'), MacResource(1, " def"),
          MacResource(5, "")},
         "Abc"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameOr(FindFontNameInMac(write("f.mac", MacFile(c.resources)).c_str())), c.name);
    }
}

// The scan list as sorted (FontName, kind, path below the tree) rows.
using Row = std::tuple<std::string, int, std::string>;

// Copies the entries out, so the rows stay valid once the list is freed. They are sorted because a
// directory is read in no fixed order. Each path must begin with root, which is cut off:
// "/t/a.pfa" below "/t" becomes "/a.pfa". An empty root keeps the path whole.
std::vector<Row> rows(FontFileEntry* list, const std::string& root)
{
    std::vector<Row> out;
    for (FontFileEntry* e = list; e; e = e->next)
        out.emplace_back(e->fontName, e->kind, std::string(e->path).substr(root.size()));
    std::sort(out.begin(), out.end());
    return out;
}

// Builds one tree that the scanner tests share in form, with fonts to be found mixed with decoys:
// a bad name, a wrong suffix, an empty package and a font in an ordinary subdirectory. The
// expected rows and counts below all depend on it, so a file added here changes them.
class Scanner : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pfb = std::string(kUrwPfbDir) + "/NimbusSans-Regular.pfb";
        auto pfa = [](const char* name) { return "%!FontType1-1.0\n/FontName /" + std::string(name) + " def\n"; };
        // mkdir makes one level only, so "/fonts" has to come before the packages inside it.
        for (const char* dir : {"/sub", "/fonts", "/fonts/Pkg.font", "/fonts/Bare.font",
                                "/Top.font", "/.HSResource", "/Empty.font"})
            mkdir((root() + dir).c_str(), 0755);
        WriteWholeFile(root() + "/a.pfa", pfa("Apfa"));
        WriteWholeFile(root() + "/B.PFA", pfa("Bpfa"));
        WriteWholeFile(root() + "/c.pfb", ReadWholeFile(pfb));
        WriteWholeFile(root() + "/.hidden.pfa", pfa("Hidden"));
        // The name inside is one the matcher refuses, so the file must not be listed in spite of
        // its suffix. notes.txt is the opposite case, with a good name inside and a suffix that is
        // not a font's.
        WriteWholeFile(root() + "/bad.pfa", pfa("../x"));
        WriteWholeFile(root() + "/notes.txt", pfa("Notes"));
        WriteWholeFile(root() + "/sub/x.pfa", pfa("Sub"));
        WriteWholeFile(root() + "/fonts/Pkg.font/Pkg.pfa", pfa("PkgPfa"));
        // With both Pkg.pfa and Pkg present, only the .pfa is expected in the lists. Bare.font has
        // no .pfa, and there the file named like the package is taken.
        WriteWholeFile(root() + "/fonts/Pkg.font/Pkg", pfa("PkgBare"));
        WriteWholeFile(root() + "/fonts/Bare.font/Bare", pfa("Bare"));
        WriteWholeFile(root() + "/Top.font/Top.pfa", pfa("Top"));
        // A failed assertion in SetUp keeps the test body from running, so no test works on a tree
        // without its Macintosh font.
        ASSERT_EQ(RunProgram({"/usr/bin/t1mac", "-r", pfb, root() + "/.HSResource/Sans"}), 0);
    }
    std::string root() const { return tmp_.path(); }
    TempDir tmp_;
};

const int kAll = SCAN_ASCII | SCAN_BINARY | SCAN_PACKAGES;
// These two rules are what sets the installer's scan apart from the catalog program's, and are
// added to kAll where its behaviour is wanted.
const int kInstallerRules = SCAN_DOT_FILES | SCAN_MAC_FONTS;

TEST_F(Scanner, TheCatalogProgramSkipsDotFilesAndMacintoshFonts)
{
    // B.PFA shows that a suffix in capitals is accepted. sub/x.pfa is absent because ordinary
    // subdirectories are not entered, unlike fonts and the .font packages.
    FontFileEntry* list = GetFontNamesFromFiles(root().c_str(), nullptr, kAll);
    EXPECT_EQ(rows(list, root()), (std::vector<Row>{
                                      {"Apfa", FONTFILE_ASCII, "/a.pfa"},
                                      {"Bare", FONTFILE_ASCII, "/fonts/Bare.font/Bare"},
                                      {"Bpfa", FONTFILE_ASCII, "/B.PFA"},
                                      {"NimbusSans-Regular", FONTFILE_PFB, "/c.pfb"},
                                      {"PkgPfa", FONTFILE_ASCII, "/fonts/Pkg.font/Pkg.pfa"},
                                      {"Top", FONTFILE_ASCII, "/Top.font/Top.pfa"},
                                  }));
    FreeFontFileList(list);
}

TEST_F(Scanner, TheInstallerReadsDotFilesAndMacintoshFonts)
{
    // The directory is given with a trailing slash here, yet the rows still begin with one slash
    // after root() is cut off, so the scanner must not double it.
    FontFileEntry* list =
        GetFontNamesFromFiles((root() + "/").c_str(), nullptr, kAll | kInstallerRules);
    std::vector<Row> found = rows(list, root());
    // The six of the catalog program, the dot file and the Macintosh font.
    EXPECT_EQ(found.size(), 8u);
    EXPECT_NE(std::find(found.begin(), found.end(), Row{"Hidden", FONTFILE_ASCII, "/.hidden.pfa"}),
              found.end());
    EXPECT_NE(std::find(found.begin(), found.end(),
                        Row{"NimbusSans-Regular", FONTFILE_MAC, "/.HSResource/Sans"}),
              found.end());
    FreeFontFileList(list);

    // Without SCAN_BINARY both the PFB and the Macintosh font drop out, leaving 6 of the 8.
    list = GetFontNamesFromFiles(root().c_str(), nullptr,
                                 SCAN_ASCII | SCAN_PACKAGES | kInstallerRules);
    EXPECT_EQ(rows(list, root()).size(), 6u) << "Macintosh fonts come with SCAN_BINARY only";
    FreeFontFileList(list);
}

TEST_F(Scanner, MasksSelectWhatIsTaken)
{
    // The last case lists the same name twice, once from c.pfb and once from .HSResource: equal
    // FontNames are not merged. A mask of 0 takes nothing and gives an empty list.
    struct { int mask; std::vector<std::string> names; } cases[] = {
        {SCAN_ASCII, {"Apfa", "Bpfa"}},
        {SCAN_BINARY, {"NimbusSans-Regular"}},
        {SCAN_PACKAGES, {"Bare", "PkgPfa", "Top"}},
        {0, {}},
        {SCAN_ASCII | SCAN_DOT_FILES, {"Apfa", "Bpfa", "Hidden"}},
        // .HSResource is entered only when both rules are given.
        {SCAN_BINARY | SCAN_DOT_FILES, {"NimbusSans-Regular"}},
        {SCAN_BINARY | SCAN_MAC_FONTS, {"NimbusSans-Regular"}},
        {SCAN_BINARY | kInstallerRules, {"NimbusSans-Regular", "NimbusSans-Regular"}},
    };
    for (auto& c : cases) {
        FontFileEntry* list = GetFontNamesFromFiles(root().c_str(), nullptr, c.mask);
        std::vector<std::string> names;
        for (auto& row : rows(list, root()))
            names.push_back(std::get<0>(row));
        EXPECT_EQ(names, c.names) << "mask " << c.mask;
        FreeFontFileList(list);
    }
}

TEST_F(Scanner, ListsAppendAndAnUnreadableDirectoryGivesNone)
{
    // New entries go behind the ones passed in: "First" stays at the head, followed by the two
    // packages in fonts, which makes 3.
    FontFileEntry* list = AddFontListEntry("/x/first.pfa", "First", nullptr, FONTFILE_ASCII);
    list = ProcessFontsDirectory((root() + "/fonts").c_str(), list, kAll);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->fontName, "First");
    EXPECT_EQ(rows(list, "").size(), 3u);
    // The result is null although a list was passed in, so a caller that assigns it straight to
    // its only pointer loses that list.
    EXPECT_EQ(GetFontNamesFromFiles((root() + "/none").c_str(), list, kAll), nullptr);
    EXPECT_EQ(ScanFontPackage((root() + "/Empty.font").c_str(), nullptr), nullptr);
    EXPECT_EQ(ScanFontPackage((root() + "/a.pfa").c_str(), nullptr), nullptr);
}

// A pipe under a font's name would hold a reader that opened it until some
// writer came: every reader and scanner must pass it by without opening it.
// Should one wait after all, the test opens the pipes for writing to set it
// free, then fails.
TEST_F(Scanner, PipesUnderFontNamesAreRefusedUnread)
{
    // A tree apart from the fixture's, so that its only real font is the one copied in below.
    TempDir trap;
    const std::string dir = trap.path() + "/";
    for (const char* sub : {"Pipe.font", ".HSResource"})
        mkdir((dir + sub).c_str(), 0755);
    std::vector<std::string> pipes;
    for (const char* name : {"pipe.pfb", "pipe.PFB", "pipe.pfa", "Pipe.font/Pipe.pfa",
                             ".HSResource/Pipe"}) {
        pipes.push_back(dir + name);
        ASSERT_EQ(mkfifo(pipes.back().c_str(), 0600), 0) << name;
    }
    // pipes[0] is pipe.pfb. The link itself is no pipe, so a scanner must look at what it leads
    // to.
    ASSERT_EQ(symlink(pipes[0].c_str(), (dir + "link.pfb").c_str()), 0);
    // A good font among the pipes shows that the scan goes on past them and does not just give up
    // on the directory.
    std::filesystem::copy_file(root() + "/c.pfb", dir + "real.pfb");

    // Runs on another thread and reports through its result: a reader that accepts a pipe adds a
    // row of its own, which makes the comparison at the end fail with the pipe's path in the
    // message.
    auto scan = [&] {
        std::vector<Row> found;
        for (const std::string& pipe : pipes) {
            const char* path = pipe.c_str();
            if (FindFontNameInPfa(path) || FindFontNameInPfb(path) || FindFontNameInMac(path))
                found.emplace_back("a reader took " + pipe, 0, "");
        }
        const int mask = kAll | kInstallerRules;
        FontFileEntry* list = GetFontNamesFromFiles(dir.c_str(), nullptr, mask);
        for (const Row& row : rows(list, trap.path()))
            found.push_back(row);
        FreeFontFileList(list);
        list = GetFontNamesFromFilesAppend(nullptr, dir.c_str(), nullptr, mask);
        for (const Row& row : rows(list, trap.path()))
            found.push_back(row);
        FreeFontFileList(list);
        return found;
    };
    // launch::async is needed. A deferred task would not start until get(), and wait_for would
    // never report it ready.
    std::future<std::vector<Row>> result = std::async(std::launch::async, scan);
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "a scanner waits on a pipe";
        // Repeated because a reader set free from one pipe may go on to wait at the next. The
        // thread has to finish before the test can end, since the future's destructor waits for it
        // too.
        while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            for (const std::string& pipe : pipes) {
                // With O_NONBLOCK the open fails at once when no reader is there, so this thread
                // cannot get stuck itself. When one is waiting, the open releases it, and the
                // close then gives it end of file.
                int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
            }
        }
    }
    const Row real = {"NimbusSans-Regular", FONTFILE_PFB, "/real.pfb"};
    // Two equal rows, one from each of the two scanning functions.
    EXPECT_EQ(result.get(), (std::vector<Row>{real, real}));
}

TEST_F(Scanner, SelectAllShowsProgressAndStopsWhenInterrupted)
{
    const int mask = kAll | kInstallerRules;
    // The callbacks are lambdas without captures, as plain function pointers require, so their
    // state travels through the client pointer. The 1000 is far above the number of files here, so
    // the first scan runs to its end.
    struct Progress {
        std::vector<std::string> shown;
        int interruptAfter = 1000;
        int calls = 0;
    } state;
    SelectAllProgress progress = {
        &state,
        [](void* client, const char* text) { static_cast<Progress*>(client)->shown.push_back(text); },
        [](void* client) {
            auto* s = static_cast<Progress*>(client);
            // Answers 1 from the given call onwards: with interruptAfter at 1, already on the
            // first.
            return ++s->calls >= s->interruptAfter ? 1 : 0;
        },
    };
    std::string dir = root() + "/";
    FontFileEntry* list = GetFontNamesFromFilesAppend(&progress, dir.c_str(), nullptr, mask);
    EXPECT_EQ(rows(list, root()).size(), 8u);
    std::sort(state.shown.begin(), state.shown.end());
    // Messages are shown for bad.pfa and Empty.font too, which give no entry, so they tell what is
    // being looked at and not what was found. B.PFA and the fonts directory are searched without
    // one.
    EXPECT_EQ(state.shown, (std::vector<std::string>{
                               "Processing " + dir + ".hidden.pfa", "Processing " + dir + "Empty.font",
                               "Processing " + dir + "Top.font", "Processing " + dir + "a.pfa",
                               "Processing " + dir + "bad.pfa", "Processing " + dir + "c.pfb"}));
    FreeFontFileList(list);

    // Assigning keeps the object's address, so progress still points at the right state.
    state = Progress();
    state.interruptAfter = 1;
    list = GetFontNamesFromFilesAppend(&progress, dir.c_str(), nullptr, mask);
    // Once told to stop, the scan must not ask again. One entry at most may have been taken before
    // the question was put.
    EXPECT_EQ(state.calls, 1);
    EXPECT_LE(rows(list, root()).size(), 1u);
    FreeFontFileList(list);
    EXPECT_EQ(GetFontNamesFromFilesAppend(&progress, (dir + "none/").c_str(), nullptr, mask), nullptr);
}

} // namespace
