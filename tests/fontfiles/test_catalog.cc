// The catalog reader against descriptions made by the sample disc's maker
// (both layouts) and against damaged descriptions.
#include "CatalogReader.h"
#include "CatalogWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace {

// Gives descriptions to the catalog reader and checks the tree that comes back: nodes are found by
// product code, members by their number in a list, and records are copied out by node id. No
// handle is passed around, so all calls work on the one catalog that is open, and both fixtures
// close it after each test. SampleCatalog has the disc maker build both layouts once and opens the
// pfb one before each test. CatalogDescriptions starts with nothing open; most of its tests alter
// a small valid text and open the result. Node ids are looked up again after each opening.
const char* const kFontDir = "/usr/share/fonts/X11/Type1";

// The tests count on some features of this text. Code 599 is listed in set 500 but has no font
// line, so it is a member without a node. Fonts 501 and 601 are each listed twice, by their family
// and by package 700. That leaves seven nodes: 0, 500, 501, 502, 600, 601 and 700.
const char* const kManifest = R"(# a small library
setofsets 0 [Test Library]
members 0 500 600 700
set 500 Roman Faces
font 501 nr_rg___ NimbusRoman-Regular Nimbus Roman Regular
font 502 nr_it___ NimbusRoman-Italic Nimbus Roman Italic
discontinued 599
members 500 501 502 599
set 600 Sans Faces
font 601 ns_rg___ NimbusSans-Regular Nimbus Sans Regular
members 600 601
package 700 Two Regulars
members 700 501 601
onlyset 502 500
)";

// A failed open passes -1 on to CatalogOpen, which is expected to answer CD_NULL. The descriptor
// is closed before any node is asked for, so the tests rely on the reader having taken in the
// whole description by then.
uint16_t openDescription(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    uint16_t result = CatalogOpen(fd, 0);
    if (fd >= 0)
        close(fd);
    return result;
}

// Writes to the same file name each time, so a test can try many texts in one directory.
uint16_t openText(const TempDir& dir, const std::string& text)
{
    WriteWholeFile(dir / "cdrom.des", text);
    return openDescription(dir / "cdrom.des");
}

// The record is zeroed first because a failed lookup only records a test failure and goes on; the
// caller then compares zeros, not leftover memory.
CDInfo info(uint16_t node)
{
    CDInfo record;
    memset(&record, 0, sizeof record);
    EXPECT_EQ(CatalogNodeInfo(node, &record), 0) << "node " << node;
    return record;
}

// Member numbers run from 1 to the count in the set's record. A member without a node keeps its
// place and shows as 99999999: set 500 gives 501, 502, 99999999.
std::vector<uint32_t> memberCodes(uint16_t node)
{
    std::vector<uint32_t> codes;
    CDInfo set = info(node);
    for (int i = 1; i <= set.members; ++i) {
        CDInfo member;
        uint16_t id = CatalogMember(node, i);
        codes.push_back(id != CD_NULL && CatalogNodeInfo(id, &member) == 0 ? member.code : 99999999);
    }
    return codes;
}

// The two discs are built once and shared by all tests of the suite, while the catalog is opened
// afresh for each test, so marks set by one test do not reach the next.
class SampleCatalog : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the directory lasts from the first test to the last and is
        // deleted at a known time, in TearDownTestSuite.
        dir_ = new TempDir;
        WriteWholeFile(*dir_ / "manifest", kManifest);
        for (const char* layout : {"pfb", "mac"})
            ASSERT_EQ(RunProgram({MkdiscPath(), "--layout", layout, *dir_ / "manifest",
                                  *dir_ / layout}),
                      0);
    }
    static void TearDownTestSuite() { delete dir_; }

    void SetUp() override { ASSERT_NE(openDescription(pfbDescription()), CD_NULL); }
    void TearDown() override { CatalogClose(); }

    static std::string pfbDescription() { return *dir_ / "pfb/cdr0m.des"; }
    static std::string macDescription() { return *dir_ / "mac/.cdrom.des"; }
    static TempDir* dir_;
};

TempDir* SampleCatalog::dir_;

