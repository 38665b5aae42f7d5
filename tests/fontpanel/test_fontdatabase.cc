// The font model built as a font selection box builds it: FontFamily
// resources from real .upr files, a server whose font list and FontInfo
// answers are scripted (the URW fonts' own FontInfo among them), labels
// made on a real widget, and the saved-blend file written and read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FontDatabasePrivate.h"
#include "Harness.h"
#include "PSResource.h"
#include "ResourceFiles.h"

#include <X11/Xresource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Returns the name library's own pointer for this text. The database lookups below are given such
// pointers, and the tests compare stored names with EXPECT_EQ, which for a String compares
// addresses. A plain c_str() with the same letters would not match.
String intern(const std::string& s)
{
    return FSBInternName(s.c_str());
}

// A file that cannot be opened gives an empty string, so its absence shows up as a mismatch in the
// caller's comparison and not as an error here.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows links: a link whose target is gone counts as not existing.
bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// ---------------------------------------------------------------------------
// A scripted server

struct ServerFont {
    std::string name, family, fullName, weight;
    // Handed back through getFontInfo's last output. The model is expected to leave such a font
    // out altogether, as it does with Broken-Font.
    bool failed = false;
    bool blended = false;
    // Copied out by getBlendedFontInfo. The server is asked for it only after getFontInfo has
    // reported the font as blended.
    FSBBlendSource blend;
};

// Stands in for the display server. A font's place in this vector is the index the info calls use,
// so names must list the fonts in the same order or an answer describes the wrong font.
struct Server {
    std::vector<ServerFont> fonts;
    std::optional<int> count;  // reported; unset: as many as there are fonts
    std::optional<int> total;  // reported; unset: the length of names
    std::string names;  // what is written; empty: every name and a blank
    // One line per call with its integer arguments, in order, such as "info 3 0" for index 3 and
    // reclaim 0. Tests check both which calls were made and their sequence.
    std::vector<std::string> calls;
};

// Undoes the cast made in SetUp: the context is the address of the fixture's Server and never a
// real DPS context, so it may only go to the scripted functions.
Server* serverOf(DPSContext ctx)
{
    return reinterpret_cast<Server*>(ctx);
}

// Writes exactly one byte less than the buffer size. A shorter name is padded with zeros up to
// there, a longer one is cut, and the last byte stays as the caller had it.
void copyName(char* to, const std::string& from)
{
    strncpy(to, from.c_str(), FSB_SERVER_NAME_SIZE - 1);
}

void enumFonts(DPSContext ctx, int* count, int* totalLength)
{
    Server* s = serverOf(ctx);
    s->calls.push_back("enum");
    // The text is made on the first call and then kept in the server. Fonts added after that are
    // not in it unless names is emptied or the whole Server replaced. A test that wants a list
    // without names must therefore set a blank, not an empty string.
    if (s->names.empty())
        for (const ServerFont& f : s->fonts)
            s->names += f.name + " ";
    *count = s->count.value_or(static_cast<int>(s->fonts.size()));
    *totalLength = s->total.value_or(static_cast<int>(s->names.size()));
}

void getAllFontNames(DPSContext ctx, int count, int bufferSize, char* buffer)
{
    Server* s = serverOf(ctx);
    s->calls.push_back("names " + std::to_string(count) + " " + std::to_string(bufferSize));
    // Copies no more than was written and no more than fits. When the reported total is larger
    // than the text, the rest of the caller's buffer is left untouched, which is how a server that
    // promises too much is played.
    memcpy(buffer, s->names.data(), std::min<std::size_t>(s->names.size(), static_cast<std::size_t>(bufferSize)));
}

void getFontInfo(DPSContext ctx, int index, int reclaim, char* family, char* fullName, char* weight, int* blended,
                 int* resident, int* failed)
{
    Server* s = serverOf(ctx);
    s->calls.push_back("info " + std::to_string(index) + " " + std::to_string(reclaim));
    // An index past the end throws from at(), so a wrong index ends the test with an error and
    // does not read a neighbouring font.
    const ServerFont& f = s->fonts.at(static_cast<std::size_t>(index));
    copyName(family, f.family);
    copyName(fullName, f.fullName);
    copyName(weight, f.weight);
    *blended = f.blended;
    *resident = 0;
    *failed = f.failed;
}

void getBlendedFontInfo(DPSContext ctx, int index, int undefine, int reclaim, int* axisCount, int* designCount,
                        char axisNames[FSB_SERVER_AXIS_TEXT], float positions[FSB_SERVER_POSITIONS],
                        int mapLengths[FSB_SERVER_MAP_AXES], int mapDesign[FSB_SERVER_MAP_POINTS],
                        float mapNormal[FSB_SERVER_MAP_POINTS], int* failed)
{
    Server* s = serverOf(ctx);
    // Records undefine before reclaim, so "blend 6 1 0" means font 6 with undefine 1 and reclaim
    // 0.
    s->calls.push_back("blend " + std::to_string(index) + " " + std::to_string(undefine) + " " +
                       std::to_string(reclaim));
    const FSBBlendSource& b = s->fonts.at(static_cast<std::size_t>(index)).blend;
    *axisCount = b.numAxes;
    *designCount = b.numDesigns;
    // The arrays are copied at their full fixed size whatever the counts say. A font can thus
    // report 20 designs while its arrays hold the data of five, and the receiver has to judge by
    // the counts.
    memcpy(axisNames, b.axisText, FSB_SERVER_AXIS_TEXT);
    memcpy(positions, b.positions, sizeof b.positions);
    memcpy(mapLengths, b.pointCounts, sizeof b.pointCounts);
    memcpy(mapDesign, b.designPoints, sizeof b.designPoints);
    memcpy(mapNormal, b.normalizedPoints, sizeof b.normalizedPoints);
    *failed = 0;
}

void freeFontInfo(DPSContext ctx)
{
    serverOf(ctx)->calls.push_back("free");
}

