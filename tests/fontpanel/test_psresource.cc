// The PostScript resource database read from real .upr files in a
// temporary tree: the search path, the lexical rules, headers, the lazy
// reading and what it keeps, and a database describing the URW fonts.
#include "PSResource.h"
#include "ResourceFiles.h"
#include "UrwFonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// A warning as the library reported it. The matchers need the equality to compare whole lists, and
// the stream operator makes a failed comparison readable.
struct Warning {
    std::string file;
    std::string text;
    bool operator==(const Warning& o) const { return file == o.file && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Warning& w)
{
    return os << "{" << w.file << ": " << w.text << "}";
}

// Filled by recordWarning, which has to be a plain function for the library's hook and so has no
// fixture to write to. Tests that go through several cases clear it between them.
std::vector<Warning> warnings;

void recordWarning(const char* file, const char* text)
{
    // Both texts are copied into strings, so the record does not depend on how long the library
    // keeps its own.
    warnings.push_back({file, text});
}

class PSResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database and its policy belong to the process, not to the fixture. Without this
        // reset a test could be answered from what an earlier one had read.
        FreePSResourceStorage(1);
        SetPSResourcePolicy(1, 0, nullptr);
        warnings.clear();
        PSResFileWarningHandler = recordWarning;
    }
    void TearDown() override
    {
        FreePSResourceStorage(1);
        SetPSResourcePolicy(1, 0, nullptr);
    }

    TempTree tree;
};

// ---------------------------------------------------------------------------
// The search path

struct PathCase {
    // Null and the empty string are separate cases, for either path.
    const char* override;
    const char* defaultPath;
    // The entry names in the order read. A directory that is read twice appears twice.
    std::vector<std::string> order;
};

// Two colons in the override stand for the default path: A::B with the default C:D reads A, C, D,
// B. Three colons hold two such pairs, so A:::B with the default C reads A, C, C, B. In the
// default path itself the doubled colon inserts nothing, and a single colon at either end adds
// nothing.
TEST_F(PSResourceTest, SearchPathReadsDirectoriesInOrder)
{
    // Each file has one entry named after its directory, so the names that come back spell out the
    // search order. The directory with a colon in its name can only be reached with that colon
    // escaped.
    for (const char* dir : {"A", "B", "C", "D", "E:F"})
        tree.write(std::string(dir) + "/PSres.upr", OutlineFile({dir}));

    // <X> is the directory X of the tree; PSRESOURCEPATH is unset here.
    const PathCase cases[] = {
        {"<A>", "<B>", {"A"}},
        {nullptr, "<A>:<B>", {"A", "B"}},
        {"", "<A>", {"A"}},
        {"::", "<A>", {"A"}},
        {"::", nullptr, {}},
        {"<A>::<B>", "<C>:<D>", {"A", "C", "D", "B"}},
        {"<A>::<B>", nullptr, {"A", "B"}},
        {":<A>", "<B>", {"A"}},
        {"<A>:", "<B>", {"A"}},
        {"<A>::", "<B>", {"A", "B"}},
        {"<A>:::<B>", "<C>", {"A", "C", "C", "B"}},
        {"::", ":<A>::<B>:", {"A", "B"}},
        {"<A>::<B>", "::", {"A", "B"}},
        {"<E\\:F>:<A>", nullptr, {"E:F", "A"}},
        {"::", "<B>:<E\\:F>", {"B", "E:F"}},
        {"<A>:<missing>:<B>", nullptr, {"A", "B"}},
        {"<A>/PSres.upr:<B>", nullptr, {"B"}},
    };
    // Replaces the opening bracket by the tree's root and a slash and drops the closing one.
    // Backslashes pass through, so the library sees the escaped colon.
    auto expand = [&](const char* s) -> std::string {
        std::string out;
        for (; s && *s; s++)
            if (*s == '<')
                out += tree.root() + "/";
            else if (*s != '>')
                out += *s;
        return out;
    };
    for (const PathCase& c : cases) {
        std::string override = expand(c.override), defaultPath = expand(c.defaultPath);
        SCOPED_TRACE("override '" + override + "', default '" + defaultPath + "'");
        // expand turns null into an empty string, so the choice between null and a path is made on
        // the case's own pointers.
        Entries got = ListEntries(c.override ? override.c_str() : nullptr,
                                  c.defaultPath ? defaultPath.c_str() : nullptr, PSResFontOutline);
        EXPECT_THAT(EntryNames(got), ElementsAreArray(c.order));
    }
    // Checked once for all cases: neither the missing directory nor the path that names a file
    // instead of a directory causes a warning.
    EXPECT_THAT(warnings, IsEmpty());
}

// ---------------------------------------------------------------------------
// Lines and entries

struct LexCase {
    const char* what;
    std::string type;
    std::string body;  // the section after its name line
    Entries expected;
    // The entries read before the trouble are still expected to be returned, along with a warning.
    bool troubled;     // the section does not end
};