TEST_F(SampleCatalog, BothLayoutsGiveTheManifestTree)
{
    // The mac description ends its lines with CR alone. This is checked first, so that the loop
    // below is known to cover both kinds of line end.
    std::string mac = ReadWholeFile(macDescription());
    EXPECT_EQ(mac.find('\n'), std::string::npos);
    EXPECT_NE(mac.find('\r'), std::string::npos);

    for (const std::string& description : {pfbDescription(), macDescription()}) {
        SCOPED_TRACE(description);
        // The catalog from SetUp is still open here: opening another one takes its place without a
        // close in between.
        ASSERT_NE(openDescription(description), CD_NULL);
        uint16_t root = CatalogNode(0);
        ASSERT_NE(root, CD_NULL);
        CDInfo r = info(root);
        EXPECT_EQ(r.WhatAmI, CD_SET_OF_SETS);
        EXPECT_STREQ(r.name, "[Test Library]");
        EXPECT_EQ(r.parent, CD_NULL);
        EXPECT_EQ(memberCodes(root), (std::vector<uint32_t>{500, 600, 700}));

        uint16_t roman = CatalogNode(500);
        EXPECT_EQ(info(roman).WhatAmI, CD_SET_OF_ITEMS);
        EXPECT_EQ(info(roman).parent, root);
        // The discontinued 599 still counts as the third member, although looking it up by code
        // further down gives CD_NULL.
        EXPECT_EQ(memberCodes(roman), (std::vector<uint32_t>{501, 502, 99999999}));
        EXPECT_EQ(info(CatalogNode(700)).WhatAmI, CD_PACKAGE);
        EXPECT_EQ(memberCodes(CatalogNode(700)), (std::vector<uint32_t>{501, 601}));

        // The manifest says nr_it___, but the record holds the disc's own spelling in capitals,
        // with the extension and the directory added.
        CDInfo font = info(CatalogNode(502));
        EXPECT_EQ(font.WhatAmI, CD_ITEM);
        EXPECT_EQ(font.type, CD_TYPE_FONT);
        EXPECT_EQ(font.members, 0);
        EXPECT_STREQ(font.name, "Nimbus Roman Italic");
        EXPECT_STREQ(font.dir, "/DATA/FONTS");
        EXPECT_STREQ(font.file, "NR_IT___.PF_");
        // A node listed by the package and its family belongs to the first list.
        EXPECT_EQ(info(CatalogNode(501)).parent, roman);
        EXPECT_EQ(CatalogNode(599), CD_NULL);
    }
}

TEST_F(SampleCatalog, MembersAreNumberedFromOneAndAMissingCodeIsKept)
{
    uint16_t roman = CatalogNode(500);
    EXPECT_EQ(info(roman).members, 3);
    // Numbers on both sides of the range 1 to 3 give CD_NULL. An item has no members, so for font
    // 501 even number 1 is outside.
    EXPECT_EQ(CatalogMember(roman, 0), CD_NULL);
    EXPECT_EQ(CatalogMember(roman, 4), CD_NULL);
    EXPECT_EQ(CatalogMember(roman, -1), CD_NULL);
    EXPECT_EQ(CatalogMember(CatalogNode(501), 1), CD_NULL);

    // The discontinued product: an id that is not CD_NULL and names no node.
    uint16_t gone = CatalogMember(roman, 3);
    EXPECT_LT(gone, CD_NULL);
    CDInfo record;
    EXPECT_EQ(CatalogNodeInfo(gone, &record), -1);
    EXPECT_EQ(CatalogMark(gone, MARK_SELECTED), -1);
}

TEST_F(SampleCatalog, MarksArePerNodeAndClearingSomeBitsKeepsTheOthers)
{
    // Marking the set leaves its member 501 unmarked: a mark does not spread down the tree.
    uint16_t roman = CatalogNode(500), regular = CatalogNode(501);
    EXPECT_EQ(CatalogMark(roman, MARK_SUBSET), 0);
    EXPECT_EQ(info(roman).mark, uint32_t(MARK_SUBSET));
    EXPECT_EQ(info(regular).mark, 0u);

    CatalogMark(regular, MARK_SELECTED);
    // CatalogMark adds bits to those already set, so MARK_SELECTED from the call before is still
    // there. CatalogClearMark takes away just the bits it is given.
    CatalogMark(regular, MARK_REQUESTED | MARK_SUBSET);
    EXPECT_EQ(info(regular).mark, uint32_t(MARK_SELECTED | MARK_REQUESTED | MARK_SUBSET));
    CatalogClearMark(regular, MARK_REQUESTED | MARK_SUBSET);
    EXPECT_EQ(info(regular).mark, uint32_t(MARK_SELECTED));

    // Reopening starts every mark at 0 again.
    ASSERT_NE(openDescription(pfbDescription()), CD_NULL);
    EXPECT_EQ(info(CatalogNode(501)).mark, 0u);
}