// The order of the entries must follow the fields of FSBServerFontProcs. SetUp puts this table
// into the database record, and from then on the database reaches the server through it.
const FSBServerFontProcs scriptedProcs = {enumFonts, getAllFontNames, getFontInfo, getBlendedFontInfo,
                                          freeFontInfo};

// Returns what follows the key and one blank on the first line that starts with them; "FullName
// Nimbus Roman" gives "Nimbus Roman". The blank is part of the match so that a longer key with the
// same beginning is passed over. A missing file or key fails the test but lets it go on with an
// empty string, since a fatal assertion needs a void function.
std::string afmField(const std::string& fontName, const std::string& key)
{
    std::ifstream in("/usr/share/fonts/type1/urw-base35/" + fontName + ".afm");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    ADD_FAILURE() << "no " << key << " in " << fontName;
    return "";
}

// A URW font as the server reports it: the FontInfo of its AFM file.
ServerFont urwFont(const std::string& fontName)
{
    ServerFont f;
    f.name = fontName;
    f.family = afmField(fontName, "FamilyName");
    f.fullName = afmField(fontName, "FullName");
    f.weight = afmField(fontName, "Weight");
    return f;
}

// Builds a plain font: not failed, not blended. Callers set those flags afterwards. Any text may
// be empty, which stands for a font that does not report that entry.
ServerFont font(const std::string& name, const std::string& family, const std::string& fullName,
                const std::string& weight)
{
    ServerFont f;
    f.name = name;
    f.family = family;
    f.fullName = fullName;
    f.weight = weight;
    return f;
}

// Four axes, one master design at the origin and one at the end of each.
FSBBlendSource fourAxes()
{
    FSBBlendSource b;
    b.numAxes = 4;
    b.numDesigns = 5;
    strcpy(b.axisText, "Weight Width OpticalSize Slant ");
    // Positions are stored design by design, four numbers each. Design 0 is left alone as the
    // origin, and design d gets a 1 on axis d - 1: design 3 sets entry 3 * 4 + 2 = 14, its third
    // axis.
    for (int d = 1; d < 5; d++)
        b.positions[d * 4 + d - 1] = 1;
    // Points per axis. The two arrays below run on from axis to axis and are split by these
    // counts: 2 + 2 + 3 + 2 = 9 entries. The third axis so takes 6, 12, 72 with 0, 0.4, 1, and its
    // middle point becomes a break in the map.
    const int counts[] = {2, 2, 3, 2};
    const int designs[] = {100, 900, 300, 700, 6, 12, 72, 0, 20};
    const float normalized[] = {0, 1, 0, 1, 0, 0.4f, 1, 0, 1};
    std::copy(std::begin(counts), std::end(counts), b.pointCounts);
    std::copy(std::begin(designs), std::end(designs), b.designPoints);
    std::copy(std::begin(normalized), std::end(normalized), b.normalizedPoints);
    return b;
}

// The order matters: the call list in the first test names these fonts by index, with
// NimbusRoman-Regular at 0, Broken-Font at 2, ServerMM at 6 and NoInfo at 8. Adding a font in the
// middle shifts those numbers.
Server standardServer()
{
    Server s;
    // Also named in the resource file, so the server is not asked for its details; being in the
    // server's list is enough to make it resident.
    s.fonts.push_back(urwFont("NimbusRoman-Regular"));
    s.fonts.push_back(urwFont("NimbusSans-Bold"));
    ServerFont broken = font("Broken-Font", "Broken", "Broken", "");
    broken.failed = true;
    s.fonts.push_back(broken);
    s.fonts.push_back(urwFont("NimbusSans-Regular"));
    s.fonts.push_back(font("Garamond-Light", "Garamond", "ITC Garamond Light", "Light"));
    s.fonts.push_back(font("Music", "Music", "Music", ""));
    ServerFont mm = font("ServerMM", "Server MM", "Server MM", "Regular");
    mm.blended = true;
    mm.blend = fourAxes();
    s.fonts.push_back(mm);
    ServerFont oversize = font("OversizeMM", "Oversize MM", "Oversize MM Regular", "Regular");
    oversize.blended = true;
    oversize.blend = fourAxes();
    oversize.blend.numAxes = 2;
    // More master designs than the model takes, though two axes would be fine. The font is
    // expected to stay listed without blend data and to raise a warning.
    oversize.blend.numDesigns = 20;
    strcpy(oversize.blend.axisText, "Weight Width ");
    s.fonts.push_back(oversize);
    // Has nothing but its name, so the model must make up the rest: family and full name "No Info"
    // and face "Medium".
    s.fonts.push_back(font("NoInfo", "", "", ""));
    return s;
}

// ---------------------------------------------------------------------------
// The resource files

const char* const familyFile =
    "PS-Resources-1.0\n"
    "FontFamily\nFontAxes\nFontBlendMap\nFontBlendPositions\n.\n"
    "FontFamily\n"
    "Nimbus Roman=Regular,NimbusRoman-Regular,Bold,NimbusRoman-Bold,Italic,NimbusRoman-Italic,"
    "Bold Italic,NimbusRoman-BoldItalic\n"
    "Sans MM=Regular,SansMM-Regular,Condensed,SansMM-Condensed\n"
    "Serif, Display MM=Roman\\,Wide,SerifMM-RomanWide\n"
    "URW Bookman=Light,URWBookman-Light,Demi,URWBookman-Demi,Demi\\,Wide,URWBookman-DemiWide,Trailing\n"
    ".\n"
    "FontAxes\n"
    "SansMM-Regular=/Weight /Width\n"
    "SansMM-Condensed=/a /b /c /d /e\n"
    "SerifMM-RomanWide=/Weight\n"
    ".\n"
    "FontBlendMap\n"
    "SansMM-Regular=[[200 0][550 0.5][900 1]] [[300 0][700 1]]\n"
    "SansMM-Condensed=[[0 0][1 1]]\n"
    "SerifMM-RomanWide=[[100 0][900 1]]\n"
    ".\n"
    "FontBlendPositions\n"
    "SansMM-Regular=[0 0] [1 0] [0 1] [1 1]\n"
    "SerifMM-RomanWide=[0] [1]\n"
    ".\n";

