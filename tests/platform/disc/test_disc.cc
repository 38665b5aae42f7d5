// The sample disc that the build makes, read as the catalog program and the
// installation read it, and mkdisc's handling of bad manifests.
#include "CatalogReader.h"
#include "FileUtils.h"
#include "FontNames.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

std::string lower(std::string s)
{
    // Changes the characters in place, which is why s is taken by value: the caller's string stays
    // as it was.
    string2lower(s.data());
    return s;
}

std::string buildDir()
{
    const char* dir = getenv("QEN_BINARY_DIR");
    return dir ? dir : ".";
}

// One form of the disc: its directory, the names of its two text files, and the line end these
// must use. otherLineEnd is the one that must not occur in them at all.
struct Layout {
    const char* disc;
    const char* description;
    const char* onlySets;
    char lineEnd;
    char otherLineEnd;
};

const Layout kLayouts[] = {
    {"disc", "cdr0m.des", "onlysets.txt", '\n', '\r'},
    {"disc-mac", ".cdrom.des", ".onlysets", '\r', '\n'},
};

// What collect() gathers. With the product code as key, a node that several sets list is held
// once, while missingMembers counts every reference that led to no node.
struct Tree {
    std::map<uint32_t, CDInfo> nodes;  // reached from the root, by code
    int missingMembers = 0;
};

void collect(uint16_t node, Tree* tree)
{
    CDInfo record;
    // A set may list a member that has no node in the description. That is counted and is no
    // failure here; the test expects at least one.
    if (CatalogNodeInfo(node, &record) != 0) {
        ++tree->missingMembers;
        return;
    }
    // A code met before ends the descent, so shared members are walked once and a loop among sets
    // could not recurse for ever.
    if (!tree->nodes.emplace(record.code, record).second)
        return;
    // Members are numbered from 1, up to and including record.members.
    for (int i = 1; i <= record.members; ++i)
        collect(CatalogMember(node, i), tree);
}

TEST(SampleDisc, OpensInBothLayoutsWithEveryItemFileAndAfm)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.disc);
        std::string root = buildDir() + "/" + layout.disc;
        std::string description = ReadWholeFile(root + "/" + layout.description);
        std::string onlySets = ReadWholeFile(root + "/" + layout.onlySets);
        for (const std::string& text : {description, onlySets}) {
            EXPECT_NE(text.find(layout.lineEnd), std::string::npos);
            EXPECT_EQ(text.find(layout.otherLineEnd), std::string::npos);
        }

        int fd = open((root + "/" + layout.description).c_str(), O_RDONLY);
        ASSERT_NE(CatalogOpen(fd, 0), CD_NULL);
        close(fd);
        Tree tree;
        collect(CatalogNode(0), &tree);

        std::set<std::string> shortNames, fontNames;
        int sets = 0, setsOfSets = 0, packages = 0, archives = 0;
        for (auto& [code, node] : tree.nodes) {
            sets += node.WhatAmI == CD_SET_OF_ITEMS;
            // The root has code 0 and is left out, so the count needs a set of sets below it.
            setsOfSets += node.WhatAmI == CD_SET_OF_SETS && code != 0;
            packages += node.WhatAmI == CD_PACKAGE;
            if (node.WhatAmI != CD_ITEM)
                continue;
            // Items of these types only have to exist with more than two bytes of data; the font
            // and metrics checks below do not apply to them.
            if (node.type == 51 || node.type == 54 || node.type == 55) {
                std::string data = root + lower(std::string(node.dir) + "/" + node.file);
                EXPECT_GT(ReadWholeFile(data).size(), 2u) << data;
                ++archives;
                continue;
            }
            ASSERT_EQ(node.type, CD_TYPE_FONT);
            // Where the installation looks: root, dir and file lower-cased.
            std::string data = root + lower(std::string(node.dir) + "/" + node.file);
            // The metrics lie beside the font under the same name with the last three characters
            // exchanged, so a file x.abc needs an x.afm.
            std::string afm = root + "/" + lower(node.dir) + "/" + lower(node.file);
            afm.replace(afm.size() - 3, 3, "afm");
            std::string bytes = ReadWholeFile(data);
            // The checks below read up to offset 12, and substr would throw if the data ended
            // before offset 11.
            ASSERT_GT(bytes.size(), 13u) << data;
            EXPECT_EQ(bytes.compare(0, 5, "VOREL"), 0) << data;
            // The font proper starts at offset 11, after a lead-in that begins with VOREL. 0x80
            // 0x01 is the mark that opens an ASCII segment in a PFB file.
            EXPECT_EQ(bytes.substr(11, 2), "\x80\x01") << data;
            std::string metrics = ReadWholeFile(afm);
            EXPECT_EQ(metrics.compare(0, 16, "StartFontMetrics"), 0) << afm;
            std::istringstream lines(metrics);
            for (std::string line; std::getline(lines, line);)
                if (line.compare(0, 9, "FontName ") == 0)
                    fontNames.insert(line.substr(9));
            // Both sets drop repeats, so 35 of each means that five characters of the file name
            // are enough to tell the fonts apart.
            shortNames.insert(lower(node.file).substr(0, 5));
            if (layout.lineEnd == '\r') {
                // This layout has a second copy whose directory and file names start with a dot.
                // node.dir brings its own leading separator, which + 1 skips so that the dot can
                // come after the slash.
                std::string mac = root + "/." + lower(node.dir + 1) + "/." + lower(node.file);
                EXPECT_EQ(ReadWholeFile(mac), bytes) << mac;
            }
        }
        EXPECT_EQ(fontNames.size(), 35u);
        EXPECT_EQ(shortNames.size(), 35u);
        EXPECT_EQ(sets, 11);
        EXPECT_EQ(archives, 3);
        EXPECT_GE(setsOfSets, 1);
        EXPECT_GE(packages, 1);
        EXPECT_GE(tree.missingMembers, 1);

        // Every node of the description hangs below the root.
        size_t walked = 0;
        CatalogStartPass();
        // The pass visits nodes without regard to membership and ends at CD_NULL. A node that no
        // set lists would make this count larger than the tree.
        while (CatalogNextNode() < CD_NULL)
            ++walked;
        EXPECT_EQ(walked, tree.nodes.size());

        // Only-sets lines: an item of the catalog, sold in a set that lists it
        // (set 0: not sold alone).
        int entries = 0;
        std::istringstream lines(onlySets);
        for (std::string line; std::getline(lines, line, layout.lineEnd); ++entries) {
            // Five digits, a colon and five more characters: "00012:00003" is item 12 in set 3.
            // stoul reads base 10, so leading zeros do not make the numbers octal.
            ASSERT_EQ(line.size(), 11u);
            ASSERT_EQ(line[5], ':');
            uint32_t item = std::stoul(line.substr(0, 5)), set = std::stoul(line.substr(6));
            ASSERT_TRUE(tree.nodes.count(item)) << line;
            if (set != 0) {
                // CatalogMember() gives nodes, not product codes, so the set and the item are both
                // turned into nodes before they are compared.
                uint16_t setNode = CatalogNode(set);
                bool listed = false;
                for (int i = 1; i <= tree.nodes[set].members; ++i)
                    listed |= CatalogMember(setNode, i) == CatalogNode(item);
                EXPECT_TRUE(listed) << line;
            }
        }
        EXPECT_GE(entries, 1);
        // Closed here so that the next layout is opened afresh.
        CatalogClose();
    }
}

