// Multiple-master data: the three resource values, the check that admits
// data into the model, coordinates through an axis's map, instance names,
// and the lines and places of the saved-blend file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FontDatabasePrivate.h"

#include <X11/Xresource.h>

#include <climits>
#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Zero or a negative count gives an empty string. The tables below use it to build values that lie
// exactly on a limit or one past it.
std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// ---------------------------------------------------------------------------
// Resource values

TEST(BlendResources, FontAxes)
{
    // The axis count is compared for refused values too, so a failed parse must leave a fresh
    // source at 0 axes and not at the number of names read before the error.
    struct Case {
        std::string value;
        FSBBlendParse result;
        int numAxes;
    };
    // White space separates names, not the slash, so "/a/b" is one axis. Leading or trailing
    // blanks and a name without its slash are syntax errors, while a fifth name is too large. The
    // two long values mark the length limit: the slash and 254 letters make 255 characters and
    // pass, one letter more is refused.
    const Case cases[] = {
        {"/Weight /Width", FSBBlendParse::Ok, 2},
        {"/Weight", FSBBlendParse::Ok, 1},
        {"/wt\t/wd  /os /sl", FSBBlendParse::Ok, 4},
        {"/a/b", FSBBlendParse::Ok, 1},
        {"Weight", FSBBlendParse::Syntax, 0},
        {"/Weight ", FSBBlendParse::Syntax, 0},
        {" /Weight", FSBBlendParse::Syntax, 0},
        {"/ /Width", FSBBlendParse::Syntax, 0},
        {"/Weight Width", FSBBlendParse::Syntax, 0},
        {"", FSBBlendParse::Syntax, 0},
        {"/a /b /c /d /e", FSBBlendParse::TooLarge, 0},
        {"/" + std::string(254, 'w'), FSBBlendParse::Ok, 1},
        {"/" + std::string(255, 'w'), FSBBlendParse::TooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.value.substr(0, 30) + "'");
        FSBBlendSource s;
        EXPECT_EQ(_FSBParseFontAxes(c.value.c_str(), &s), c.result);
        EXPECT_EQ(s.numAxes, c.numAxes);
        // On success the source keeps the value character for character, slashes and white space
        // included. After a refusal the text is not looked at.
        if (c.result == FSBBlendParse::Ok) {
            EXPECT_EQ(std::string(s.axisText), c.value);
        }
    }
}

TEST(BlendResources, FontBlendMap)
{
    // The points of both axes lie in one flat array, axis after axis. With counts {3, 2} the first
    // axis has entries 0 to 2 and the second starts at entry 3, so the counts are needed to find
    // where an axis begins.
    struct Case {
        std::string value;
        FSBBlendParse result;
        std::vector<int> counts, designs;
        std::vector<float> normalized;
    };
    // Ten repeated points and two more make 12, the most an axis may have; the same pattern with
    // eleven repeats makes 13 and is too large. With twelve points followed by "x" the limit is
    // not yet passed, so the answer is a syntax error.
    std::string twelve = "[" + repeat("[1 0.5]", 10) + "[0 0][9 1]]";
    const Case cases[] = {
        {"[[200 0][550 0.5][900 1]] [[300 0][700 1]]", FSBBlendParse::Ok, {3, 2}, {200, 550, 900, 300, 700},
         {0, 0.5f, 1, 0, 1}},
        {" [ [ 200\t0 ] [900 1.0] ]\t[[0 0][1 1]]  ", FSBBlendParse::Ok, {2, 2}, {200, 900, 0, 1}, {0, 1, 0, 1}},
        {"[[1000.5][2000 1]] [[0 0][1 1]]", FSBBlendParse::Ok, {2, 2}, {1000, 2000, 0, 1}, {0.5f, 1, 0, 1}},
        {twelve + twelve, FSBBlendParse::Ok, {12, 12}, {}, {}},
        {"[[200 0][900 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[200 0][900 1]] [[0 0][1 1]] x", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[-200 0][900 1]] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[200 1e3][900 1]] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[200 0.5.5][900 1]] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[200][900 1]] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[99999999999 0][900 1]] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[[200 0][900 1] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
        {"[" + repeat("[1 0.5]", 11) + "[0 0][9 1]] [[0 0][1 1]]", FSBBlendParse::TooLarge, {}, {}, {}},
        {"[" + repeat("[1 0.5]", 12) + " x] [[0 0][1 1]]", FSBBlendParse::Syntax, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 50));
        FSBBlendSource s;
        // The map parser takes the expected number of lists from the source, so this must be set
        // before the call. With two axes, a value with one list is a syntax error, and so is text
        // after the second list.
        s.numAxes = 2;
        ASSERT_EQ(_FSBParseFontBlendMap(c.value.c_str(), &s), c.result);
        if (c.result != FSBBlendParse::Ok)
            continue;
        EXPECT_THAT(std::vector<int>(s.pointCounts, s.pointCounts + 2), ElementsAreArray(c.counts));
        // Both axes together, for example 3 + 2 = 5 entries in the first case.
        int total = c.counts[0] + c.counts[1];
        // The case with twelve points on both axes gives no expected values; there the counts
        // alone are compared.
        if (!c.designs.empty()) {
            EXPECT_THAT(std::vector<int>(s.designPoints, s.designPoints + total), ElementsAreArray(c.designs));
            EXPECT_THAT(std::vector<float>(s.normalizedPoints, s.normalizedPoints + total),
                        ElementsAreArray(c.normalized));
        }
    }
}