// Read after PSres.upr: fonts it names again stay as the first file has them.
const char* const extraFile =
    "PS-Resources-1.0\nFontFamily\n.\nFontFamily\n"
    "Nimbus Roman Copy=Roman,NimbusRoman-Regular\n"
    "Nimbus Roman=Bold Again,NimbusRoman-Bold\n"
    ".\n";

struct Warning {
    std::string type;
    std::vector<std::string> params;
};

// Kept for the whole program and opened at most once. The labels of every test are made on this
// one widget, which lets shared labels be compared by pointer.
Widget top;
XtAppContext app;
std::vector<Warning> warnings;

// Replaces the toolkit's warning output. It copies the strings, so the record does not depend on
// how long the toolkit keeps its parameters, and SetUp empties the list before each test.
void recordWarning(String, String type, String, String, String* params, Cardinal* count)
{
    Warning w{type, {}};
    for (Cardinal i = 0; i < *count; i++)
        w.params.push_back(params[i]);
    warnings.push_back(w);
}

class FontDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!top) {
            top = harness::openToolkit("FontDatabaseTest", &app);
            XtAppSetWarningMsgHandler(app, recordWarning);
        }
    }

    void SetUp() override
    {
        warnings.clear();
        // The set covers awkward entries: five axes for SansMM-Condensed, a comma in a family
        // name, an escaped comma in two face names, and a last face "Trailing" with no font name,
        // which must be dropped.
        tree.write("res/PSres.upr", familyFile);
        // Its two families name only fonts that PSres.upr has already placed. "Nimbus Roman Copy"
        // must therefore not appear at all, and "Bold Again" must not become a fifth face of
        // Nimbus Roman.
        tree.write("res/extra.upr", extraFile);
        resourceDir = tree.path("res");
        blendFile = tree.path("blends");
        // Must be set before build(), which loads the saved blends. The file does not exist yet,
        // so a test starts without blends unless it writes one.
        setenv("DPSFONTRC", blendFile.c_str(), 1);
        server = standardServer();
        db.box = top;
        db.context = reinterpret_cast<DPSContext>(&server);
        db.serverProcs = &scriptedProcs;
        db.defaultResourcePath = const_cast<String>("NULL");
        // Points into resourceDir's own buffer. A test that changes the string has to set this
        // again, since growing it can move the text.
        db.resourcePathOverride = const_cast<String>(resourceDir.c_str());
        db.getServerFonts = True;
        db.typographicSort = True;
    }

    void TearDown() override
    {
        // The model goes first, while the server and the path strings it was built from still
        // exist; these are members and die after TearDown.
        FreeFontDatabase(&db);
        FreePSResourceStorage(1);
        unsetenv("DPSFONTRC");
        // The home folder is shared by the tests of one run, so a blend file left here would be
        // loaded by the next test that does not use DPSFONTRC.
        unlink(homeFile().c_str());
    }

    // HOME must be set, as main does: a null from getenv cannot be made into a string.
    static std::string homeFile() { return std::string(getenv("HOME")) + "/.dpsfontrc"; }

    void build()
    {
        // Lets a test build again and again. On the first call the record holds no model yet, only
        // the zeros of its initializer and the settings from SetUp. Settings and server survive a
        // rebuild; only the call list starts afresh.
        FreeFontDatabase(&db);
        server.calls.clear();
        BuildFontDatabase(&db);
    }

    // "Family: face=FontName, ..." for every family in order.
    std::vector<std::string> describe()
    {
        std::vector<std::string> out;
        int families = 0;
        for (FontFamilyRec* f = db.families; f; f = f->next, families++) {
            std::string line = std::string(f->name) + ":";
            int faces = 0;
            for (FontFaceRec* face = f->faces; face; face = face->next, faces++)
                line += std::string(faces ? ", " : " ") + face->faceName + "=" + face->fontName;
            // The stored counts are checked against the lists on every description, since
            // inserting or dropping a face must keep the two in step. The checks are EXPECTs
            // because a function that returns a value cannot use ASSERT.
            EXPECT_EQ(faces, f->faceCount) << f->name;
            // An address comparison: the family must hold the shared name itself and not a copy.
            EXPECT_EQ(f->name, intern(f->name));
            out.push_back(line);
        }
        EXPECT_EQ(families, db.familyCount);
        return out;
    }

    // Null when no face has this FontName. The last argument would receive the family; it is not
    // wanted here.
    FontFaceRec* face(const std::string& fontName) { return FSBFindFontName(&db, intern(fontName), nullptr); }

    FontFamilyRec* family(const std::string& name) { return FSBFindFamily(&db, intern(name)); }

    // A blend at these design values, named and valued as the creator makes it.
    void addBlend(const std::string& familyName, const std::string& faceName, const std::string& blendName,
                  std::vector<int> designs)
    {
        // The assertions leave only this helper, not the test that called it, which runs on with a
        // failure recorded. designs needs at least one value for each axis of the font.
        FontFamilyRec* fam = family(familyName);
        ASSERT_NE(fam, nullptr);
        FontFaceRec* f = FSBFindFace(fam, intern(faceName));
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->blendData, nullptr);
        // Axes the font does not have stay 0, the same value a loaded blend has there.
        float values[FSB_MAX_AXES] = {};
        for (int a = 0; a < f->blendData->numAxes; a++)
            values[a] = _FSBNormalize(designs[a], f->blendData, a);
        String fontName = _FSBGenFontName(f->fontName, designs.data(), f->blendData);
        // The tests set blendsChanged themselves after this, so adding a blend here is not relied
        // on to make a save happen.
        ASSERT_NE(_FSBAddBlend(&db, fam, f, blendName.c_str(), fontName, values), nullptr);
    }

    // "name=FontName(v1 v2 ...)" for the face's blends, values to 6 places.
    std::vector<std::string> blends(const std::string& fontName)
    {
        std::vector<std::string> out;
        FontFaceRec* f = face(fontName);
        // An unknown font and one without axes both give an empty list.
        if (!f || !f->blendData)
            return out;
        int count = 0;
        for (BlendRec* b = f->blendData->blends; b; b = b->next, count++) {
            std::string line = std::string(b->blendName) + "=" + b->fontName + "(";
            // Prints all the slots and not just the font's own axes, so a stray value in an unused
            // slot would show in the comparison.
            for (int a = 0; a < FSB_MAX_AXES; a++) {
                char v[32];
                snprintf(v, sizeof v, a ? " %.6f" : "%.6f", static_cast<double>(b->values[a]));
                line += v;
            }
            out.push_back(line + ")");
            EXPECT_EQ(b->blendName, intern(b->blendName));
            EXPECT_EQ(b->fontName, intern(b->fontName));
            // Asks for the label again by its text and expects the same pointer: equal names must
            // share one compound string.
            EXPECT_EQ(b->label, _FSBCreateSharedCS(b->blendName, top));
            // The list label is a separate string, indented by three blanks in front of the
            // blend's name.
            EXPECT_EQ(harness::xmStringText(b->listLabel), std::string("   ") + b->blendName);
        }
        EXPECT_EQ(count, f->blendCount) << fontName;
        return out;
    }

    TempTree tree;
    std::string resourceDir, blendFile;
    Server server;
    FSBFontDatabaseRec db{};
};