// The read-me text and the user guide lie at the top of both layouts; the
// guide is a PDF of two pages whose text Ghostscript reads back.
TEST(SampleDisc, CarriesItsReadMeAndUserGuide)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.disc);
        std::string root = buildDir() + "/" + layout.disc;
        std::string readme = ReadWholeFile(root + "/readme.qen");
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        EXPECT_EQ(readme.rfind("Vorel Vezavuzez 4.1 - Read Me\n", 0), 0u);
        EXPECT_NE(readme.find("qenguide.pdf"), std::string::npos);

        std::string guide = root + "/qenguide.pdf";
        EXPECT_EQ(ReadWholeFile(guide).rfind("%PDF-", 0), 0u);
        // The text goes to standard output, and 2>&1 adds the error messages to it so that a
        // failed check shows them.
        std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite "
                              "-sOutputFile=- '" + guide + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        // pclose gives the wait status, which is 0 only when the command exited with 0.
        EXPECT_EQ(pclose(pipe), 0) << text;
        for (const char* words : {"Quenmark User Guide", "Installing ordered products",
                                  "Using the installed fonts"})
            EXPECT_NE(text.find(words), std::string::npos) << words << " in:\n" << text;
    }
}

// The free fonts lie where the font installer looks for them below a disc's
// top, as the fonts themselves with their metrics beside them.
TEST(SampleDisc, CarriesItsFreeFontsAsPlainFontFiles)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.disc);
        std::string free = buildDir() + "/" + layout.disc + "/free/unix_sun/freefnts";
        for (const char* font : {"NimbusSans-Regular", "StandardSymbolsPS", "D050000L"}) {
            std::string pfb = free + "/" + font + ".pfb";
            // The name is read from inside the font, so a file holding another font than its name
            // says is found out.
            const char* fontName = FindFontNameInPfb(pfb.c_str());
            EXPECT_STREQ(fontName, font);
            std::string afm = ReadWholeFile(free + "/" + font + ".afm");
            EXPECT_NE(afm.find(std::string("FontName ") + font), std::string::npos) << font;
        }
    }
}

TEST(Mkdisc, RefusesBadManifestsAndWritesNoCatalog)
{
    // Each manifest holds one mistake. In the first, set 1 lists product 2, which no statement
    // defines or marks as discontinued.
    struct { const char* manifest; const char* message; } cases[] = {
        {"set 1 A\nmembers 1 2\n", "member 2 is neither a node nor discontinued"},
        {"set 1 A\nset 1 B\n", "product code 1 given twice"},
        {"font 1 ab NimbusSans-Regular Sans\n", "bad disc name \"ab\""},
        {"font 1 ns_rg___ NoSuchFont Sans\n", "cannot read"},
        {"set x A\n", "bad product code \"x\""},
        {"set 1\n", "node without a name"},
        {"font 1 ns_rg___ NimbusSans-Regular Sans\nmembers 1 1\n", "an item has no members"},
        {"onlyset 123456 1\n", "five digits"},
        {"frobnicate 1\n", "unknown statement"},
        {"free ../NimbusSans-Regular\n", "bad free font name"},
        {"free NoSuchFont\n", "cannot read"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        TempDir dir;
        WriteWholeFile(dir / "manifest", c.manifest);
        // Exit status 1 stands for a refused manifest; the wrong command lines at the end give 2.
        EXPECT_EQ(RunProgram({MkdiscPath(), dir / "manifest", dir / "disc"}, dir / "errors"), 1);
        EXPECT_NE(ReadWholeFile(dir / "errors").find(c.message), std::string::npos)
            << ReadWholeFile(dir / "errors");
        EXPECT_FALSE(FileExists((dir / "disc/cdr0m.des").c_str()));
    }
    TempDir dir;
    EXPECT_EQ(RunProgram({MkdiscPath(), "--layout", "hfs", "m", "d"}, dir / "errors"), 2);
    EXPECT_EQ(RunProgram({MkdiscPath(), "m"}, dir / "errors"), 2);
}

} // namespace