TEST(BlendResources, FontBlendPositions)
{
    // Coordinates are stored design by design, one per axis, so with two axes the second design
    // begins at entry 2.
    struct Case {
        std::string value;
        FSBBlendParse result;
        std::vector<float> positions;
    };
    // This grammar is stricter than the map's: a leading blank passes, but a trailing one or one
    // just inside a bracket is refused. Sixteen designs are the most that fit; the last case has
    // seventeen.
    const Case cases[] = {
        {"[0 0] [1 0] [0 1] [1 1]", FSBBlendParse::Ok, {0, 0, 1, 0, 0, 1, 1, 1}},
        {" [0 0.5][1\t.25]", FSBBlendParse::Ok, {0, 0.5f, 1, 0.25f}},
        {repeat("[1 1] ", 15) + "[0 0]", FSBBlendParse::Ok, {}},
        {"[0 0] [1 0] ", FSBBlendParse::Syntax, {}},
        {"[0 0] [1]", FSBBlendParse::Syntax, {}},
        {"[0 0 0]", FSBBlendParse::Syntax, {}},
        {"[ 0 0]", FSBBlendParse::Syntax, {}},
        {"[0 -1]", FSBBlendParse::Syntax, {}},
        {"", FSBBlendParse::Syntax, {}},
        {repeat("[1 1] ", 16) + "[0 0]", FSBBlendParse::TooLarge, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 50));
        FSBBlendSource s;
        s.numAxes = 2;
        ASSERT_EQ(_FSBParseFontBlendPositions(c.value.c_str(), &s), c.result);
        if (c.result == FSBBlendParse::Ok && !c.positions.empty()) {
            // Eight coordinates over two axes are four designs. The sixteen-design case has no
            // expected positions and skips this block.
            EXPECT_EQ(s.numDesigns, static_cast<int>(c.positions.size() / 2));
            EXPECT_THAT(std::vector<float>(s.positions, s.positions + c.positions.size()),
                        ElementsAreArray(c.positions));
        }
    }
}

// ---------------------------------------------------------------------------
// Admitting data into the model

// Two axes: wt with the points (200, 0) (550, 0.5) (900, 1), wd with
// (700, 1) (300, 0); four master designs.
FSBBlendSource twoAxes()
{
    // A source the model accepts. Tests change single fields of the copy they get, so what is
    // filled in here has to stay valid as a whole.
    FSBBlendSource s;
    s.numAxes = 2;
    s.numDesigns = 4;
    strcpy(s.axisText, "wt wd ");
    const float positions[] = {0, 0, 1, 0, 0, 1, 1, 1};
    std::copy(std::begin(positions), std::end(positions), s.positions);
    s.pointCounts[0] = 3;
    s.pointCounts[1] = 2;
    // The first three points belong to wt and the last two to wd. The points of wd run downward on
    // purpose: the model has to find an axis's ends by the normalized 0 and 1, not by their place
    // in the list.
    const int designs[] = {200, 550, 900, 700, 300};
    const float normalized[] = {0, 0.5f, 1, 1, 0};
    std::copy(std::begin(designs), std::end(designs), s.designPoints);
    std::copy(std::begin(normalized), std::end(normalized), s.normalizedPoints);
    return s;
}