// ---------------------------------------------------------------------------
// Building the model

TEST_F(FontDatabaseTest, ResourcesThenServerFontsMakeSortedFamiliesAndFaces)
{
    build();
    // Some names differ from what the server reports. The font with family "Garamond" is expected
    // under "ITC Garamond", as its full name begins, and Music under "Brisenne". Broken-Font
    // appears nowhere. Within a family the faces follow their names, so "Demi" comes before
    // "Demi,Wide".
    EXPECT_THAT(describe(),
                ElementsAre("Brisenne: Music=Music",
                            "ITC Garamond: Light=Garamond-Light",
                            "Nimbus Roman: Bold=NimbusRoman-Bold, Bold Italic=NimbusRoman-BoldItalic, "
                            "Italic=NimbusRoman-Italic, Regular=NimbusRoman-Regular",
                            "Nimbus Sans: Bold=NimbusSans-Bold, Regular=NimbusSans-Regular",
                            "No Info: Medium=NoInfo",
                            "Oversize MM: Regular=OversizeMM",
                            "Sans MM: Condensed=SansMM-Condensed, Regular=SansMM-Regular",
                            "Serif, Display MM: Roman,Wide=SerifMM-RomanWide",
                            "Server MM: Regular=ServerMM",
                            "URW Bookman: Demi=URWBookman-Demi, Demi,Wide=URWBookman-DemiWide, "
                            "Light=URWBookman-Light"));

    // The server is asked about every font the resources did not name, once.
    EXPECT_THAT(server.calls, ElementsAre("enum", "names 9 " + std::to_string(server.names.size()), "info 1 0",
                                          "info 2 0", "info 3 0", "info 4 0", "info 5 0", "info 6 0", "blend 6 1 0",
                                          "info 7 0", "blend 7 1 0", "info 8 0", "free"));

    // A resource font the server also has is resident; full names by source.
    struct Expect {
        const char* fontName;
        bool resident;
        const char* fullName;
    };
    // Full names of resource fonts are family and face with a blank between, as in "URW Bookman
    // Demi,Wide"; a server font keeps the one it reports. NimbusRoman-Bold is in the resources
    // only and so is not resident.
    const Expect faces[] = {
        {"NimbusRoman-Regular", true, "Nimbus Roman Regular"},
        {"NimbusRoman-Bold", false, "Nimbus Roman Bold"},
        {"NimbusSans-Bold", true, "Nimbus Sans Bold"},
        {"NimbusSans-Regular", true, "Nimbus Sans"},
        {"Garamond-Light", true, "ITC Garamond Light"},
        {"URWBookman-DemiWide", false, "URW Bookman Demi,Wide"},
        {"NoInfo", true, "No Info"},
    };
    for (const Expect& e : faces) {
        SCOPED_TRACE(e.fontName);
        FontFaceRec* f = face(e.fontName);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->resident, e.resident);
        EXPECT_STREQ(f->fullName, e.fullName);
        EXPECT_FALSE(f->inCreator);
    }

    // Labels are made on the box and shared between equal face names.
    EXPECT_EQ(face("NimbusRoman-Bold")->label, face("NimbusSans-Bold")->label);
    EXPECT_EQ(face("NimbusRoman-Bold")->label, _FSBCreateSharedCS("Bold", top));
    // The comma was escaped in the resource file; the backslash must not reach the label.
    EXPECT_EQ(harness::xmStringText(face("URWBookman-DemiWide")->label), "Demi,Wide");
}

