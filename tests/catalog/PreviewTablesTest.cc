// Where the previewer looks for a font's preview copy, what its tables say
// of each font, and the sample discs against both: every font item of the
// sample has its preview copy where the previewer looks, in both layouts,
// naming the item's font and holding exactly the glyphs the previewer draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "CatalogTest.h"
#include "FontNames.h"
#include "FontPreviewTables.h"
#include "Manifest.h"
#include "PfaConversion.h"
#include "PreviewLocation.h"

namespace fs = std::filesystem;

namespace {

// Builds an item's names as the path finder takes them: the Macintosh file name is the other one
// with a dot in front, so the stem "nr_rg___" gives "nr_rg___.pf_" and ".nr_rg___.pf_". The stem
// is used as given, in lower case.
PreviewItemNames itemNames(const std::string& stem, uint32_t code)
{
    PreviewItemNames names;
    names.dir = "/data/fonts";
    names.file = stem + ".pf_";
    names.macDir = "/.data/fonts";
    names.macFile = "." + names.file;
    names.code = code;
    return names;
}

TEST(PreviewPaths, FollowTheDiscLayout)
{
    // Codes are divided as whole numbers and padded to three digits: 1234 gives 12, filed as
    // "012". An old code is replaced before the division: 95101 becomes 90222 and so 902, and
    // 96117 becomes 14501 and so 145.
    const struct {
        const char* what;
        bool mac;
        std::string stem;
        uint32_t code;
        const char* macName;
        bool found;
        std::string item, preview;
    } cases[] = {
        {"PFB: a PFB below the browser's fonts, by first letter", false, "nr_rg___", 10101,
         "NimbRomReg", true, "/m/data/fonts/nr_rg___.pf_",
         "/m/free/pc/browser/fonts/n/nr_rg___.pfb"},
        {"PFB: code and Macintosh name play no part", false, "z0_mi___", 96999, nullptr, true,
         "/m/data/fonts/z0_mi___.pf_", "/m/free/pc/browser/fonts/z/z0_mi___.pfb"},
        {"Macintosh: by product code / 100", true, "nr_rg___", 10101, "NimbRomReg", true,
         "/m/.data/fonts/.nr_rg___.pf_", "/m/Bitmaps/101/.HSResource/.NimbRomReg"},
        {"Macintosh: three digits at least", true, "nr_rg___", 1234, "NimbRomReg", true,
         "/m/.data/fonts/.nr_rg___.pf_", "/m/Bitmaps/012/.HSResource/.NimbRomReg"},
        {"Macintosh: 95000 is not an old code", true, "nr_rg___", 95000, "NimbRomReg", true,
         "/m/.data/fonts/.nr_rg___.pf_", "/m/Bitmaps/950/.HSResource/.NimbRomReg"},
        {"Macintosh: an old code is filed under its new one", true, "nr_rg___", 95101,
         "NimbRomReg", true, "/m/.data/fonts/.nr_rg___.pf_",
         "/m/Bitmaps/902/.HSResource/.NimbRomReg"},
        {"Macintosh: the last old code", true, "ab___xyz", 96117, "AbelaBoo", true,
         "/m/.data/fonts/.ab___xyz.pf_", "/m/Bitmaps/145/.HSResource/.AbelaBoo"},
        {"Macintosh: an old code the table lacks", true, "nr_rg___", 95105, "NimbRomReg", false,
         "", ""},
        {"Macintosh: a font without a Macintosh name", true, "xx_rg___", 10101, nullptr, false,
         "", ""},
        {"no file name", false, "", 10101, "NimbRomReg", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewItemNames names = itemNames(c.stem, c.code);
        // itemNames would make ".pf_" of an empty stem, so the name is emptied here to reach the
        // case of an item with no file at all.
        if (c.stem.empty())
            names.file.clear();
        PreviewPaths paths;
        // A mismatch ends the whole test, so the cases after it are not tried.
        ASSERT_EQ(FindPreviewPaths(c.mac, "/m", names, c.macName, &paths), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(paths.item, c.item);
        EXPECT_EQ(paths.preview, c.preview);
    }
}

TEST(PreviewTables, NameTheFontsAndTheirGlyphs)
{
    // The font-name table is searched by the first five characters of the
    // item's file name, whatever order its rows are stored in.
    EXPECT_STREQ(FindMacFontName("a____"), "AaltoReg");
    // Differs from the row above only from the third character on, so a search by fewer characters
    // could take one font for the other.
    EXPECT_STREQ(FindMacFontName("a_aaa"), "AaltoAlt");
    EXPECT_STREQ(FindMacFontName("ab___"), "AbelaBoo");
    EXPECT_STREQ(FindMacFontName("z0_mi"), "Z003MedIta");
    EXPECT_EQ(FindMacFontName("zz_zz"), nullptr);
    EXPECT_EQ(FindMacFontName("NR_RG"), nullptr) << "short names are lower case";
    EXPECT_EQ(PreviewShortName("nr_rg___.pf_"), "nr_rg");

    // Each successful search fills the whole array, so one array serves both fonts below.
    const char* glyphs[PREVIEW_GLYPH_COUNT];
    // Found without regard to case; an empty name reads "x".
    ASSERT_TRUE(FindCharsInPreviewFont("aaltoalt", glyphs));
    EXPECT_STREQ(glyphs[0], "longdbls");
    EXPECT_STREQ(glyphs[10], "w");
    // This row names eleven glyphs, 0 to 10; the places left over are filled with "x".
    for (int i = 11; i < PREVIEW_GLYPH_COUNT; i++)
        EXPECT_STREQ(glyphs[i], "x");
    ASSERT_TRUE(FindCharsInPreviewFont("D050000L", glyphs));
    EXPECT_STREQ(glyphs[21], "a22");
    // The empty row that ends the table is no row of a font.
    for (const char* none : {"", "NimbRomReg", "zzz"})
        EXPECT_FALSE(FindCharsInPreviewFont(none, glyphs)) << '"' << none << '"';
    EXPECT_FALSE(FindCharsInPreviewFont(nullptr, glyphs));

    // 0 means only that the table has no new code. It is the answer both for 95105, an old code
    // without a row, and for 10101, which is no old code, so a caller has to tell the two apart by
    // the code itself.
    const std::pair<uint32_t, uint32_t> codes[] = {
        {95101, 90222}, {95102, 90221}, {95103, 90223}, {96117, 14501},
        {95105, 0},     {10101, 0},     {0, 0}};
    for (const auto& [old, now] : codes)
        EXPECT_EQ(get_remapped_code(old), now) << old;
}

// The glyphs each preview copy holds, read back by Ghostscript from the PFA
// files (in dir) that the project's converters made, each with its FontName.
std::vector<std::set<std::string>> glyphsHeld(
    const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& pfaFiles)
{
    // One interpreter runs all the files. A font's two layouts define the same FontName, so each
    // file's glyph names are printed straight after it is run, before the next definition can
    // replace it. forall leaves key and value on the stack: pop drops the value and =only prints
    // the key without ending the line.
    std::string program;
    for (const auto& [pfa, fontName] : pfaFiles)
        program += "(" + pfa + ") run /" + fontName +
                   " findfont /CharStrings get { pop =only ( ) print } forall (\\n) print\n";
    WriteWholeFile(dir / "list.ps", program);
    // Ghostscript refuses to read files outside the permitted paths, and -q keeps its banner out
    // of the output that is parsed below.
    harness::ChildResult run =
        harness::runChild({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE",
                           "--permit-file-read=" + dir.path() + "/", dir / "list.ps"});
    // A function that returns a value cannot use ASSERT, so a failed run is recorded here and
    // whatever was printed is still parsed.
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.output;
    std::vector<std::set<std::string>> held;
    std::istringstream lines(run.output);
    // Line n belongs to file n, which is what lets the caller compare by position. A stray message
    // would add a line and make that comparison fail.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream names(line);
        // A set, because forall goes through a dictionary in no fixed order.
        std::set<std::string> glyphs;
        for (std::string name; names >> name;)
            glyphs.insert(name);
        held.push_back(glyphs);
    }
    return held;
}

TEST(SampleDisc, HoldsAPreviewOfEveryFontWhereThePreviewerLooks)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ReadManifest(std::string(getenv("QEN_SOURCE_DIR")) +
                                 "/platform/disc/sample.manifest",
                             &manifest, &error))
        << error;
    TempDir dir;
    // pfaFiles and drawn grow together, one entry for each font and layout, so that equal
    // positions speak of the same preview copy.
    std::vector<std::pair<std::string, std::string>> pfaFiles;
    std::vector<std::set<std::string>> drawn;
    int fonts = 0;
    for (const DiscNode& node : manifest.nodes) {
        if (node.type != 50)
            continue;
        fonts++;
        SCOPED_TRACE(node.font);
        std::string stem = node.stem;
        const char* macName = FindMacFontName(PreviewShortName(stem + ".pf_").c_str());
        ASSERT_NE(macName, nullptr) << "the font-name table knows the font";
        EXPECT_EQ(node.macName, macName);
        const char* glyphs[PREVIEW_GLYPH_COUNT];
        // A font without a row of its own is drawn with the default glyphs.
        if (!FindCharsInPreviewFont(macName, glyphs))
            std::copy(DefaultPreviewGlyphs, DefaultPreviewGlyphs + PREVIEW_GLYPH_COUNT, glyphs);
        // A row may name a glyph more than once, as the "x" filling does, while a font holds it
        // once. The copies also hold .notdef, which no row needs to name.
        std::set<std::string> row(glyphs, glyphs + PREVIEW_GLYPH_COUNT);
        row.insert(".notdef");

        for (bool mac : {false, true}) {
            PreviewPaths paths;
            ASSERT_TRUE(FindPreviewPaths(mac, mac ? SampleMacDisc() : SampleDisc(),
                                         itemNames(stem, node.code), macName, &paths));
            ASSERT_TRUE(fs::is_regular_file(paths.preview)) << paths.preview;
            const char* fontName = mac ? FindFontNameInMac(paths.preview.c_str())
                                       : FindFontNameInPfb(paths.preview.c_str());
            ASSERT_NE(fontName, nullptr) << paths.preview;
            // The name also has to be right for glyphsHeld, which looks the font up by it after
            // running the PFA.
            EXPECT_EQ(fontName, node.font);
            // Both layouts' files go into one directory, so the endings keep the second from
            // overwriting the first.
            std::string pfa = dir / (stem + (mac ? ".mac.pfa" : ".pfb.pfa"));
            int converted = mac ? ConvertMacToPfa(paths.preview.c_str(), pfa.c_str(), nullptr)
                                : ConvertPfbToPfa(paths.preview.c_str(), pfa.c_str(), nullptr);
            // Checked before either list grows, so that only fully converted files are handed to
            // Ghostscript.
            ASSERT_EQ(converted, PFA_END_REACHED) << paths.preview;
            pfaFiles.emplace_back(pfa, node.font);
            drawn.push_back(row);
        }
    }
    // Without a fixed count, a manifest in which no font item was recognised would pass with
    // nothing compared. It changes with the number of fonts in the sample.
    EXPECT_EQ(fonts, 35);
    // With 35 fonts in two layouts, 70 sets are compared in order; a glyph too many fails as
    // surely as one missing.
    EXPECT_EQ(glyphsHeld(dir, pfaFiles), drawn);
}

} // namespace