TEST_F(PSResourceTest, LinesAndEntriesFollowTheLexicalRules)
{
    // The lengths are chosen around the limit of 255 characters for a line. The name and equals
    // sign take 2, so 253 more fill it exactly, as do 200 of one letter continued by 53 of the
    // other.
    const std::string x200(200, 'x'), x253(253, 'x'), x300(300, 'x'), y53(53, 'y'), y100(100, 'y');
    std::string comments;
    // Blank and comment lines in turn, 25 of each. If skipped lines used up any of the limit, the
    // full-length line after them would come out short.
    for (int i = 0; i < 50; i++)
        comments += i % 2 ? "% a comment line\n" : "\n";

    // In the limit cases, two characters and 252 x make 254. A backslash is then the 255th: before
    // a percent sign, the percent is cut off and the lone backslash is dropped; before a newline,
    // it continues the line and leaves room for one y. After 253 x the backslash is the 256th and
    // is cut itself, so the next line stands alone and is skipped for want of an equals sign.
    std::vector<LexCase> cases = {
        {"relative value gets the directory", "FontOutline", "Courier=Courier.pfa\n.\n",
         {{"Courier", "/base/Courier.pfa"}}, false},
        {"doubled = keeps the value", "FontOutline", "Courier==Courier.pfa\n.\n", {{"Courier", "Courier.pfa"}}, false},
        {"value from the root is kept", "FontOutline", "C=/x/C.pfa\n.\n", {{"C", "/x/C.pfa"}}, false},
        {"continuation joins lines", "FontOutline", "Cour\\\nier=Cour\\\nier.pfa\n.\n",
         {{"Courier", "/base/Courier.pfa"}}, false},
        {"escaped backslash at the end does not continue", "FontOutline", "A=a\\\\\nB=b\n.\n",
         {{"A", "/base/a\\"}, {"B", "/base/b"}}, false},
        {"escaped percent stays, plain one comments", "FontOutline", "a\\%b=x\\%y %note\n.\n",
         {{"a%b", "/base/x%y"}}, false},
        {"split at the first unescaped =", "FontOutline", "a\\=b=c=d\n.\n", {{"a=b", "/base/c=d"}}, false},
        {"trailing blanks go, an escaped blank stays", "FontOutline", "N=v.pfa \t \nM=w\\ \n.\n",
         {{"N", "/base/v.pfa"}, {"M", "/base/w "}}, false},
        {"blank, comment and =-less lines are skipped", "FontOutline", "\n  \t\n% note\nnoequals\nN=v\n.\n",
         {{"N", "/base/v"}}, false},
        {"a long line is cut at 255", "FontOutline", "N=" + x300 + "\nM=m\n.\n",
         {{"N", "/base/" + x253}, {"M", "/base/m"}}, false},
        {"a continued line shares the limit", "FontOutline", "N=" + x200 + "\\\n" + y100 + "\n.\n",
         {{"N", "/base/" + x200 + y53}}, false},
        {"comment lines do not shorten the next", "FontOutline", comments + "N=" + x253 + "\n.\n",
         {{"N", "/base/" + x253}}, false},
        {"an escape cut off by the limit", "FontOutline", "N=" + std::string(252, 'x') + "\\%\n.\n",
         {{"N", "/base/" + std::string(252, 'x')}}, false},
        {"a continuation at the limit still goes", "FontOutline",
         "N=" + std::string(252, 'x') + "\\\nyy\n.\n", {{"N", "/base/" + std::string(252, 'x') + "y"}}, false},
        {"a continuation past the limit joins nothing", "FontOutline", "N=" + x253 + "\\\nyy\nM=m\n.\n",
         {{"N", "/base/" + x253}, {"M", "/base/m"}}, false},
        {"the last line without a newline is not read", "FontOutline", "A=a\nB=b\n.",
         {{"A", "/base/a"}, {"B", "/base/b"}}, true},
        {"an escaped comma in a file name loses its backslash", "FontOutline", "F=a\\,b\n.\n",
         {{"F", "/base/a,b"}}, false},
        {"absolute value of a file type is unescaped", "FontAFM", "F==a\\,b\n.\n", {{"F", "a,b"}}, false},
    };
    // For these types no directory is put in front of the value. An escaped comma keeps its
    // backslash, since a bare comma separates list items, while other escapes are resolved. The
    // FontAFM case above shows the opposite for a file type.
    for (const char* plain : {"FontFamily", "FontBDFSizes", "FontAxes", "FontBlendMap", "FontBlendPositions",
                              "mkpsresPrivate"}) {
        cases.push_back({"values that are not file names are kept", plain,
                         "Courier=Regular,Cour\\ier,Bold\\,Wide,Courier-Bold\nC==a\\,b\n.\n",
                         {{"Courier", "Regular,Courier,Bold\\,Wide,Courier-Bold"}, {"C", "a\\,b"}}, false});
    }

    // Enough entries that lines cross the blocks the file is read in.
    LexCase many{"entries across read blocks", "FontOutline", "", {}, false};
    // Every third line ends in a comment, every third in blanks and the rest in neither, so that
    // block boundaries can fall in different parts of a line. None of the endings may show up in
    // the values.
    for (int i = 0; i < 3000; i++) {
        std::string name = "Font" + std::to_string(i), file = "f" + std::to_string(i) + ".pfa";
        many.body += name + "=" + file + (i % 3 == 0 ? " % note" : i % 3 == 1 ? " \t" : "") + "\n";
        many.expected.push_back({name, "/base/" + file});
    }
    many.body += ".\n";
    cases.push_back(many);

    int n = 0;
    for (const LexCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.type + ")");
        FreePSResourceStorage(1);
        warnings.clear();
        // A directory of its own for each case, so the search path differs each time as well.
        std::string dir = "lex" + std::to_string(n++);
        // The line with two slashes sets the directory for relative names, which is why the
        // expected values begin with /base.
        std::string file = tree.write(dir + "/PSres.upr",
                                      "PS-Resources-1.0\n" + c.type + "\n.\n//base\n" + c.type + "\n" + c.body);
        EXPECT_EQ(ListEntries(tree.path(dir).c_str(), nullptr, c.type.c_str()), c.expected);
        // The warning carries the path of the file and the type whose section was left open.
        if (c.troubled) {
            EXPECT_THAT(warnings, ElementsAre(Warning{file, "Trouble parsing resource type " + c.type}));
        } else {
            EXPECT_THAT(warnings, IsEmpty());
        }
    }
}