// SansMM-Regular gets its axes from the resource sections and ServerMM from the server's arrays.
// Both must end in the same form, so the same fields are checked for each.
TEST_F(FontDatabaseTest, MultipleMasterFacesCarryTheirAxesFromEitherSource)
{
    build();
    BlendDataRec* sans = face("SansMM-Regular")->blendData;
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->numAxes, 2);
    // The number of designs comes from counting the groups in "[0 0] [1 0] [0 1] [1 1]".
    EXPECT_EQ(sans->numDesigns, 4);
    // The resource file writes "/Weight"; the slash is not part of the stored name.
    EXPECT_STREQ(sans->axisName[0], "Weight");
    EXPECT_STREQ(sans->axisName[1], "Width");
    EXPECT_THAT(std::vector<int>(sans->minDesign, sans->minDesign + 2), ElementsAre(200, 300));
    EXPECT_THAT(std::vector<int>(sans->maxDesign, sans->maxDesign + 2), ElementsAre(900, 700));
    // Only points between the two ends count as breaks. Weight maps 200, 550 and 900, so it has
    // one, at 550; Width maps 300 and 700 and has none.
    EXPECT_THAT(std::vector<int>(sans->numBreakPoints, sans->numBreakPoints + 2), ElementsAre(1, 0));
    EXPECT_EQ(sans->breakDesign[0][0], 550);
    EXPECT_FLOAT_EQ(sans->breakNormalized[0][0], 0.5f);
    EXPECT_THAT(std::vector<float>(sans->designPositions, sans->designPositions + 8),
                ElementsAre(0, 0, 1, 0, 0, 1, 1, 1));

    BlendDataRec* server = face("ServerMM")->blendData;
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->numAxes, 4);
    EXPECT_EQ(server->numDesigns, 5);
    EXPECT_STREQ(server->axisName[2], "OpticalSize");
    EXPECT_THAT(std::vector<int>(server->minDesign, server->minDesign + 4), ElementsAre(100, 300, 6, 0));
    EXPECT_THAT(std::vector<int>(server->maxDesign, server->maxDesign + 4), ElementsAre(900, 700, 72, 20));
    EXPECT_EQ(server->numBreakPoints[2], 1);
    EXPECT_EQ(server->breakDesign[2][0], 12);
    // Four axes per design, so entry 4 * 3 + 2 is the third axis of design 3, where fourAxes put
    // its 1.
    EXPECT_EQ(server->designPositions[4 * 3 + 2], 1.0f);

    EXPECT_EQ(face("SerifMM-RomanWide")->blendData->numAxes, 1);
    EXPECT_EQ(face("NimbusRoman-Regular")->blendData, nullptr);

    // Data the model cannot hold: the font stays, without its axes, and
    // the user is told.
    EXPECT_EQ(face("SansMM-Condensed")->blendData, nullptr);
    EXPECT_EQ(face("OversizeMM")->blendData, nullptr);
    // Two warnings in this order, because the resource fonts are taken in before the server's.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].type, "badBlendData");
    EXPECT_THAT(warnings[0].params, ElementsAre("SansMM-Condensed"));
    EXPECT_THAT(warnings[1].params, ElementsAre("OversizeMM"));
}

TEST_F(FontDatabaseTest, WithoutServerFontsOnlyTheResourcesCountAndNamesSortPlainly)
{
    db.getServerFonts = False;
    db.typographicSort = False;
    // The font goes in before the server's name list is first made. The first build below does not
    // ask for the list, so the second one still sees this font.
    server.fonts.insert(server.fonts.begin(), font("ITCGaramond-Book", "ITCGaramond", "ITCGaramondBook", "Book"));
    build();
    // No list and no details are asked for, yet the closing call is still made.
    EXPECT_THAT(server.calls, ElementsAre("free"));
    std::vector<std::string> names;
    for (FontFamilyRec* f = db.families; f; f = f->next)
        names.push_back(f->name);
    EXPECT_THAT(names, ElementsAre("Nimbus Roman", "Sans MM", "Serif, Display MM", "URW Bookman"));
    // The server has this font, but with server fonts off nobody has asked, so it counts as not
    // resident.
    EXPECT_FALSE(face("NimbusRoman-Regular")->resident);

    db.getServerFonts = True;
    build();
    ASSERT_NE(db.families, nullptr);
    EXPECT_STREQ(db.families->name, "Brisenne");
    EXPECT_STREQ(db.families->next->name, "ITC Garamond");  // by its name, not under G
}

