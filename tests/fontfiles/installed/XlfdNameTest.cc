// XLFD names of installed fonts: the URW fonts as they are, and small font
// texts for the cases the URW set does not hold.
#include "InstalledFixtures.h"
#include "XlfdName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

std::string Xlfd(const std::string& fontName, const std::string& path)
{
    std::unique_ptr<char, decltype(&free)> name(MakeXLFD(fontName.c_str(), path.c_str()), free);
    return name.get();
}

struct UrwRow {
    const char* font;
    const char* xlfd;
};

TEST(MakeXLFD, NamesRealUrwFonts)
{
    const UrwRow rows[] = {
        // fixed pitch, and Regular is an upright slant
        {"NimbusMonoPS-Regular", "-vorel-NimbusMonoPS-Regular-r-normal--0-0-0-0-m-0-vorel-fontspecific"},
        {"NimbusSansNarrow-BoldOblique",
         "-vorel-NimbusSansNarrow-Bold-o-narrow--0-0-0-0-P-0-vorel-fontspecific"},
        {"URWGothic-BookOblique", "-vorel-URWGothic-Book-o-normal--0-0-0-0-P-0-vorel-fontspecific"},
        // the slant is the style's, whatever the family is called
        {"NimbusRoman-Regular", "-vorel-NimbusRoman-Regular-r-normal--0-0-0-0-P-0-vorel-fontspecific"},
        {"NimbusRoman-Italic", "-vorel-NimbusRoman-Regular-i-normal--0-0-0-0-P-0-vorel-fontspecific"},
        {"NimbusRoman-BoldItalic", "-vorel-NimbusRoman-Bold-i-normal--0-0-0-0-P-0-vorel-fontspecific"},
        {"P052-Italic", "-vorel-P052-Regular-i-normal--0-0-0-0-P-0-vorel-fontspecific"},
        // an abbreviated style leaves the slant to the font's italic angle
        {"C059-BdIta", "-vorel-C059-Bold-i-normal--0-0-0-0-P-0-vorel-fontspecific"},
        {"C059-Bold", "-vorel-C059-Bold-r-normal--0-0-0-0-P-0-vorel-fontspecific"},
        {"Z003-MediumItalic", "-vorel-Z003-Medium-i-normal--0-0-0-0-P-0-vorel-fontspecific"},
        // no '-': the whole name is the family; an encoding array of the
        // font's own is font-specific, as X tools name such fonts
        {"StandardSymbolsPS",
         "-vorel-StandardSymbolsPS-Regular-r-normal--0-0-0-0-P-0-adobe-fontspecific"},
        {"D050000L", "-vorel-D050000L-Regular-r-normal--0-0-0-0-P-0-adobe-fontspecific"},
    };
    TempDir dir;
    for (const UrwRow& row : rows) {
        std::string pfa = dir / (std::string(row.font) + ".pfa");
        WriteUrwPfa(row.font, pfa);
        EXPECT_EQ(Xlfd(row.font, pfa), row.xlfd) << row.font;
    }
}

struct TextRow {
    const char* fontName;
    const char* fontText;
    const char* xlfd;
};