TEST_F(SampleCatalog, AWalkReturnsEveryNodeOnce)
{
    // A multiset keeps duplicates, so 501 or 601 coming back once for each list that holds it
    // would be noticed. It also sorts, so the order of the walk is not tested.
    std::multiset<uint32_t> codes;
    // Sets the walk back to its beginning. CatalogNextNode keeps the position itself and goes on
    // giving CD_NULL once the end is reached.
    CatalogStartPass();
    for (uint16_t id = CatalogNextNode(); id < CD_NULL; id = CatalogNextNode())
        codes.insert(info(id).code);
    EXPECT_EQ(codes, (std::multiset<uint32_t>{0, 500, 501, 502, 600, 601, 700}));
    EXPECT_EQ(CatalogNextNode(), CD_NULL);
}

TEST_F(SampleCatalog, ItemDataIsTheLeadInAndThePfb)
{
    // The file on disk has a lower case name while the catalog gives capitals, so the test opens
    // it by its real path and hands over the descriptor. It stays the caller's to close.
    uint16_t node = CatalogNode(601);
    std::string path = *dir_ / "pfb/data/fonts/ns_rg___.pf_";
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(CatalogOpenFile(node, fd), 0);

    // The first 11 bytes come before the font data and begin with "VOREL". They are read
    // separately so that the rest can be compared byte for byte with the system's font file.
    char leadIn[11];
    ASSERT_EQ(CatalogRead(leadIn, 11), 11);
    EXPECT_EQ(std::string(leadIn, 5), "VOREL");
    std::string data;
    char block[1024];
    int n;
    while ((n = CatalogRead(block, sizeof block)) > 0)
        data.append(block, static_cast<size_t>(n));
    close(fd);
    // The loop ends on an error as well as at the end of the file; only 0 means that all data was
    // read.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(data, ReadWholeFile(std::string(kFontDir) + "/NimbusSans-Regular.pfb"));
}

TEST_F(SampleCatalog, OpenFileReportsNoCatalogAndBadDescriptors)
{
    int readable = open(pfbDescription().c_str(), O_RDONLY);
    int writeOnly = open((*dir_ / "scratch").c_str(), O_WRONLY | O_CREAT, 0644);
    // Opened last and closed at once, to get a descriptor number that is no longer valid. The test
    // opens nothing afterwards, as that could put the number back in use.
    int closed = open(pfbDescription().c_str(), O_RDONLY);
    close(closed);

    EXPECT_EQ(CatalogOpenFile(CatalogNode(501), -1), CD_ERR_BAD_DESCRIPTOR);
    EXPECT_EQ(CatalogLastError(), CD_ERR_BAD_DESCRIPTOR);
    EXPECT_EQ(CatalogOpenFile(CatalogNode(501), closed), CD_ERR_BAD_DESCRIPTOR);
    EXPECT_EQ(CatalogOpenFile(CatalogNode(501), writeOnly), CD_ERR_BAD_DESCRIPTOR);
    char byte;
    // After the refused attempts no item is open, so a read must report an error, not an end of
    // data.
    EXPECT_LT(CatalogRead(&byte, 1), 0);

    CatalogClose();
    // The descriptor is good this time, so the failure can come only from there being no open
    // catalog.
    EXPECT_NE(CatalogOpenFile(0, readable), 0);
    EXPECT_EQ(CatalogLastError(), CD_ERR_NOT_INITIALIZED);
    EXPECT_EQ(CatalogNode(0), CD_NULL);
    close(readable);
    close(writeOnly);
}

TEST_F(SampleCatalog, TheCopiedDescriptionOpensTheSame)
{
    std::string copy = *dir_ / "cdrom.des";
    // The mac description is used because its bare CR line ends would show any conversion made
    // while copying.
    int from = open(macDescription().c_str(), O_RDONLY);
    int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(CatalogCopyDescription(from, to), 0);
    close(from);
    close(to);
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(macDescription()));
    ASSERT_NE(openDescription(copy), CD_NULL);
    EXPECT_EQ(memberCodes(CatalogNode(0)), (std::vector<uint32_t>{500, 600, 700}));
}

// A valid description, and the damage done to it.
const std::string kBase =
    "vorel-catalog 1\nnodes 3\n"
    "node 0\nkind 3\ntype 0\naccessible 1\nname [Root]\ndir\nfile\nmembers 1\nmember 100\n"
    "node 100\nkind 1\ntype 0\naccessible 1\nname Set\ndir\nfile\nmembers 2\nmember 101\nmember 199\n"
    "node 101\nkind 2\ntype 50\naccessible 1\nname Font\ndir /DATA/FONTS\nfile F.PF_\nmembers 0\n"
    "end\n";