// ---------------------------------------------------------------------------
// Headers

TEST_F(PSResourceTest, ExclusiveFileIsTheOnlyOneOfItsDirectory)
{
    // The two directories differ in the flag given for PSres.upr. With it, the other file of the
    // directory is left unread.
    tree.write("only/PSres.upr", OutlineFile({"P"}, true));
    tree.write("only/other.upr", OutlineFile({"O"}));
    tree.write("both/PSres.upr", OutlineFile({"P"}));
    tree.write("both/other.upr", OutlineFile({"O"}));
    tree.write("both/notupr.txt", OutlineFile({"N"}));
    // A name that is nothing but the extension still counts as a resource file, unlike the .txt
    // file beside it.
    tree.write("both/.upr", OutlineFile({"U"}));

    EXPECT_THAT(EntryNames(ListEntries(tree.path("only").c_str(), nullptr, PSResFontOutline)), ElementsAre("P"));
    std::vector<std::string> both = EntryNames(ListEntries(tree.path("both").c_str(), nullptr, PSResFontOutline));
    // An assertion, because the next line indexes the list. Past PSres.upr the order is whatever
    // the directory listing gives, so the full comparison ignores it.
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0], "P") << "PSres.upr comes first";
    EXPECT_THAT(both, UnorderedElementsAre("P", "O", "U"));
    EXPECT_THAT(warnings, IsEmpty());
}