TEST(BlendData, TheModelKeepsEndsBreakPointsAndPositions)
{
    BlendDataRec* bd = _FSBMakeBlendData(twoAxes());
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->numAxes, 2);
    EXPECT_EQ(bd->numDesigns, 4);
    // Names are compared as pointers, so the model must hold the interned strings and not copies
    // of its own.
    EXPECT_EQ(bd->axisName[0], FSBInternName("wt"));
    EXPECT_EQ(bd->axisName[1], FSBInternName("wd"));
    // For wd the minimum is 300, the design value of its last point, because that point carries
    // the normalized 0.
    EXPECT_THAT(std::vector<int>(bd->minDesign, bd->minDesign + 2), ElementsAre(200, 300));
    EXPECT_THAT(std::vector<int>(bd->maxDesign, bd->maxDesign + 2), ElementsAre(900, 700));
    // The two ends are not counted as break points: wt has 3 - 2 = 1, at 550, and wd has 2 - 2 =
    // 0.
    EXPECT_THAT(std::vector<int>(bd->numBreakPoints, bd->numBreakPoints + 2), ElementsAre(1, 0));
    EXPECT_EQ(bd->breakDesign[0][0], 550);
    EXPECT_EQ(bd->breakNormalized[0][0], 0.5f);
    EXPECT_THAT(std::vector<float>(bd->designPositions, bd->designPositions + 8), ElementsAre(0, 0, 1, 0, 0, 1, 1, 1));
    EXPECT_EQ(bd->blends, nullptr);
    // The caller owns what _FSBMakeBlendData returns and gives it back here.
    _FSBFreeBlendData(bd);
}

