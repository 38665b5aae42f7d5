// The makepsres stand-in as the installers run it: every font it lists
// belongs to a family, whether or not an AFM file came with it, and a
// multiple-master font brings its design axes, so that the font panels show
// the font and offer its blends. Read back by the resource library and the
// font panels' own font model.
#include <gtest/gtest.h>

#include "FontDatabase.h"
#include "FontDatabasePrivate.h"
#include "PSResource.h"

#include "Harness.h"
#include "ScratchDirectory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kType1 = "/usr/share/fonts/X11/Type1/";
const std::string kAfm = "/usr/share/fonts/type1/urw-base35/";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void Copy(const std::string& from, const std::string& to)
{
    WriteText(to, ReadText(from));
}

// Runs the tool on the directory as the installers do; its complaints.
std::string Makepsres(const std::string& directory)
{
    harness::ChildResult run = harness::runChild(
        {getenv("MAKEPSRES"), "-nb", "-d", "-o", directory + "/PSres.upr", directory});
    EXPECT_TRUE(run.exited && run.exitCode == 0) << run.output;
    return run.output;
}

// The entries of one type in the directory's database: name to value.
std::map<std::string, std::string> Entries(const std::string& directory, const char* type)
{
    FreePSResourceStorage(1);
    char** names = nullptr;
    char** values = nullptr;
    int count = ListPSResourceFiles(directory.c_str(), nullptr, const_cast<char*>(type), nullptr,
                                    &names, &values);
    std::map<std::string, std::string> entries;
    for (int i = 0; i < count; i++)
        entries[names[i]] = values[i];
    if (count > 0) {
        PSResFree(names);
        PSResFree(values);
    }
    return entries;
}

// The font panels' model of the directory's fonts.
class FontModel {
public:
    explicit FontModel(const std::string& directory) : _directory(directory)
    {
        FreePSResourceStorage(1);
        _db.defaultResourcePath = const_cast<String>("");
        _db.resourcePathOverride = const_cast<String>(_directory.c_str());
        BuildFontDatabase(&_db);
    }
    ~FontModel()
    {
        FreeFontDatabase(&_db);
        FreePSResourceStorage(1);
    }
    FontModel(const FontModel&) = delete;
    FontModel& operator=(const FontModel&) = delete;

    // "face=FontName" of each face of the family; empty when it is not there.
    std::vector<std::string> faces(const char* familyName)
    {
        std::vector<std::string> out;
        FontFamilyRec* family = FSBFindFamily(&_db, FSBInternName(familyName));
        for (FontFaceRec* face = family ? family->faces : nullptr; face; face = face->next)
            out.push_back(std::string(face->faceName) + "=" + face->fontName);
        return out;
    }

    const BlendDataRec* blendData(const char* fontName)
    {
        FontFaceRec* face =
            FSBFindFontName(&_db, FSBInternName(fontName), nullptr);
        return face ? face->blendData : nullptr;
    }

private:
    std::string _directory;
    FSBFontDatabaseRec _db{};
};

TEST(MakepsresFamilies, FontsWithoutMetricsTakeTheirFamilyFromTheFontItself)
{
    harness::ScratchDirectory dir("makepsres");
    const std::string fonts = dir / "fonts";
    mkdir(fonts.c_str(), 0755);
    // A PFB and a PFA alone, and a font whose AFM file lies beside it.
    Copy(kType1 + "C059-Roman.pfb", fonts + "/C059-Roman.pfb");
    Copy(getenv("MMFONT"), fonts + "/VorelMM.pfa");
    Copy(kType1 + "NimbusSans-Bold.pfb", fonts + "/NimbusSans-Bold.pfb");
    Copy(kAfm + "NimbusSans-Bold.afm", fonts + "/NimbusSans-Bold.afm");
    EXPECT_EQ("", Makepsres(dir.path()));

    std::map<std::string, std::string> outlines = Entries(dir.path(), "FontOutline");
    EXPECT_EQ(fonts + "/C059-Roman.pfb", outlines["C059-Roman"]);
    EXPECT_EQ(fonts + "/VorelMM.pfa", outlines["VorelMM"]);

    // Each font once, in the family its FontInfo or its metrics name.
    std::map<std::string, std::string> families = Entries(dir.path(), "FontFamily");
    EXPECT_EQ("Roman,C059-Roman", families["C059"]);
    EXPECT_EQ("Bold,NimbusSans-Bold", families["Nimbus Sans"]);
    EXPECT_EQ(1u, families.count("Vorel MM"));
    EXPECT_EQ(3u, families.size());

    FontModel model(dir.path());
    EXPECT_EQ((std::vector<std::string>{"Roman=C059-Roman"}), model.faces("C059"));
    EXPECT_EQ((std::vector<std::string>{"Regular=VorelMM"}), model.faces("Vorel MM"));
    EXPECT_EQ((std::vector<std::string>{"Bold=NimbusSans-Bold"}), model.faces("Nimbus Sans"));
}