TEST(MakeXLFD, FollowsTheFieldRules)
{
    const TextRow rows[] = {
        {"Abc-ExtraBold", "/Weight (ExtraBold) readonly def\n",
         "-vorel-Abc-ExtraBold-r-extra--0-0-0-0-P-0-iso8859-1"},
        {"Abc-SemiCondensed", "/Weight (Medium)\n", "-vorel-Abc-Medium-r-condensed--0-0-0-0-P-0-iso8859-1"},
        {"Abc-SemiCondensed", "/Weight (ExtraBold)\n",
         "-vorel-Abc-ExtraBold-r-extracondensed--0-0-0-0-P-0-iso8859-1"},
        {"Abc-UltraCompressedNarrow", "", "-vorel-Abc--r-ultracompressed--0-0-0-0-P-0-iso8859-1"},
        {"Abc-RomanItalic", "", "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1"},
        {"Abc-ObliqueItalic", "", "-vorel-Abc--i-normal--0-0-0-0-P-0-iso8859-1"},
        {"Abc-Obl", "", "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1"},
        {"Abc-Obl", "/ItalicAngle -12.5 def", "-vorel-Abc--i-normal--0-0-0-0-P-0-iso8859-1"},
        {"Abc-Obl", "/ItalicAngle 0.0 def", "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1"},
        // the style names the slant before the angle counts
        {"Abc-Regular", "/ItalicAngle -12 def", "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1"},
        // a family's own words are not the style's
        {"Romana-Italic", "", "-vorel-Romana--i-normal--0-0-0-0-P-0-iso8859-1"},
        {"Italica-Bold", "/ItalicAngle 0", "-vorel-Italica--r-normal--0-0-0-0-P-0-iso8859-1"},
        // a name without '-' is its own style
        {"AbcItalic", "", "-vorel-AbcItalic--i-normal--0-0-0-0-P-0-iso8859-1"},
        {"Abc", "/isFixedPitch TRUE def /Encoding /standardEncoding def",
         "-vorel-Abc--r-normal--0-0-0-0-m-0-vorel-fontspecific"},
        {"Abc", "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for",
         "-vorel-Abc--r-normal--0-0-0-0-P-0-adobe-fontspecific"},
        {"Abc", "/Encoding ISOLatin1Encoding def", "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1"},
        // keys that only start like the wanted one do not count
        {"Abc", "/WeightVector [1] /Weight(Light)/isFixedPitchX true",
         "-vorel-Abc-Light-r-normal--0-0-0-0-P-0-iso8859-1"},
        // a '%' is part of the name, never a format
        {"Ab%sc-100%d", "/Weight (%n%s)", "-vorel-Ab%sc-%n%s-r-normal--0-0-0-0-P-0-iso8859-1"},
    };
    TempDir dir;
    for (const TextRow& row : rows) {
        std::string pfa = dir / "font.pfa";
        WriteWholeFile(pfa, std::string("%!FontType1-1.0\n") + row.fontText);
        EXPECT_EQ(Xlfd(row.fontName, pfa), row.xlfd) << row.fontName << " / " << row.fontText;
    }
}

TEST(MakeXLFD, UnreadableFileAndLongNames)
{
    EXPECT_EQ(Xlfd("Abc-Bold", "/nonexistent/Abc-Bold.pfa"),
              "-vorel-Abc--r-normal--0-0-0-0-P-0-iso8859-1");

    // Names are cut to their 255-byte buffers rather than overrunning them.
    std::string longName(400, 'x');
    std::string xlfd = Xlfd(longName, "/nonexistent");
    EXPECT_EQ(xlfd, "-vorel-" + std::string(255, 'x') + "--r-normal--0-0-0-0-P-0-iso8859-1");
}

TEST(ReadFontKeyValue, ReadsFromWhereTheStreamStands)
{
    TempDir dir;
    std::string path = dir / "keys";
    WriteWholeFile(path, "/Weight\r\n\t(Bold Face)\n/Weight (Light)\n/Encoding");
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(ReadFontKeyValue(f, "/Weight"), "Bold");
    EXPECT_STREQ(ReadFontKeyValue(f, "/Weight"), "Light");
    EXPECT_STREQ(ReadFontKeyValue(f, "/Weight"), "");
    rewind(f);
    EXPECT_STREQ(ReadFontKeyValue(f, "/Encoding"), "");  // the key is the file's last word
    fclose(f);
}

TEST(ReadFontKeyValue, KeepsTheFirst255BytesOfALongValue)
{
    TempDir dir;
    std::string path = dir / "keys";
    std::string longValue(300, 'w');
    WriteWholeFile(path, "/Weight (" + longValue + ") /Notice (" + std::string(255, 'n') +
                             ") /Encoding StandardEncoding");
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(ReadFontKeyValue(f, "/Weight")), std::string(255, 'w'));
    EXPECT_EQ(std::string(ReadFontKeyValue(f, "/Notice")), std::string(255, 'n'));
    EXPECT_STREQ(ReadFontKeyValue(f, "/Encoding"), "StandardEncoding") << "read on past the value";
    fclose(f);
}

TEST(ContainsNoCase, Cases)
{
    EXPECT_EQ(ContainsNoCase("Abc-BOLDitalic", "italic"), 1);
    EXPECT_EQ(ContainsNoCase("Abc-Ital", "italic"), 0);
    EXPECT_EQ(ContainsNoCase("", "italic"), 0);
    EXPECT_EQ(ContainsNoCase("\xc4Italic", "italic"), 1);
}

} // namespace