TEST(BlendData, DataTheModelCannotHoldAreRefused)
{
    // The lambdas capture nothing, which lets them convert to plain function pointers. Each
    // changes one thing in a source that is otherwise valid, so a refusal can have no other cause.
    struct Case {
        const char* what;
        void (*spoil)(FSBBlendSource&);
    };
    // Entry 4 of the normalized points is the sole 0 of wd and entry 2 the sole 1 of wt; without
    // them an axis has no end to take. The memset leaves no terminating zero in the array, so
    // names must be read within its size. NaN compares false with every bound, so a plain range
    // check would let it through.
    const Case cases[] = {
        {"no axes", [](FSBBlendSource& s) { s.numAxes = 0; }},
        {"five axes", [](FSBBlendSource& s) { s.numAxes = 5; }},
        {"negative axes", [](FSBBlendSource& s) { s.numAxes = -1; }},
        {"no designs", [](FSBBlendSource& s) { s.numDesigns = 0; }},
        {"seventeen designs", [](FSBBlendSource& s) { s.numDesigns = 17; }},
        {"thirteen points", [](FSBBlendSource& s) { s.pointCounts[1] = 13; }},
        {"negative points", [](FSBBlendSource& s) { s.pointCounts[1] = -2; }},
        {"axis without its 0", [](FSBBlendSource& s) { s.normalizedPoints[4] = 0.25f; }},
        {"axis without its 1", [](FSBBlendSource& s) { s.normalizedPoints[2] = 0.75f; }},
        {"a name too few", [](FSBBlendSource& s) { strcpy(s.axisText, "wt "); }},
        {"a name too many", [](FSBBlendSource& s) { strcpy(s.axisText, "wt wd os "); }},
        {"unterminated names", [](FSBBlendSource& s) { memset(s.axisText, 'w', sizeof s.axisText); }},
        {"position not a number", [](FSBBlendSource& s) { s.positions[3] = NAN; }},
        {"map point not a number", [](FSBBlendSource& s) { s.normalizedPoints[1] = INFINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage done by one does not reach the next.
        FSBBlendSource s = twoAxes();
        c.spoil(s);
        EXPECT_EQ(_FSBMakeBlendData(s), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Coordinates

TEST(BlendCoordinates, NormalizeAndUnnormalizeThroughTheMap)
{
    FSBBlendSource s;
    s.numAxes = 3;
    s.numDesigns = 1;
    strcpy(s.axisText, "plain broken flat");
    s.pointCounts[0] = s.pointCounts[1] = s.pointCounts[2] = 2;
    // Replaces the 2 set just above: the middle axis has three points, which makes 2 + 3 + 2 = 7
    // entries in the arrays below.
    s.pointCounts[1] = 3;
    // plain: 200..900; broken: 0..1000 with (200, 0.5); flat: 300..300.
    const int designs[] = {200, 900, 0, 200, 1000, 300, 300};
    const float normalized[] = {0, 1, 0, 0.5f, 1, 0, 1};
    std::copy(std::begin(designs), std::end(designs), s.designPoints);
    std::copy(std::begin(normalized), std::end(normalized), s.normalizedPoints);
    BlendDataRec* bd = _FSBMakeBlendData(s);
    ASSERT_NE(bd, nullptr);

    struct Case {
        int axis;
        int design;
        float normalized;
    };
    // The plain axis goes on past its ends: 1250 gives (1250 - 200) / 700 = 1.5. On the broken
    // axis 600 lies in the second segment, 0.5 + 0.5 * 400 / 800 = 0.75. The flat axis has a range
    // of zero, which cannot be divided by, and gives 0 for any design tried.
    const Case toNormalized[] = {
        {0, 550, 0.5f},  {0, 200, 0.0f},  {0, 900, 1.0f},  {0, 1250, 1.5f}, {1, 100, 0.25f},
        {1, 600, 0.75f}, {1, 200, 0.5f},  {1, 1000, 1.0f}, {1, 0, 0.0f},    {2, 300, 0.0f},
        {2, 500, 0.0f},
    };
    for (const Case& c : toNormalized)
        EXPECT_FLOAT_EQ(_FSBNormalize(c.design, bd, c.axis), c.normalized) << c.axis << " " << c.design;

    // The way back uses the same segments: 0.2 on the plain axis is 200 + 0.2 * 700 = 340. On the
    // flat axis 0.7 still gives its one design, 300.
    const Case toDesign[] = {
        {0, 550, 0.5f}, {0, 340, 0.2f},  {0, 200, 0.0f},  {0, 900, 1.0f}, {1, 600, 0.75f},
        {1, 100, 0.25f}, {1, 200, 0.5f}, {1, 1000, 1.0f}, {2, 300, 0.7f},
    };
    for (const Case& c : toDesign)
        EXPECT_EQ(_FSBUnnormalize(c.normalized, bd, c.axis), c.design) << c.axis << " " << c.normalized;

    // Halves round upward; coordinates far off the map give the int's ends.
    bd->minDesign[0] = 0;
    // The first axis has no break points, so changing its two ends changes its whole map. With
    // 0..3 the coordinate 0.5 falls on 1.5, which must give 2.
    bd->maxDesign[0] = 3;
    EXPECT_EQ(_FSBUnnormalize(0.5f, bd, 0), 2);
    // Converting a float outside the range of int is undefined in C++, so the result has to be
    // limited before the conversion.
    EXPECT_EQ(_FSBUnnormalize(1e30f, bd, 0), INT_MAX);
    EXPECT_EQ(_FSBUnnormalize(-1e30f, bd, 0), INT_MIN);
    _FSBFreeBlendData(bd);
}

TEST(BlendCoordinates, InstanceNamesCarryEachAxisDesignValue)
{
    BlendDataRec* bd = _FSBMakeBlendData(twoAxes());
    ASSERT_NE(bd, nullptr);
    const int values[] = {700, 500};
    String name = _FSBGenFontName("SansMM", values, bd);
    EXPECT_STREQ(name, "SansMM_700_wt_500_wd");
    // This compares pointers where the line above compares text: the generated name has to be the
    // interned string.
    EXPECT_EQ(name, FSBInternName("SansMM_700_wt_500_wd"));

    std::string base(300, 'B');
    // The longest numbers an int can give, after a base name of 300 characters, so a name must not
    // be cut to a fixed length. The values are spelled as given, though they lie outside both
    // axes.
    const int extremes[] = {INT_MIN, INT_MAX};
    EXPECT_EQ(std::string(_FSBGenFontName(base.c_str(), extremes, bd)), base + "_-2147483648_wt_2147483647_wd");
    _FSBFreeBlendData(bd);
}

// ---------------------------------------------------------------------------
// The saved-blend file

TEST(BlendFileLines, FieldsEscapesAndValues)
{
    struct Case {
        std::string line;
        bool ok;
        std::vector<std::string> fields;
        std::vector<float> values;
    };
    // Four fields must each end in an unescaped comma, so "A,B,C,D" and "A,B,C,D\," fail. A
    // backslash keeps the next character, whatever it is. Values are looser: reading stops at the
    // first that is no number, a fifth is dropped, and fifty nines, beyond a float's range, give
    // no value while the line stays good. In "0.5.5" the second point ends the first number and is
    // passed over, leaving 5.
    const Case cases[] = {
        {"Sans MM,Regular,Bold Wide,SansMM_700_wt_500_wd,0.800000,0.600000", true,
         {"Sans MM", "Regular", "Bold Wide", "SansMM_700_wt_500_wd"}, {0.8f, 0.6f}},
        {"A\\,B,C\\\\D,\\E,F,", true, {"A,B", "C\\D", "E", "F"}, {}},
        {"A,B,C,D,0.5,x,0.7", true, {"A", "B", "C", "D"}, {0.5f}},
        {"A,B,C,D,1,2,3,4,5", true, {"A", "B", "C", "D"}, {1, 2, 3, 4}},
        {"A,B,C,D,.5,7.", true, {"A", "B", "C", "D"}, {0.5f, 7}},
        {"A,B,C,D,-0.250000", true, {"A", "B", "C", "D"}, {-0.25f}},
        {"A,B,C,D,0.5.5", true, {"A", "B", "C", "D"}, {0.5f, 5}},
        {"A,B,C,D," + std::string(50, '9'), true, {"A", "B", "C", "D"}, {}},
        {"A,B,C,D", false, {}, {}},
        {"A,B,C", false, {}, {}},
        {"A,B,C,D\\,", false, {}, {}},
        {"A,B,C,D\\", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        FSBBlendLine parsed;
        // The length is passed along, so the end of a line is given by the caller and not by a
        // terminating zero.
        ASSERT_EQ(_FSBParseBlendLine(c.line.data(), c.line.size(), &parsed), c.ok);
        if (!c.ok)
            continue;
        EXPECT_THAT((std::vector<std::string>{parsed.family, parsed.face, parsed.blend, parsed.fontName}),
                    ElementsAreArray(c.fields));
        EXPECT_THAT(std::vector<float>(parsed.values, parsed.values + parsed.valueCount), ElementsAreArray(c.values));
    }
}

TEST(BlendFileLines, AWrittenLineReadsBackTheSame)
{
    BlendDataRec* bd = _FSBMakeBlendData(twoAxes());
    ASSERT_NE(bd, nullptr);
    FontFamilyRec family{};
    family.name = const_cast<String>("Sans, MM");
    FontFaceRec face{};
    face.faceName = const_cast<String>("Reg\\ular");
    // The face's blend data tell the writer how many values to put out, two here.
    face.blendData = bd;
    BlendRec blend{};
    blend.blendName = const_cast<String>("Bold, Wide");
    blend.fontName = const_cast<String>("SansMM_700_wt_500_wd");
    blend.values[0] = 0.8f;
    blend.values[1] = -0.125f;
    blend.values[2] = 5;  // past the face's axes: not written

    std::string line = _FSBFormatBlendLine(family, face, blend);
    // Commas and backslashes inside names are escaped, as the parser needs. Values get six
    // decimals, enough for 0.8 and -0.125 to come back as the same floats.
    EXPECT_EQ(line, "Sans\\, MM,Reg\\\\ular,Bold\\, Wide,SansMM_700_wt_500_wd,0.800000,-0.125000\n");
    FSBBlendLine parsed;
    // The parser takes a line without its newline, which the writer adds, hence the length less
    // one.
    ASSERT_TRUE(_FSBParseBlendLine(line.data(), line.size() - 1, &parsed));
    EXPECT_EQ(parsed.family, family.name);
    EXPECT_EQ(parsed.face, face.faceName);
    EXPECT_EQ(parsed.blend, blend.blendName);
    EXPECT_EQ(parsed.fontName, blend.fontName);
    EXPECT_THAT(std::vector<float>(parsed.values, parsed.values + parsed.valueCount), ElementsAre(0.8f, -0.125f));
    _FSBFreeBlendData(bd);
}

TEST(BlendFilePlaces, DPSFONTRCThenTheHomeFileAndNothingWithoutAHome)
{
    using Files = std::vector<std::string>;
    // The order is the order of preference. The home file is added even when the first place is
    // given.
    EXPECT_EQ(_FSBBlendFileCandidates("/tmp/x/rc", "/home/u"), (Files{"/tmp/x/rc", "/home/u/.dpsfontrc"}));
    // A home directory that already ends in a slash gets no second one.
    EXPECT_EQ(_FSBBlendFileCandidates(nullptr, "/home/u/"), (Files{"/home/u/.dpsfontrc"}));
    // An empty variable counts as an unset one and adds no empty path.
    EXPECT_EQ(_FSBBlendFileCandidates("", "/home/u"), (Files{"/home/u/.dpsfontrc"}));
    EXPECT_EQ(_FSBBlendFileCandidates("/tmp/x/rc", ""), (Files{"/tmp/x/rc"}));
    EXPECT_THAT(_FSBBlendFileCandidates(nullptr, ""), IsEmpty());
}

}  // namespace