// Most of the bad files hold an otherwise usable entry X, so X in the result would show that a
// rejected file was read after all. The good file beside them shows that one bad header does not
// stop the rest of the directory.
TEST_F(PSResourceTest, MalformedHeadersAreWarnedAboutAndIgnored)
{
    const std::pair<const char*, std::string> cases[] = {
        {"version below 1.0", "PS-Resources-0.9\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"exclusive below 1.0", "PS-Resources-Exclusive-0.99\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"no version", "PS-Resources-\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"version on the next line", "PS-Resources-\n2.0\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"version in a comment", "PS-Resources-%1.0\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"not a resource file", "PS-Resource-1.0\nFontOutline\n.\nFontOutline\nX=x\n.\n"},
        {"type list without its end", "PS-Resources-1.0\nFontOutline\nFontAFM\n"},
        {"type list end on a last line without newline", "PS-Resources-1.0\nFontOutline\n."},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FreePSResourceStorage(1);
        warnings.clear();
        // The same path is overwritten for each case, which is why the storage has to be freed
        // first: the database kept from the previous case would answer instead.
        std::string bad = tree.write("bad/PSres.upr", c.second);
        tree.write("bad/good.upr", OutlineFile({"G"}));

        EXPECT_THAT(EntryNames(ListEntries(tree.path("bad").c_str(), nullptr, PSResFontOutline)), ElementsAre("G"));
        EXPECT_THAT(warnings, ElementsAre(Warning{bad, "Malformed header"}));
    }
}

TEST_F(PSResourceTest, FilesThatCannotBeReadAreWarnedAboutOnceAndSkipped)
{
    tree.write("d/PSres.upr", OutlineFile({"P"}));
    // Three names with the right extension that fail in different ways: a directory, a link to
    // nothing and a pipe.
    std::string dirUpr = tree.mkdir("d/dir.upr");
    std::string gone = tree.path("d/gone.upr");
    ASSERT_EQ(symlink("nowhere", gone.c_str()), 0);
    std::string fifo = tree.path("d/pipe.upr");
    // Opening a pipe to read normally blocks until there is a writer, and here there is none. A
    // library that opened it plainly would hang this test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::string d = tree.path("d");
    EXPECT_THAT(EntryNames(ListEntries(d.c_str(), nullptr, PSResFontOutline)), ElementsAre("P"));
    // A second request, for another type, must not repeat the three warnings.
    EXPECT_THAT(EntryNames(ListEntries(d.c_str(), nullptr, PSResFontAFM)), IsEmpty());
    EXPECT_THAT(warnings, UnorderedElementsAre(Warning{dirUpr, "Cannot read file: Is a directory"},
                                               Warning{gone, "Cannot open file: No such file or directory"},
                                               Warning{fifo, "Cannot read file: not a regular file"}));
}

TEST_F(PSResourceTest, DirectoryOfRelativeNamesDefaultsToTheFilesDirectory)
{
    tree.write("abs/PSres.upr", OutlineFile({"A"}));
    tree.write("rel/PSres.upr", OutlineFile({"R"}));
    tree.write("slash/PSres.upr", OutlineFile({"S"}));

    EXPECT_THAT(ListEntries(tree.path("abs").c_str(), nullptr, PSResFontOutline),
                ElementsAre(Pair("A", tree.path("abs/A.pfa"))));
    // A slash at the end of the search path's directory must not turn into a double slash in the
    // file names.
    EXPECT_THAT(ListEntries((tree.path("slash") + "/").c_str(), nullptr, PSResFontOutline),
                ElementsAre(Pair("S", tree.path("slash/S.pfa"))));

    // A relative directory of the path gives relative file names.
    char* cwd = getcwd(nullptr, 0);
    // The working directory belongs to the whole process, so it is changed just for the one call
    // and restored before anything is compared.
    ASSERT_EQ(chdir(tree.root().c_str()), 0);
    Entries relative = ListEntries("rel", nullptr, PSResFontOutline);
    ASSERT_EQ(chdir(cwd), 0);
    // Given a null buffer, getcwd allocates its result, which the caller has to free.
    free(cwd);
    EXPECT_THAT(relative, ElementsAre(Pair("R", "rel/R.pfa")));
}

TEST_F(PSResourceTest, TypesAndSectionsAcrossFiles)
{
    // FontAFM is listed in the header but has no section, which must read as an empty type and not
    // as an error. FontOutline occurs in both files, and A is defined in both.
    tree.write("t/PSres.upr",
               "PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n"
               "FontOutline\nA=a.pfa\n.\n"
               "FontFamily\nA=Regular,A\n.\n");
    tree.write("u/PSres.upr",
               "PS-Resources-1.0\nEncoding\nFontOutline\n.\n"
               "Encoding\nE=e.enc\n.\n"
               "FontOutline\nB=b.pfa\nA=a2.pfa\n.\n");
    std::string path = tree.path("t") + ":" + tree.path("u");

    char** types = nullptr;
    int n = ListPSResourceTypes(path.c_str(), nullptr, &types);
    // Types are merged in the order first met. FontOutline is listed in both files but counted
    // once, so three from the first file and Encoding make four.
    ASSERT_EQ(n, 4);
    EXPECT_THAT(std::vector<std::string>(types, types + n),
                ElementsAre("FontAFM", "FontOutline", "FontFamily", "Encoding"));
    PSResFree(types);

    EXPECT_THAT(EntryNames(ListEntries(path.c_str(), nullptr, PSResFontAFM)), IsEmpty()) << "listed, no section";
    // Entries, unlike types, are not merged: A comes back once from each file, in the order of the
    // path.
    EXPECT_THAT(EntryNames(ListEntries(path.c_str(), nullptr, PSResFontOutline)), ElementsAre("A", "B", "A"));
    EXPECT_THAT(ListEntries(path.c_str(), nullptr, PSResFontOutline, "A"),
                ElementsAre(Pair("A", tree.path("t/a.pfa")), Pair("A", tree.path("u/a2.pfa"))));
    EXPECT_THAT(ListEntries(path.c_str(), nullptr, PSResFontFamily), ElementsAre(Pair("A", "Regular,A")));
    EXPECT_THAT(ListEntries(path.c_str(), nullptr, PSResEncoding), ElementsAre(Pair("E", tree.path("u/e.enc"))));
    EXPECT_THAT(ListEntries(path.c_str(), nullptr, "NoSuchType"), IsEmpty());
    EXPECT_THAT(ListEntries(path.c_str(), nullptr, PSResFontOutline, "Z"), IsEmpty());
    EXPECT_THAT(warnings, IsEmpty());

    // Starts as a pointer that is not null, so that finding null afterwards proves the call stored
    // it.
    char** none = reinterpret_cast<char**>(&n);
    EXPECT_EQ(ListPSResourceTypes(tree.path("empty").c_str(), nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
}

// ---------------------------------------------------------------------------
// Lazy reading and what stays in memory

const char* const threeSections =
    "PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n"
    "FontAFM\nA=a.afm\nB=b.afm\n.\n"
    "FontOutline\nA=a.pfa\nB=b.pfa\nC=c.pfa\n.\n"
    "FontFamily\nA=Regular,A\n.\n";

// Each case reads one type, deletes the file and asks again, so an answer can only come from
// memory. Policy 1 keeps the type asked for and the saved types, while policy 2 keeps every type
// from the first read.
TEST_F(PSResourceTest, SamePathsReadEachFileOnce)
{
    struct PolicyCase {
        int policy;
        std::vector<const char*> saved;
        std::vector<const char*> answeredAfterRemoval;
        // Types whose sections were passed over in the first read and need the file again.
        std::vector<const char*> lost;
    };
    const PolicyCase cases[] = {
        {1, {}, {"FontOutline"}, {"FontAFM", "FontFamily"}},
        {1, {"FontFamily"}, {"FontOutline", "FontFamily"}, {"FontAFM"}},
        {2, {}, {"FontOutline", "FontAFM", "FontFamily"}, {}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE("policy " + std::to_string(c.policy) + " with " + std::to_string(c.saved.size()) +
                     " saved types");
        FreePSResourceStorage(1);
        warnings.clear();
        std::vector<const char*> saved = c.saved;
        // The library takes the saved types as a list ended by a null pointer. The copy is needed
        // because the case itself is const.
        saved.push_back(nullptr);
        SetPSResourcePolicy(c.policy, 0, saved.data());
        // Written again for each case, as the previous one deleted it.
        std::string file = tree.write("lazy/PSres.upr", threeSections);
        std::string dir = tree.path("lazy");

        Entries first = ListEntries(dir.c_str(), nullptr, PSResFontOutline);
        ASSERT_EQ(first.size(), 3u);
        ASSERT_EQ(unlink(file.c_str()), 0);

        EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline), first);
        for (const char* type : c.answeredAfterRemoval)
            EXPECT_THAT(ListEntries(dir.c_str(), nullptr, type), ::testing::Not(IsEmpty())) << type;
        EXPECT_THAT(warnings, IsEmpty());
        for (const char* type : c.lost) {
            // Asked twice on purpose. Two lost types make four failing requests, and the check
            // below still allows just one warning for the file.
            EXPECT_THAT(ListEntries(dir.c_str(), nullptr, type), IsEmpty()) << type;
            EXPECT_THAT(ListEntries(dir.c_str(), nullptr, type), IsEmpty()) << type;
        }
        if (!c.lost.empty()) {
            EXPECT_THAT(warnings, ElementsAre(Warning{file, "Cannot open file: No such file or directory"}));
        }
    }
}

// The database belongs to the pair of path strings, not to the directories they name. The file is
// rewritten between requests, so the entries returned tell which read they come from.
TEST_F(PSResourceTest, AnotherOverrideReadsAgain)
{
    std::string dir = tree.path("o");
    tree.write("o/PSres.upr", OutlineFile({"A"}));
    EXPECT_THAT(EntryNames(ListEntries(dir.c_str(), nullptr, PSResFontOutline)), ElementsAre("A"));

    tree.write("o/PSres.upr", OutlineFile({"A", "B"}));
    EXPECT_THAT(EntryNames(ListEntries(dir.c_str(), nullptr, PSResFontOutline)), ElementsAre("A"))
        << "kept from the first read";
    // The added colon leads to the same directory, but as a string it is another override, and
    // that alone causes a new read.
    EXPECT_THAT(EntryNames(ListEntries((dir + ":").c_str(), nullptr, PSResFontOutline)), ElementsAre("A", "B"));
    EXPECT_THAT(EntryNames(ListEntries((dir + ":").c_str(), "", PSResFontOutline)), ElementsAre("A", "B"));

    tree.write("o/PSres.upr", OutlineFile({"C"}));
    EXPECT_THAT(EntryNames(ListEntries((dir + ":").c_str(), "x", PSResFontOutline)), ElementsAre("C"))
        << "another default is another path too";
    // With the storage freed in full, even the same pair of paths is read anew.
    FreePSResourceStorage(1);
    tree.write("o/PSres.upr", OutlineFile({"D"}));
    EXPECT_THAT(EntryNames(ListEntries((dir + ":").c_str(), "x", PSResFontOutline)), ElementsAre("D"));
}

TEST_F(PSResourceTest, PointersStayValidWhenASectionIsReadAgain)
{
    // Under policy 0 only the entries asked for are kept, so later requests for the same type have
    // to go back to the file.
    SetPSResourcePolicy(0, 0, nullptr);
    // Enough entries that reading the whole section grows its block well
    // past what one entry needed.
    std::string text = threeSections;
    std::string more;
    for (int i = 0; i < 200; i++)
        more += "More" + std::to_string(i) + "=more" + std::to_string(i) + ".pfa\n";
    // The searched text is 8 characters long, so the 200 lines go in right after C and before the
    // end of the section. With A, B and C this makes 203 entries.
    text.insert(text.find("C=c.pfa\n") + 8, more);
    tree.write("p/PSres.upr", text);
    std::string dir = tree.path("p");

    char **names, **files;
    ASSERT_EQ(ListPSResourceFiles(dir.c_str(), nullptr, PSResFontOutline, "B", &names, &files), 1);
    const char* bName = names[0];
    const char* bFile = files[0];
    // The two arrays belong to the caller and are freed here. The strings they pointed to belong
    // to the library and must outlive the arrays.
    PSResFree(names);
    PSResFree(files);

    // Policy 0 kept only B; each of these reads the section again.
    EXPECT_THAT(ListEntries(dir.c_str(), nullptr, PSResFontOutline, "C"), ElementsAre(Pair("C", dir + "/c.pfa")));
    // Fetches the 202 entries that B alone left out. If the block that holds B's strings moved as
    // it grew, the two comparisons below would read freed memory.
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline).size(), 203u);
    EXPECT_STREQ(bName, "B");
    EXPECT_EQ(bFile, dir + "/b.pfa");
    EXPECT_THAT(ListEntries(dir.c_str(), nullptr, PSResFontFamily), ElementsAre(Pair("A", "Regular,A")));
    EXPECT_THAT(warnings, IsEmpty());

    // What was freed is read again, from the offsets kept.
    FreePSResourceStorage(0);
    EXPECT_THAT(EntryNames(ListEntries(dir.c_str(), nullptr, PSResFontAFM)), ElementsAre("A", "B"));
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline).size(), 203u);
}