TEST_F(FontDatabaseTest, ServerNamesEndWhereTheServerSaysTheyEnd)
{
    struct Case {
        const char* what;
        std::optional<int> count, total;
        std::string names;
        std::vector<std::string> added;
    };
    // The first name and its blank take 16 characters and the second name 18. A total of 34
    // therefore ends exactly after "NimbusSans-Regular" and leaves out its blank and Music.
    const std::string three = "NimbusSans-Bold NimbusSans-Regular Music ";
    const Case cases[] = {
        {"all", 3, std::nullopt, three, {"NimbusSans-Bold", "NimbusSans-Regular", "Music"}},
        {"more counted than named", 7, std::nullopt, three, {"NimbusSans-Bold", "NimbusSans-Regular", "Music"}},
        {"total cuts the list", 3, 34, three, {"NimbusSans-Bold", "NimbusSans-Regular"}},
        {"fewer written than the total", 3, 200, "NimbusSans-Bold", {"NimbusSans-Bold"}},
        {"no blank after the last", 2, 34, "NimbusSans-Bold NimbusSans-Regular",
         {"NimbusSans-Bold", "NimbusSans-Regular"}},
        {"nothing", 0, 0, "", {}},
        {"negative", -4, -10, three, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the contents, not the object, so the pointer in db.context stays good. It also
        // drops the name text kept from the case before.
        server = Server();
        server.fonts = {urwFont("NimbusSans-Bold"), urwFont("NimbusSans-Regular"), font("Music", "Music", "Music", "")};
        server.count = c.count;
        server.total = c.total;
        // A single blank in place of an empty text: with an empty one enumFonts would fill in all
        // three names.
        server.names = c.names.empty() ? " " : c.names;
        build();
        std::vector<std::string> added;
        // The calls tell which names the database took from the list. None of the three is in the
        // resource files, so each accepted name leads to one "info" call. stoul stops at the blank
        // after the index, so "info 1 0" gives font 1.
        for (const std::string& call : server.calls)
            if (call.compare(0, 5, "info ") == 0)
                added.push_back(server.fonts.at(std::stoul(call.substr(5))).name);
        EXPECT_EQ(added, c.added);
        for (const std::string& name : c.added)
            EXPECT_NE(face(name), nullptr) << name;
    }
}

// ---------------------------------------------------------------------------
// The saved-blend file

TEST_F(FontDatabaseTest, SavedBlendsComeBackWithTheirNamesAndValues)
{
    build();
    // Both values are the lower ends of their axes and normalize to 0.
    addBlend("Sans MM", "Regular", "Light", {200, 300});
    // Weight 700 lies between 550 (0.5) and 900 (1): 0.5 + 150 / 350 * 0.5 = 0.714286. Width 500
    // is halfway from 300 to 700, hence 0.5. Added second, it still comes first by name.
    addBlend("Sans MM", "Regular", "Bold Wide", {700, 500});
    // The C++ literal holds one backslash. In the file it is doubled, as commas in names are
    // escaped, or the line could not be split back into the same fields.
    addBlend("Serif, Display MM", "Roman,Wide", "Back\\slash", {300});
    // With the break at 12, optical size 30 gives 0.4 + 18 / 60 * 0.6 = 0.58. Weight 180 gives 80
    // / 800 = 0.1, width 380 gives 80 / 400 = 0.2 and slant 8 gives 8 / 20 = 0.4.
    addBlend("Server MM", "Regular", "Four", {180, 380, 30, 8});
    EXPECT_EQ(family("Sans MM")->blendCount, 2);
    std::vector<std::string> sans = blends("SansMM-Regular"), serif = blends("SerifMM-RomanWide"),
                             mm = blends("ServerMM");
    EXPECT_THAT(sans, ElementsAre("Bold Wide=SansMM-Regular_700_Weight_500_Width(0.714286 0.500000 0.000000 0.000000)",
                                  "Light=SansMM-Regular_200_Weight_300_Width(0.000000 0.000000 0.000000 0.000000)"));

    db.blendsChanged = True;
    SaveBlendFile(&db);
    EXPECT_FALSE(db.blendsChanged);
    // Lines follow the model's order, family by family and blends by name. A line has as many
    // values as its font has axes, so the Serif font gets one.
    EXPECT_EQ(readFile(blendFile),
              "Sans MM,Regular,Bold Wide,SansMM-Regular_700_Weight_500_Width,0.714286,0.500000\n"
              "Sans MM,Regular,Light,SansMM-Regular_200_Weight_300_Width,0.000000,0.000000\n"
              "Serif\\, Display MM,Roman\\,Wide,Back\\\\slash,SerifMM-RomanWide_300_Weight,0.250000\n"
              "Server MM,Regular,Four,ServerMM_180_Weight_380_Width_30_OpticalSize_8_Slant,"
              "0.100000,0.200000,0.580000,0.400000\n");
    EXPECT_FALSE(exists(homeFile()));

    build();
    // Compared with the text taken before the save, so names, order and values to six places have
    // to survive the way through the file.
    EXPECT_EQ(blends("SansMM-Regular"), sans);
    EXPECT_EQ(blends("SerifMM-RomanWide"), serif);
    EXPECT_EQ(blends("ServerMM"), mm);
    EXPECT_EQ(family("Sans MM")->blendCount, 2);
    EXPECT_EQ(family("Server MM")->blendCount, 1);
    // Loading fills the same lists as adding does but must not count as a change, or the next save
    // would rewrite the file for nothing.
    EXPECT_FALSE(db.blendsChanged);
}

TEST_F(FontDatabaseTest, LoadingTakesOnlyWhatTheModelHoldsAndSavingForgetsTheRest)
{
    // The first "Wide" line wins over the second. "Many" has five values for two axes and keeps
    // two; "Two" has two values for four axes and the rest are 0. Lines for an unknown family or
    // face, for a font without axes, or without values are dropped, and the last line counts
    // although no newline ends it.
    tree.write("blends",
               "Sans MM,Regular,Wide,SansMM-Regular_wide,0.5,1.0\n"
               "Sans MM,Regular,Wide,SansMM-Regular_other,0.1,0.1\n"
               "Sans MM,Regular,Many,SansMM-Regular_many,0.1,0.2,0.3,0.4,0.5\n"
               "Server MM,Regular,Two,ServerMM_two,0.25,0.75\n"
               "Gone Family,Regular,Old,Gone_old,0.5\n"
               "Nimbus Roman,Regular,Plain,NimbusRoman-Regular_x,0.5\n"
               "Sans MM,Missing Face,X,Y,0.5\n"
               "Sans MM,Regular,Broken,NoComma\n"
               // Lines that would give their blend another font's name.
               "Server MM,Regular,Taken,SansMM-Regular_wide,0.5\n"
               "Server MM,Regular,Face,NimbusRoman-Regular,0.5\n"
               "Sans MM,Regular,Itself,SansMM-Regular,0.5\n"
               "garbage\n"
               "\n"
               "Server MM,Regular,Last,ServerMM_last,1,1,1,1");
    build();
    EXPECT_THAT(blends("SansMM-Regular"),
                ElementsAre("Many=SansMM-Regular_many(0.100000 0.200000 0.000000 0.000000)",
                            "Wide=SansMM-Regular_wide(0.500000 1.000000 0.000000 0.000000)"));
    EXPECT_THAT(blends("ServerMM"), ElementsAre("Last=ServerMM_last(1.000000 1.000000 1.000000 1.000000)",
                                                "Two=ServerMM_two(0.250000 0.750000 0.000000 0.000000)"));
    EXPECT_EQ(face("NimbusRoman-Regular")->blendCount, 0);
    // Dropped lines do not mark the model as changed, so the user's file keeps them until a real
    // change is saved.
    EXPECT_FALSE(db.blendsChanged);

    db.blendsChanged = True;
    SaveBlendFile(&db);
    // The save writes what the model holds and does not merge with the old file: the dropped lines
    // are gone, and "Two" now has all four of its values.
    EXPECT_EQ(readFile(blendFile),
              "Sans MM,Regular,Many,SansMM-Regular_many,0.100000,0.200000\n"
              "Sans MM,Regular,Wide,SansMM-Regular_wide,0.500000,1.000000\n"
              "Server MM,Regular,Last,ServerMM_last,1.000000,1.000000,1.000000,1.000000\n"
              "Server MM,Regular,Two,ServerMM_two,0.250000,0.750000,0.000000,0.000000\n");
}

TEST_F(FontDatabaseTest, BlendsGoHomeWhenDPSFONTRCCannotBeWrittenAndNowhereWhenUnchanged)
{
    build();
    // Nothing has been changed since the build, so the save must not create even an empty file.
    SaveBlendFile(&db);
    EXPECT_FALSE(exists(blendFile));

    // Its folder does not exist, so the file can be neither written nor read, even by root. The
    // save must not make the folder, which is checked below.
    std::string unwritable = tree.path("missing/blends");
    setenv("DPSFONTRC", unwritable.c_str(), 1);
    addBlend("Serif, Display MM", "Roman,Wide", "Heavy", {900});
    db.blendsChanged = True;
    SaveBlendFile(&db);
    // The blends are on disk in the home file, so the save counts as done although the first
    // choice failed.
    EXPECT_FALSE(db.blendsChanged);
    EXPECT_FALSE(exists(tree.path("missing")));
    EXPECT_EQ(readFile(homeFile()), "Serif\\, Display MM,Roman\\,Wide,Heavy,SerifMM-RomanWide_900_Weight,1.000000\n");

    // An unreadable DPSFONTRC: the home file is loaded.
    build();
    EXPECT_THAT(blends("SerifMM-RomanWide"), ElementsAre("Heavy=SerifMM-RomanWide_900_Weight(1.000000 0.000000 "
                                                         "0.000000 0.000000)"));
}

TEST_F(FontDatabaseTest, AFailedWriteLeavesTheOldFileAndTriesAgainLater)
{
    // With the variable unset, the home file is the one read and written.
    unsetenv("DPSFONTRC");
    std::string home = getenv("HOME");
    // The text has no commas, so it loads as no blend; it only serves to show whether the file was
    // touched.
    tree.write("old", "an old line\n");
    std::filesystem::copy_file(tree.path("old"), homeFile());
    build();
    addBlend("Sans MM", "Regular", "Bold Wide", {700, 500});
    db.blendsChanged = True;

    // Files may grow to 8 bytes only: the new text cannot be written.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 8;
    // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the save can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    SaveBlendFile(&db);
    // Put back before any check, so that the test's own output and later files are not held to 8
    // bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    // Still marked as changed: this is what makes the next save try again.
    EXPECT_TRUE(db.blendsChanged);
    EXPECT_EQ(readFile(homeFile()), "an old line\n");
    std::vector<std::string> left;
    // The home folder belongs to this program alone, so any other entry would be a leftover of the
    // failed save.
    for (const auto& e : std::filesystem::directory_iterator(home))
        left.push_back(e.path().filename());
    EXPECT_THAT(left, ElementsAre(".dpsfontrc"));

    // No rebuild in between: the blend must still be in the model, and the kept flag alone must
    // bring about this write.
    SaveBlendFile(&db);
    EXPECT_FALSE(db.blendsChanged);
    EXPECT_EQ(readFile(homeFile()),
              "Sans MM,Regular,Bold Wide,SansMM-Regular_700_Weight_500_Width,0.714286,0.500000\n");
}

// A save goes where the next load reads: through a link to its target, into
// the file itself when its folder takes no new file, and past a pipe, which
// is neither read nor written. As root (who may write anywhere) the test
// runs again as nobody.
// Thousands of fonts and saved blends, in no order: each font is listed
// once, from the first file that names it, the families in sort order with
// their faces sorted; each face's blends are sorted by name and a name's
// first line wins.
TEST_F(FontDatabaseTest, ManyFontsAndBlendsEachTakeTheirPlaceOnce)
{
    const int familyCount = 3000, blendCount = 4000;
    // A fixed seed, so the random numbers are the same in each run and a failure can be repeated.
    std::mt19937 random(7);
    std::vector<int> order(familyCount);
    for (int i = 0; i < familyCount; i++)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    auto familyName = [](int i) {
        char name[32];
        // Padded to four digits so that text order is number order: "Many 0009" sorts before "Many
        // 0010". The FontNames are left unpadded.
        snprintf(name, sizeof name, "Many %04d", i);
        return std::string(name);
    };
    auto fontName = [](int i, const char* face) { return "Many" + std::to_string(i) + "-" + face; };
    std::string many = "PS-Resources-1.0\nFontFamily\n.\nFontFamily\n", again = many;
    for (int i : order)
        many += familyName(i) + "=Regular," + fontName(i, "Regular") + ",Bold," + fontName(i, "Bold") + "\n";
    // A second file names every tenth font again, under another family. It
    // lies in a directory later on the path: the files of one directory come
    // in whatever order the file system lists them.
    for (int i = 0; i < familyCount; i += 10)
        again += "Again " + std::to_string(i) + "=Roman," + fontName(i, "Regular") + "\n";
    tree.write("res/many.upr", many + ".\n");
    tree.write("later/again.upr", again + ".\n");
    // Directories on the path are separated by colons and taken in order, so "res" comes before
    // "later".
    resourceDir += ":" + tree.path("later");
    // The append may have moved the string's text, so the pointer set in SetUp can no longer be
    // used.
    db.resourcePathOverride = const_cast<String>(resourceDir.c_str());

    std::map<std::string, std::string> firstLine;
    std::vector<std::string> lines;
    for (int i = 0; i < blendCount; i++) {
        char name[16];
        snprintf(name, sizeof name, "B%05d", i);
        lines.push_back(std::string("Sans MM,Regular,") + name + ",First" + std::to_string(i) + ",0.5,0.5\n");
        // Every seventh name gets a second line with other values: 572 of them, for i = 0 to 3997.
        // After the shuffle either line may come first, so neither "First" nor "Later" wins by
        // rule.
        if (i % 7 == 0)
            lines.push_back(std::string("Sans MM,Regular,") + name + ",Later" + std::to_string(i) + ",1,1\n");
    }
    std::shuffle(lines.begin(), lines.end(), random);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // "Sans MM,Regular," is 16 characters and the blend name always six, as in "B00042". The
        // comma after it is at 22, so the FontName starts at 23 and runs to the next comma.
        std::string name = line.substr(16, 6), font = line.substr(23, line.find(',', 23) - 23);
        // emplace leaves an existing entry alone, so the map keeps the FontName of a name's first
        // line. Being sorted by name, it is also the order expected of the model.
        firstLine.emplace(name, font);
    }
    tree.write("blends", text);
    build();

    int manyFamilies = 0;
    std::string previous;
    for (FontFamilyRec* f = db.families; f; f = f->next) {
        std::string name = f->name;
        if (name.compare(0, 5, "Again") == 0)
            ADD_FAILURE() << name << " holds only fonts listed before";
        if (name.compare(0, 5, "Many ") != 0)
            continue;
        manyFamilies++;
        // Strictly less, so a family listed twice fails as well as one out of order.
        EXPECT_LT(previous, name);
        previous = name;
        ASSERT_EQ(f->faceCount, 2) << name;
        EXPECT_STREQ(f->faces->faceName, "Bold");
        EXPECT_STREQ(f->faces->next->faceName, "Regular");
    }
    EXPECT_EQ(manyFamilies, familyCount);
    FontFamilyRec* first = nullptr;
    // Font 0 is one of those the second file names again. The lookup must still give its first
    // family, not "Again 0".
    EXPECT_EQ(FSBFindFontName(&db, intern(fontName(0, "Regular")), &first), face(fontName(0, "Regular")));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Many 0000");

    FontFaceRec* sans = face("SansMM-Regular");
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(sans->blendData, nullptr);
    std::vector<std::pair<std::string, std::string>> got, want(firstLine.begin(), firstLine.end());
    for (BlendRec* b = sans->blendData->blends; b; b = b->next)
        got.emplace_back(b->blendName, b->fontName);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(blendCount));
    // Compared as one truth value, since EXPECT_EQ on lists of 4000 pairs would bury the message
    // in output.
    EXPECT_TRUE(got == want) << "the blends are not the file's names in order with their first FontNames";
    EXPECT_EQ(sans->blendCount, blendCount);
    EXPECT_EQ(family("Sans MM")->blendCount, blendCount);
}