// One change to kBase. The field what names the case in the messages of a failed check.
struct Edit {
    const char* what;
    std::string from;  // empty: replace the whole text
    std::string to;
};

// Replaces the first occurrence only, so from must be long enough to hit the right record. A text
// that is not found counts as a failure; otherwise a refusal test would run on undamaged text.
// Equal from and to give kBase as it is.
std::string edited(const Edit& edit)
{
    if (edit.from.empty())
        return edit.to;
    std::string text = kBase;
    size_t at = text.find(edit.from);
    if (at == std::string::npos)
        ADD_FAILURE() << edit.what << ": \"" << edit.from << "\" is not in the base text";
    else
        text.replace(at, edit.from.size(), edit.to);
    return text;
}

class CatalogDescriptions : public testing::Test {
protected:
    void TearDown() override { CatalogClose(); }
    TempDir dir_;
};

TEST_F(CatalogDescriptions, ValidVariantsOpen)
{
    auto replaceAll = [](std::string s, const std::string& a, const std::string& b) {
        // The search goes on behind the inserted text. Replacing "\n" with "\r\n" would otherwise
        // find the same line end again and never finish.
        for (size_t at = 0; (at = s.find(a, at)) != std::string::npos; at += b.size())
            s.replace(at, a.size(), b);
        return s;
    };
    // Each variant must still give set 100 with member 101 and the missing 199. The literal after
    // "Espa" is split because the following "a" would be read as another digit of the hex escape.
    const Edit valid[] = {
        {"as written", "end\n", "end\n"},
        {"CR line ends", "", replaceAll(kBase, "\n", "\r")},
        {"CR LF line ends", "", replaceAll(kBase, "\n", "\r\n")},
        {"no line end after end", "end\n", "end"},
        {"comments and blank lines", "node 100\n", "\n# the set\n\nnode 100\n"},
        {"a node in two lists", "members 1\nmember 100\n", "members 2\nmember 100\nmember 101\n"},
        {"a name with blanks and Latin-1", "name Set", "name Espa\xF1" "a  Set\t1"},
    };
    for (const Edit& edit : valid) {
        SCOPED_TRACE(edit.what);
        ASSERT_NE(openText(dir_, edited(edit)), CD_NULL);
        EXPECT_EQ(memberCodes(CatalogNode(100)), (std::vector<uint32_t>{101, 99999999}));
        EXPECT_STREQ(info(CatalogNode(101)).file, "F.PF_");
    }
}

TEST_F(CatalogDescriptions, DamagedDescriptionsAreRefusedWhole)
{
    // Each row departs from kBase in one place. The number rows sit just past a limit: 65536 is
    // one more than 16 bits hold, and 4294967296 one more than 32 bits hold. The NUL row gives its
    // length, 10, because a string built from the bare literal would end at the NUL.
    const Edit damaged[] = {
        {"empty file", "", ""},
        {"other format", "vorel-catalog 1", "vorel-catalog 2"},
        {"no header", "vorel-catalog 1\n", ""},
        {"truncated in a record", "/DATA/FONTS\nfile F.PF_\nmembers 0\nend\n", "/DATA/FO"},
        {"no end line", "end\n", ""},
        {"text after the end", "end\n", "end\nnode 5\n"},
        {"more nodes announced", "nodes 3", "nodes 4"},
        {"fewer nodes announced", "nodes 3", "nodes 2"},
        {"no nodes", "nodes 3", "nodes 0"},
        {"more nodes than ids", "nodes 3", "nodes 65536"},
        {"member count too high", "members 2", "members 3"},
        {"member count too low", "members 2", "members 1"},
        {"negative member count", "members 2", "members -2"},
        {"code not a number", "node 101", "node 10x"},
        {"code past 32 bits", "member 199", "member 4294967296"},
        {"blank inside a number", "node 101", "node  101"},
        {"kind 0", "kind 2", "kind 0"},
        {"kind 5", "kind 2", "kind 5"},
        {"type past 16 bits", "type 50", "type 65536"},
        {"fields out of order", "kind 1\ntype 0", "type 0\nkind 1"},
        {"unknown keyword", "accessible 1\nname Set", "access 1\nname Set"},
        {"an item with members", "members 0\nend", "members 1\nmember 0\nend"},
        {"two nodes with one code", "node 101", "node 100"},
        {"a set that lists itself", "member 101", "member 100"},
        {"a cycle through two sets", "member 199", "member 0"},
        {"directory climbing out", "dir /DATA/FONTS", "dir /DATA/../../etc"},
        {"directory not below the root", "dir /DATA/FONTS", "dir DATA/FONTS"},
        {"hidden directory", "dir /DATA/FONTS", "dir /DATA/.x"},
        {"file naming the parent", "file F.PF_", "file .."},
        {"file with a slash", "file F.PF_", "file x/F.PF_"},
        {"hidden file", "file F.PF_", "file .F.PF_"},
        {"control byte in a name", "name Font", "name Fo\x01nt"},
        {"NUL in a name", "name Font", std::string("name Fo\0nt", 10)},
    };
    for (const Edit& edit : damaged) {
        SCOPED_TRACE(edit.what);
        EXPECT_EQ(openText(dir_, edited(edit)), CD_NULL);
        EXPECT_EQ(CatalogNode(0), CD_NULL) << "a refused catalog must leave none open";
    }
}