TEST_F(PSResourceTest, FileChangedBetweenReadsIsWarnedAbout)
{
    SetPSResourcePolicy(0, 0, nullptr);
    std::string dir = tree.path("c");
    std::string file = tree.write("c/PSres.upr", threeSections);
    // FontFamily is the last section, so finding it leads past the other two and their positions
    // are remembered without their entries.
    ASSERT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontFamily).size(), 1u);  // every offset known now

    struct ChangeCase {
        const char* what;
        std::string text;
        const char* warning;
    };
    // In the first case the file ends before the place where FontOutline used to start. In the
    // second, the old start lay 26 bytes after the header's end, and those bytes are now in the
    // middle of the added line C=c.afm, so no section of that name is found there.
    const ChangeCase cases[] = {
        {"cut short", "PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n", "File changed during execution"},
        {"sections moved",
         std::string("PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n"
                     "FontAFM\nA=a.afm\nB=b.afm\nC=c.afm\nD=d.afm\n.\n"
                     "FontOutline\nA=a.pfa\n.\nFontFamily\nA=Regular,A\n.\n"),
         "Trouble parsing resource type FontOutline"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to be the call that keeps the offsets. With everything dropped, the changed
        // file would be read as a new one and no change would be noticed.
        FreePSResourceStorage(0);
        warnings.clear();
        tree.write("c/PSres.upr", c.text);
        EXPECT_THAT(ListEntries(dir.c_str(), nullptr, PSResFontOutline), IsEmpty());
        EXPECT_THAT(warnings, ElementsAre(Warning{file, c.warning}));
    }
}