TEST_F(FontDatabaseTest, BlendsAreSavedWhereTheNextLoadReadsThem)
{
    // Permission bits do not hold root back, so the folder that takes no new file would take one
    // after all and that case would prove nothing.
    if (geteuid() == 0) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        harness::ChildResult r = harness::runSelfAs(
            "nobody", {std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()});
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
        // The exit code is not enough: a filter that matches no test also ends with success.
        EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
        return;
    }
    // Opening a pipe that has no other end blocks, so a mistake in the pipe case would show as a
    // hang and not as a failed check.
    harness::Watchdog watchdog(30000, "blends saved");
    const std::string blend = "Sans MM,Regular,Light,SansMM-Regular_200_Weight_300_Width,0.000000,0.000000\n";
    std::string closed = tree.path("closed"), real = tree.path("real");
    std::filesystem::create_directories(closed);
    std::filesystem::create_directories(real);
    struct Case {
        const char* name;
        std::function<void()> place;  // the files as the user has them
        const char* dpsfontrc;        // none: unset
        std::string written;          // where the blends must be
        std::string untouched;        // what must still be a link or a pipe
    } cases[] = {
        {"a link in the home folder",
         [&] {
             tree.write("real/blends", "");
             // The assertions in these functions leave only the function; the case then goes on
             // with a failure recorded.
             ASSERT_EQ(symlink((real + "/blends").c_str(), homeFile().c_str()), 0);
         },
         nullptr, real + "/blends", homeFile()},
        {"DPSFONTRC naming a file in a folder that takes no new file",
         [&] {
             tree.write("closed/blends", "");
             // The owner may list and enter the folder but not add or rename files in it. The file
             // already there stays writable, so it has to be written in place.
             ASSERT_EQ(chmod(closed.c_str(), 0500), 0);
         },
         "closed/blends", closed + "/blends", ""},
        {"DPSFONTRC naming a pipe",
         [&] { ASSERT_EQ(mkfifo(tree.path("pipe").c_str(), 0600), 0); },
         "pipe", homeFile(), tree.path("pipe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        if (c.dpsfontrc)
            setenv("DPSFONTRC", tree.path(c.dpsfontrc).c_str(), 1);
        else
            unsetenv("DPSFONTRC");
        build();
        addBlend("Sans MM", "Regular", "Light", {200, 300});
        db.blendsChanged = True;
        SaveBlendFile(&db);
        EXPECT_FALSE(db.blendsChanged);
        EXPECT_EQ(readFile(c.written), blend);
        // Not written to the home folder as well, where the next load would
        // not look.
        if (c.written != homeFile()) {
            // In the link case something does exist at the home path, and that is right as long as
            // it is still the link and not a regular file put in its place.
            EXPECT_FALSE(exists(homeFile()) && !std::filesystem::is_symlink(homeFile()));
        }
        struct stat st;
        if (!c.untouched.empty()) {
            // lstat looks at the link itself. stat would follow it and report the regular file
            // behind it.
            ASSERT_EQ(lstat(c.untouched.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode));
        }
        build();
        EXPECT_THAT(blends("SansMM-Regular"),
                    ElementsAre("Light=SansMM-Regular_200_Weight_300_Width(0.000000 0.000000 0.000000 0.000000)"));
        // Opened again so that the folder's contents can be removed when the tree is cleaned up.
        // For the other cases this changes nothing.
        chmod(closed.c_str(), 0700);
        // Removes the link or the file just written; a later case would otherwise find the blends
        // of this one in the home folder.
        unlink(homeFile().c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A home of the test's own: the saved-blend file's home is looked up
    // once, and the fallback writes there.
    TempTree home;
    // Must come before the tests start. The child that runs a test as nobody passes through here
    // too and gets a home that it owns.
    setenv("HOME", home.root().c_str(), 1);
    // A value from the caller's environment would otherwise name a real blend file until the first
    // SetUp sets its own.
    unsetenv("DPSFONTRC");
    // A hang of the whole program, not its speed: the many-fonts case alone
    // takes most of a minute on a loaded machine in the sanitizer build.
    harness::Watchdog watchdog(240000, "font database tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