TEST(MakepsresFamilies, AMultipleMasterFontBringsItsDesignAxes)
{
    harness::ScratchDirectory dir("makepsres");
    Copy(getenv("MMFONT"), dir / "VorelMM.pfa");
    Makepsres(dir.path());
    EXPECT_EQ("/Width", Entries(dir.path(), "FontAxes")["VorelMM"]);
    EXPECT_EQ("[[100 0][145 1]]", Entries(dir.path(), "FontBlendMap")["VorelMM"]);
    EXPECT_EQ("[0] [1]", Entries(dir.path(), "FontBlendPositions")["VorelMM"]);

    // The font panels take it for a multiple-master face, which is what
    // shows their Multiple Master button.
    FontModel model(dir.path());
    const BlendDataRec* blend = model.blendData("VorelMM");
    ASSERT_NE(nullptr, blend);
    EXPECT_EQ(1, blend->numAxes);
    EXPECT_EQ(2, blend->numDesigns);
    EXPECT_STREQ("Width", blend->axisName[0]);
    EXPECT_EQ(100, blend->minDesign[0]);
    EXPECT_EQ(145, blend->maxDesign[0]);
    // An ordinary font has none.
    Copy(kType1 + "C059-Roman.pfb", dir / "C059-Roman.pfb");
    Makepsres(dir.path());
    FontModel again(dir.path());
    EXPECT_EQ(nullptr, again.blendData("C059-Roman"));
    EXPECT_NE(nullptr, again.blendData("VorelMM"));
}

// A font program of a few lines: the stand-in reads only its clear text.
std::string FontProgram(const std::string& fontName, const std::string& fontInfo)
{
    return "%!PS-AdobeFont-1.0: " + fontName + " 001.000\n"
           "11 dict begin\n"
           "/FontInfo 10 dict dup begin\n" +
           fontInfo +
           "end readonly def\n"
           "/FontName /" +
           fontName +
           " def\n"
           "currentdict end\n"
           "currentfile eexec\n";
}