// The check returns 1 when reading again could give something else, and 0 when the database is up
// to date. It compares both path strings as well as the time of the directory.
TEST_F(PSResourceTest, CheckTimeSeesOtherPathsAndNewerDirectories)
{
    std::string dir = tree.path("tm");
    tree.write("tm/PSres.upr", OutlineFile({"A"}));
    // An old time, so that a change made right after the read is newer even
    // on a coarse clock.
    struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    // Done after the file is written, because creating a file in a directory updates the
    // directory's time.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);

    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), nullptr), 1) << "nothing read yet";
    ListEntries(dir.c_str(), nullptr, PSResFontOutline);
    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), nullptr), 0);
    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), "/elsewhere"), 1);
    EXPECT_EQ(CheckPSResourceTime((dir + ":").c_str(), nullptr), 1);

    // Adding a file gives the directory the present time, which is newer than the one set above.
    tree.write("tm/new.upr", OutlineFile({"N"}));
    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), nullptr), 1);
    ListEntries(dir.c_str(), nullptr, PSResFontOutline);
    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), nullptr), 1) << "the same paths do not read again";
    // Listing alone keeps the old database, so the check goes on returning 1 until the storage is
    // freed and the files are read again.
    FreePSResourceStorage(1);
    ListEntries(dir.c_str(), nullptr, PSResFontOutline);
    EXPECT_EQ(CheckPSResourceTime(dir.c_str(), nullptr), 0);
}

struct Seen {
    std::vector<std::string> entries;
    // At 0 the enumeration is not stopped, because collect compares this with a count that is at
    // least 1 by then.
    std::size_t stopAfter = 0;
};

int collect(const char* type, const char* name, const char* file, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    seen->entries.push_back(std::string(type) + " " + name + " " + file);
    // A result other than 0 asks the library to stop. With stopAfter at 2, the first entry returns
    // 0 and the second returns 1.
    return seen->entries.size() == seen->stopAfter;
}

TEST_F(PSResourceTest, EnumerationReadsTheFilesAndStopsWhenAsked)
{
    tree.write("e1/PSres.upr", threeSections);
    tree.write("e2/PSres.upr", OutlineFile({"D", "C"}));
    std::string path = tree.path("e1") + ":" + tree.path("e2");
    std::string e1 = tree.path("e1"), e2 = tree.path("e2");

    // Stopped in the first file: the scan still learns the second one.
    Seen stopped;
    // A and B are delivered and C is not. The listing below still returns all five entries, so
    // stopping ends the calls without losing the rest of the path.
    stopped.stopAfter = 2;
    EnumeratePSResourceFiles(path.c_str(), nullptr, PSResFontOutline, nullptr, collect, &stopped);
    EXPECT_THAT(stopped.entries, ElementsAre("FontOutline A " + e1 + "/a.pfa", "FontOutline B " + e1 + "/b.pfa"));
    EXPECT_THAT(EntryNames(ListEntries(path.c_str(), nullptr, PSResFontOutline)), ElementsAre("A", "B", "C", "D", "C"));

    Seen all;
    // Given a name, the enumeration passes over other entries but still visits both files, and so
    // finds C twice.
    EnumeratePSResourceFiles(path.c_str(), nullptr, PSResFontOutline, "C", collect, &all);
    EXPECT_THAT(all.entries, ElementsAre("FontOutline C " + e1 + "/c.pfa", "FontOutline C " + e2 + "/C.pfa"));

    Seen family;
    EnumeratePSResourceFiles(path.c_str(), nullptr, PSResFontFamily, nullptr, collect, &family);
    EXPECT_THAT(family.entries, ElementsAre("FontFamily A Regular,A"));
    EXPECT_THAT(warnings, IsEmpty());
}