// What the user is told about a refused description: what is wrong, and
// on which line where a line is at fault.
TEST_F(CatalogDescriptions, ARefusalSaysWhatIsWrong)
{
    const struct {
        Edit edit;
        const char* reason;
    } cases[] = {
        {{"empty file", "", ""}, "it is not a catalog description"},
        {{"truncated in a record", "/DATA/FONTS\nfile F.PF_\nmembers 0\nend\n", "/DATA/FO"},
         "it ends before its \"end\" line: the file is cut short"},
        {{"text after the end", "end\n", "end\nnode 5\n"}, ": nothing may follow the \"end\" line"},
        {{"kind 5", "kind 2", "kind 5"}, ": expected \"kind\" and a number up to 4"},
        {{"two nodes with one code", "node 101", "node 100"},
         "the product code 100 has two records"},
        {{"a set that lists itself", "member 101", "member 100"}, "a set contains itself"},
        {{"directory climbing out", "dir /DATA/FONTS", "dir /DATA/../../etc"},
         ": the directory leads out of the disc"},
        {{"control byte in a name", "name Font", "name Fo\x01nt"}, " holds a control character"},
        {{"an item with members", "members 0\nend", "members 1\nmember 0\nend"}, " has members"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit.what);
        EXPECT_EQ(openText(dir_, edited(c.edit)), CD_NULL);
        // A reason is looked for anywhere in the message. Those that start with a colon or a blank
        // are the tail of a longer one, whose beginning is not tested.
        EXPECT_NE(std::string(CatalogOpenFailure()).find(c.reason), std::string::npos)
            << CatalogOpenFailure();
    }
    // Equal from and to leave the text valid. Opening it must also clear the message of the
    // refusal before it.
    EXPECT_NE(openText(dir_, edited({"unchanged", "node 101", "node 101"})), CD_NULL);
    EXPECT_STREQ(CatalogOpenFailure(), "");
}

TEST_F(CatalogDescriptions, MissingCodesGetIdsUpToTheLastOne)
{
    // One set, the rest items: with two missing codes the ids run to 0xFFFE.
    auto catalogOf = [](size_t nodes) {
        // Node i has code i. The two large codes in the set's list fit into 32 bits but belong to
        // no node. The items beyond the first are in no list at all, which the reader accepts.
        std::vector<DiscNode> list(nodes);
        list[0].kind = CD_SET_OF_ITEMS;
        list[0].name = "Set";
        list[0].members = {1, 4000000000u, 4000000001u};
        for (size_t i = 1; i < nodes; ++i) {
            list[i].code = static_cast<uint32_t>(i);
            list[i].kind = CD_ITEM;
            list[i].name = "Item";
        }
        return CatalogDescriptionText(list, "\n");
    };
    // 65533 nodes take ids 0 to 65532, and the two missing codes take 65533 and 65534, which is
    // 0xFFFE. One node more would need an id beyond that, so the whole description is refused.
    ASSERT_NE(openText(dir_, catalogOf(65533)), CD_NULL);
    EXPECT_EQ(CatalogMember(CatalogNode(0), 3), 0xFFFE);
    EXPECT_EQ(CatalogNode(65532), 65532);
    EXPECT_EQ(openText(dir_, catalogOf(65534)), CD_NULL);
}

TEST_F(CatalogDescriptions, AnUnreadableDescriptorFails)
{
    EXPECT_EQ(CatalogOpen(-1, 0), CD_NULL);
    // This descriptor is open, unlike -1, but for writing only, so the failure comes when the
    // reader tries to read.
    int fd = open((dir_ / "w").c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(CatalogOpen(fd, 0), CD_NULL);
    close(fd);
}

} // namespace