TEST(MakepsresFamilies, TheFontInfoIsReadAsPostScriptAndHostileBlendDataIsLeftOut)
{
    struct Case {
        const char* fontName;
        std::string fontInfo;
        std::string family;  // the family entry's name and value
        std::string value;
        bool blended;
    };
    const Case cases[] = {
        // Escapes in strings, a FullName that does not begin with the family.
        {"Odd-Bold", "/FamilyName (Odd \\(Sample\\)) readonly def\n/FullName (Odd Bold) def\n"
                     "/Weight (Bold) def\n",
         "Odd (Sample)", "Bold,Odd-Bold", false},
        // The face is what the full name adds to the family name.
        {"Plain-Light", "/FamilyName (Plain) def /FullName (Plain Light Italic) def\n",
         "Plain", "Light Italic,Plain-Light", false},
        // No FontInfo strings at all: the family is the FontName's first part.
        {"Bare-Font", "", "Bare", "Regular,Bare-Font", false},
        // A comma in a name is escaped for the family list.
        {"Comma-Face", "/FamilyName (A, B) def /FullName (A, B Bold) def\n", "A, B",
         "Bold,Comma-Face", false},
        // Blend data: two axes, read; a negative design value, a count that
        // does not match the axes, or a map cut short are left out.
        {"Two-Axes", "/FamilyName (Two) def /BlendAxisTypes [/Weight /Width] def\n"
                     "/BlendDesignPositions [[0 0] [1 0] [0 1] [1 1]] def\n"
                     "/BlendDesignMap [[[100 0] [400 0.25] [900 1]] [[300 0] [700 1.0]]] def\n",
         "Two", "Regular,Two-Axes", true},
        {"Negative-Axis", "/FamilyName (Negative) def /BlendAxisTypes [/Weight] def\n"
                          "/BlendDesignPositions [[0] [1]] def\n"
                          "/BlendDesignMap [[[-100 0] [900 1]]] def\n",
         "Negative", "Regular,Negative-Axis", false},
        {"Short-Positions", "/FamilyName (Short) def /BlendAxisTypes [/Weight /Width] def\n"
                            "/BlendDesignPositions [[0] [1]] def\n"
                            "/BlendDesignMap [[[100 0] [900 1]] [[300 0] [700 1]]] def\n",
         "Short", "Regular,Short-Positions", false},
        {"Cut-Map", "/FamilyName (Cut) def /BlendAxisTypes [/Weight] def\n"
                    "/BlendDesignPositions [[0] [1]] def\n/BlendDesignMap [[[100 0] [900 1]\n",
         "Cut", "Regular,Cut-Map", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontName);
        harness::ScratchDirectory dir("makepsres");
        WriteText(dir / (std::string(c.fontName) + ".pfa"), FontProgram(c.fontName, c.fontInfo));
        EXPECT_EQ("", Makepsres(dir.path()));
        std::map<std::string, std::string> families = Entries(dir.path(), "FontFamily");
        EXPECT_EQ(1u, families.size());
        EXPECT_EQ(c.value, families[c.family]);
        EXPECT_EQ(c.blended ? 1u : 0u, Entries(dir.path(), "FontAxes").size());
        if (c.blended) {
            EXPECT_EQ("/Weight /Width", Entries(dir.path(), "FontAxes")[c.fontName]);
            EXPECT_EQ("[[100 0][400 0.25][900 1]] [[300 0][700 1]]",
                      Entries(dir.path(), "FontBlendMap")[c.fontName]);
            EXPECT_EQ("[0 0] [1 0] [0 1] [1 1]",
                      Entries(dir.path(), "FontBlendPositions")[c.fontName]);
            FontModel model(dir.path());
            const BlendDataRec* blend = model.blendData(c.fontName);
            ASSERT_NE(nullptr, blend);
            EXPECT_EQ(2, blend->numAxes);
            EXPECT_EQ(4, blend->numDesigns);
            EXPECT_EQ(1, blend->numBreakPoints[0]);
        }
    }
}

} // namespace

// What a font says of itself can hold line ends (written "\n", "\012" or as
// a raw newline inside its string) and other control bytes, which no entry
// of a .upr file can carry: such an entry is left out with a warning, and
// the rest of the directory's database is as it would be without the font.
TEST(MakepsresHostileFonts, ALineEndInAFontsNamesAddsNothingToTheDatabase)
{
    // A line that would end the family section and start one of its own,
    // pointing another font's outline at a path of the writer's choosing.
    const std::string injected = "FontOutline\nNimbusSans-Bold=/tmp/anywhere\n.\nFontFamily\nX";
    struct Case {
        const char* what;
        std::string fontInfo;
        const char* field;  // named by the warning
    };
    const Case cases[] = {
        {"escaped newline in FamilyName", "/FamilyName (Evil\\nFontOutline\\nNimbusSans-Bold=/tmp/anywhere) def\n",
         "FamilyName"},
        {"octal newline in FullName",
         "/FamilyName (Evil) def /FullName (Evil \\012FontOutline\\012NimbusSans-Bold=/tmp/anywhere) def\n",
         "FullName"},
        {"raw newline in Weight", "/FamilyName (Evil) def /FullName (Evil) def /Weight (" + injected + ") def\n",
         "Weight"},
        {"carriage return in FamilyName", "/FamilyName (Evil\\rFontOutline) def\n", "FamilyName"},
        {"NUL in FullName", "/FamilyName (Evil) def /FullName (Evil \\000Bold) def\n", "FullName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDirectory dir("makepsres");
        const std::string fonts = dir / "fonts";
        mkdir(fonts.c_str(), 0755);
        Copy(kType1 + "NimbusSans-Bold.pfb", fonts + "/NimbusSans-Bold.pfb");
        Copy(kAfm + "NimbusSans-Bold.afm", fonts + "/NimbusSans-Bold.afm");
        Copy(kType1 + "C059-Roman.pfb", fonts + "/C059-Roman.pfb");
        WriteText(fonts + "/Evil-Font.pfa", FontProgram("Evil-Font", c.fontInfo));
        std::string warning = Makepsres(dir.path());
        EXPECT_NE(std::string::npos, warning.find("Evil-Font")) << warning;
        EXPECT_NE(std::string::npos, warning.find(c.field)) << warning;
        EXPECT_EQ(std::string::npos, warning.find("/tmp/anywhere")) << "said in words, not copied: " << warning;
        EXPECT_EQ(1, std::count(warning.begin(), warning.end(), '\n')) << "one line: " << warning;

        // Every outline points at its own file; the font itself is still listed.
        std::map<std::string, std::string> outlines = Entries(dir.path(), "FontOutline");
        EXPECT_EQ((std::map<std::string, std::string>{{"C059-Roman", fonts + "/C059-Roman.pfb"},
                                                       {"Evil-Font", fonts + "/Evil-Font.pfa"},
                                                       {"NimbusSans-Bold", fonts + "/NimbusSans-Bold.pfb"}}),
                  outlines);
        // The other families are all there; the evil font's face is left out.
        std::map<std::string, std::string> families = Entries(dir.path(), "FontFamily");
        EXPECT_EQ((std::map<std::string, std::string>{{"C059", "Roman,C059-Roman"},
                                                       {"Nimbus Sans", "Bold,NimbusSans-Bold"}}),
                  families);
        // The file holds the sections the tool writes, each once, and
        // nothing of the font's text.
        std::string text = ReadText(dir / "PSres.upr");
        EXPECT_EQ(std::string::npos, text.find("anywhere")) << text;
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "FontOutline")) << text;
        EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "FontFamily")) << text;
        for (const std::string& line : lines)
            for (char ch : line)
                EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << text;
    }
}