// An enumerator that turns to other paths frees the database under the
// enumeration; the enumeration must end without touching it.
struct Reentry {
    std::string otherPath;
    int calls = 0;
};

int switchPaths(const char*, const char*, const char*, void* data)
{
    auto* r = static_cast<Reentry*>(data);
    r->calls++;
    char **names, **files;
    // Asking for another path makes the library drop the database that the outer enumeration is
    // walking through.
    if (ListPSResourceFiles(r->otherPath.c_str(), nullptr, PSResFontOutline, nullptr, &names, &files) > 0) {
        PSResFree(names);
        PSResFree(files);
    }
    // Asks to go on, so an enumeration that ends early was ended by the library and not by this
    // function.
    return 0;
}

TEST_F(PSResourceTest, EnumeratorMayCallTheLibraryWithOtherPaths)
{
    tree.write("r1/PSres.upr", OutlineFile({"A", "B"}));
    tree.write("r2/PSres.upr", OutlineFile({"Z"}));
    Reentry r{tree.path("r2")};
    // The same directory twice, so an undisturbed enumeration would call four times, for A, B, A
    // and B. The count of 1 shows that it ended after the call that changed the paths.
    std::string path = tree.path("r1") + ":" + tree.path("r1");
    EnumeratePSResourceFiles(path.c_str(), nullptr, PSResFontOutline, nullptr, switchPaths, &r);
    EXPECT_EQ(r.calls, 1);
    EXPECT_THAT(EntryNames(ListEntries(r.otherPath.c_str(), nullptr, PSResFontOutline)), ElementsAre("Z"));
    // Now the inner request uses the path already loaded, so nothing is dropped. That path holds
    // just Z, which adds one call and makes 2.
    EnumeratePSResourceFiles(r.otherPath.c_str(), nullptr, PSResFontOutline, nullptr, switchPaths, &r);
    EXPECT_EQ(r.calls, 2);
}

// ---------------------------------------------------------------------------
// Memory goes through the hooks and comes back

std::map<void*, std::size_t> live;
// Records each block under its address until it is freed. A size of 0 is raised to 1, since malloc
// may answer 0 with null, which could not be told from other empty requests.
void* countingMalloc(std::size_t size)
{
    void* p = malloc(size ? size : 1);
    live[p] = size;
    return p;
}
void* countingRealloc(void* ptr, std::size_t size)
{
    // Goes through the hook, which is countingMalloc while this function is installed, so the new
    // block is recorded too.
    if (!ptr)
        return PSResMalloc(size);
    // Removed before the call because realloc may return the same address. Removing it after the
    // new entry was made would lose a block that is still in use.
    EXPECT_EQ(live.erase(ptr), 1u) << "realloc of a block the hooks did not give";
    void* p = realloc(ptr, size ? size : 1);
    live[p] = size;
    return p;
}
void countingFree(void* ptr)
{
    // Null is accepted as free itself accepts it. Any other address must be on record, which also
    // catches a block freed twice.
    if (ptr) {
        EXPECT_EQ(live.erase(ptr), 1u) << "free of a block the hooks did not give";
    }
    free(ptr);
}

TEST_F(PSResourceTest, AllMemoryGoesThroughTheHooks)
{
    // Has to come before the hooks are exchanged: a block from the previous allocator would reach
    // countingFree without being on record.
    FreePSResourceStorage(1);
    SetPSResourcePolicy(1, 0, nullptr);
    PSResMallocProc m = PSResMalloc;
    PSResReallocProc r = PSResRealloc;
    PSResFreeProc f = PSResFree;
    PSResMalloc = countingMalloc;
    PSResRealloc = countingRealloc;
    PSResFree = countingFree;
    live.clear();

    std::string many;
    for (int i = 0; i < 500; i++)
        many += "Font" + std::to_string(i) + "=" + std::string(40, 'f') + std::to_string(i) + ".pfa\n";
    tree.write("m/PSres.upr", threeSections);
    tree.write("m/more.upr", "PS-Resources-1.0\nFontOutline\n.\nFontOutline\n" + many + ".\n");
    tree.write("m/bad.upr", "PS-Resources-0.1\n");
    std::string dir = tree.path("m");

    // FontAFM is kept along with whatever is asked for, so the run also covers the storage of
    // saved types.
    const char* saved[] = {"FontAFM", nullptr};
    SetPSResourcePolicy(0, 0, saved);
    // Under policy 0 the first request keeps a single entry, so the next one reads the section
    // again and adds to what is already held.
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline, "Font499").size(), 1u);
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline, "Font7").size(), 1u);
    SetPSResourcePolicy(1, 0, saved);
    // The 500 generated entries and the three of the other file. The file with the bad header adds
    // none.
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontOutline).size(), 503u);
    char** types;
    EXPECT_EQ(ListPSResourceTypes(dir.c_str(), nullptr, &types), 3);
    PSResFree(types);
    Seen seen;
    EnumeratePSResourceFiles(dir.c_str(), nullptr, PSResFontAFM, nullptr, collect, &seen);
    FreePSResourceStorage(0);
    // The new default path discards the database and reads the directory again, which is why the
    // bad file is warned about twice below.
    EXPECT_EQ(ListEntries(dir.c_str(), "other", PSResFontFamily).size(), 1u);  // read again
    FreePSResourceStorage(1);
    SetPSResourcePolicy(1, 0, nullptr);

    // Counted after everything is freed and while the counting hooks are still in place. Any block
    // on record at this point is a leak.
    std::size_t left = live.size();
    PSResMalloc = m;
    PSResRealloc = r;
    PSResFree = f;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(seen.entries.size(), 2u);
    EXPECT_THAT(warnings, ElementsAre(Warning{dir + "/bad.upr", "Malformed header"},
                                      Warning{dir + "/bad.upr", "Malformed header"}));
}