// Names that the format can carry are written so that they read back as
// they are: a blank at the end of a file name (the reader drops blanks at
// the end of a line), '%', '=', '\\' and ',' in family and face names; a
// carriage return inside an AFM file's value is a control byte, and its
// face is left out with a warning.
TEST(MakepsresHostileFonts, NamesTheFormatCanCarryReadBackAsTheyAre)
{
    harness::ScratchDirectory dir("makepsres");
    WriteText(dir / "Odd.pfa ",
              FontProgram("Odd-Font", "/FamilyName (Odd %=\\\\ Family) def /FullName (Odd %=\\\\ Family Light, Wide) def\n"));
    Copy(kType1 + "C059-Roman.pfb", dir / "Odd.pfa");
    EXPECT_EQ("", Makepsres(dir.path()));
    std::map<std::string, std::string> outlines = Entries(dir.path(), "FontOutline");
    EXPECT_EQ(dir / "Odd.pfa ", outlines["Odd-Font"]);
    EXPECT_EQ(dir / "Odd.pfa", outlines["C059-Roman"]);
    FontModel model(dir.path());
    EXPECT_EQ((std::vector<std::string>{"Light, Wide=Odd-Font"}), model.faces("Odd %=\\ Family"));

    harness::ScratchDirectory afmDir("makepsres");
    std::string afm = ReadText(kAfm + "NimbusSans-Bold.afm");
    size_t at = afm.find("FamilyName ");
    ASSERT_NE(std::string::npos, at);
    afm.insert(at + 11, "Bad\r");
    WriteText(afmDir / "NimbusSans-Bold.afm", afm);
    std::string warning = Makepsres(afmDir.path());
    EXPECT_NE(std::string::npos, warning.find("NimbusSans-Bold")) << warning;
    EXPECT_TRUE(Entries(afmDir.path(), "FontFamily").empty());
    EXPECT_EQ(1u, Entries(afmDir.path(), "FontAFM").size());
}

// A file whose name holds a line end cannot be listed: it is left out
// with a warning, and the other files are listed as they are.
TEST(MakepsresHostileFonts, AFileNameWithALineEndIsLeftOut)
{
    harness::ScratchDirectory dir("makepsres");
    Copy(kType1 + "C059-Roman.pfb", dir / "C059-Roman.pfb");
    Copy(kType1 + "NimbusSans-Bold.pfb", dir / "Nimbus\nFontOutline\nC059-Roman=\\=anywhere.pfb");
    std::string warning = Makepsres(dir.path());
    EXPECT_NE(std::string::npos, warning.find("NimbusSans-Bold")) << warning;
    EXPECT_EQ((std::map<std::string, std::string>{{"C059-Roman", dir / "C059-Roman.pfb"}}),
              Entries(dir.path(), "FontOutline"));
    EXPECT_EQ((std::map<std::string, std::string>{{"C059", "Roman,C059-Roman"}}),
              Entries(dir.path(), "FontFamily"));
    EXPECT_EQ(std::string::npos, ReadText(dir / "PSres.upr").find("anywhere"));
}