// ---------------------------------------------------------------------------
// A realistic database: the URW base 35 fonts

std::string afmField(const std::string& afm, const std::string& key)
{
    // Returns the rest of the first line that starts with the key and a space. The space keeps a
    // longer key with the same beginning from matching. A file that cannot be opened gives an
    // empty string, as does a missing key.
    std::ifstream in(afm);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

bool exists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a regular file counts as existing, while a directory or a
    // dangling link does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST_F(PSResourceTest, DatabaseOfTheURWFontsNamesFilesThatExist)
{
    std::map<std::string, std::string> fontToBase;  // FontName -> file base name
    std::map<std::string, std::vector<std::string>> families;
    for (const std::string& base : UrwFontNames()) {
        std::string afm = UrwAfmPath(base);
        std::string fontName = afmField(afm, "FontName");
        ASSERT_FALSE(fontName.empty()) << afm;
        fontToBase[fontName] = base;
        families[afmField(afm, "FamilyName")].push_back(fontName);
    }
    // Also shows that no two of the files share a FontName, since the map would have merged them
    // and come out smaller.
    ASSERT_EQ(fontToBase.size(), 35u);

    // The layout a resource tool writes, with the stamp our programs add
    // after its first line: every type listed, file names relative to a
    // directory line, families as face,font lists.
    std::string text =
        "PS-Resources-1.0\n"
        "%% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
        "%% was launched from Vorel Kernwright.  It describes PostScript resources\n"
        "%% (usually fonts) found in /usr/share/fonts.\n"
        "FontAFM\nFontOutline\nFontFamily\nFontBDF\n.\n//usr/share/fonts\n";
    text += "FontAFM\n";
    // The names are relative to the directory line above, so they come back under
    // /usr/share/fonts, where the fonts are expected to be installed.
    for (const auto& [font, base] : fontToBase)
        text += font + "=type1/urw-base35/" + base + ".afm\n";
    text += ".\nFontOutline\n";
    for (const auto& [font, base] : fontToBase)
        text += font + "=X11/Type1/" + base + ".pfb\n";
    text += ".\nFontFamily\n";
    for (const auto& [family, fonts] : families) {
        std::string escaped;
        // Blanks in a family name are written with a backslash, as the escaped blanks in the
        // lexical cases are.
        for (char c : family)
            escaped += c == ' ' ? std::string("\\ ") : std::string(1, c);
        text += escaped + "=";
        // Each font gives its face and its full name: NimbusRoman-Regular becomes
        // Regular,NimbusRoman-Regular. For a name without a hyphen find returns npos, adding 1
        // wraps it to 0, and the whole name serves as the face.
        for (std::size_t i = 0; i < fonts.size(); i++)
            text += (i ? "," : "") + fonts[i].substr(fonts[i].find('-') + 1) + "," + fonts[i];
        text += "\n";
    }
    text += ".\n";
    tree.write("urw/PSres.upr", text);
    std::string dir = tree.path("urw");

    for (const char* type : {PSResFontOutline, PSResFontAFM}) {
        SCOPED_TRACE(type);
        Entries entries = ListEntries(dir.c_str(), nullptr, type);
        ASSERT_EQ(entries.size(), 35u);
        for (const auto& [font, file] : entries) {
            EXPECT_TRUE(exists(file)) << font << " -> " << file;
            // Cuts the value between its last slash and its last dot, so a path ending in
            // /NimbusRoman-Regular.pfb gives NimbusRoman-Regular. This catches entries paired with
            // the wrong file, which the check for existence would let through.
            EXPECT_EQ(file.substr(file.rfind('/') + 1, file.rfind('.') - file.rfind('/') - 1), fontToBase[font]);
        }
    }
    Entries times = ListEntries(dir.c_str(), nullptr, PSResFontOutline, "NimbusRoman-Regular");
    EXPECT_THAT(times, ElementsAre(Pair("NimbusRoman-Regular", UrwPfbPath("NimbusRoman-Regular"))));
    EXPECT_EQ(ListEntries(dir.c_str(), nullptr, PSResFontFamily).size(), families.size());
    // The header lists this type without a section for it, which has to give an empty answer and
    // no warning.
    EXPECT_THAT(ListEntries(dir.c_str(), nullptr, PSResFontBDF), IsEmpty());
    EXPECT_THAT(warnings, IsEmpty());
}

}  // namespace

// The test has its own main because the variable must be gone before any test runs. If it were
// set, it could take the place of the null paths that many cases pass.
int main(int argc, char** argv)
{
    // This process must see the search path's own default.
    unsetenv("PSRESOURCEPATH");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
