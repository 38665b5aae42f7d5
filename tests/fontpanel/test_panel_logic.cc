// The arithmetic and rules of the font sampler and the font creator that
// need no window: master weights of a blend, the OpticalSize value taken
// from a size, blend names as typed, the typographic filters over URW full
// names, and where the sampler puts its lines and columns.
#include <gtest/gtest.h>

#include "FontCreatorP.h"
#include "FontSamplerP.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(CreatorWeights, EachMasterWeighsTheProductOfItsCornersAndTheFirstTakesTheRest)
{
    float twoAxes[] = {0, 0, 1, 0, 0, 1, 1, 1};
    float oneAxis[] = {0, 1};
    float mixed[] = {0, 0, 1, 0, 0, 1};  // three masters on two axes
    struct Case {
        int axes, designs;
        float* positions;
        std::vector<float> x, weights;
    } cases[] = {
        {2, 4, twoAxes, {0.25f, 0.5f}, {0.375f, 0.125f, 0.375f, 0.125f}},
        {2, 4, twoAxes, {0, 0}, {1, 0, 0, 0}},
        {2, 4, twoAxes, {1, 1}, {0, 0, 0, 1}},
        {1, 2, oneAxis, {0.3f}, {0.7f, 0.3f}},
        {2, 3, mixed, {0.5f, 0.5f}, {0.5f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        BlendDataRec bd = {};
        bd.numAxes = c.axes;
        bd.numDesigns = c.designs;
        bd.designPositions = c.positions;
        float weights[FSB_MAX_DESIGNS] = {};
        _FSBCreatorWeights(&bd, c.x.data(), weights);
        for (int d = 0; d < c.designs; d++)
            EXPECT_FLOAT_EQ(weights[d], c.weights[static_cast<std::size_t>(d)]) << "design " << d;
    }
}

TEST(CreatorOpticalSize, TheSizeIsRoundedAndKeptWithinTheAxis)
{
    struct Case {
        const char* size;
        int value;
    } cases[] = {{"11.6", 12}, {"11.4", 11}, {"10.5", 11}, {"4", 6}, {"200", 72}, {"72", 72}, {"99999", 72}};
    for (const Case& c : cases)
        EXPECT_EQ(_FSBOpticalSizeValue(c.size, 6, 72), c.value) << c.size;
}

TEST(CreatorNames, OnlyLettersDigitsPunctuationAndBlanksAreKept)
{
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"Bold\tWide", "BoldWide"}, {"700 wt, 500 wd", "700 wt, 500 wd"}, {"\t\n", ""},
                 {"A\x01\x7f" "B", "AB"}, {"   ", ""}, {" \t ", ""}, {" x ", " x "}};
    for (const Case& c : cases)
        EXPECT_EQ(_FSBCleanBlendName(c.typed), c.kept) << c.typed;
}

int row(const char* name)
{
    for (int i = 0; _FSBFilters[i].name; i++)
        if (!strcmp(_FSBFilters[i].name, name))
            return i;
    ADD_FAILURE() << "no filter row " << name;
    return 0;
}

bool passes(const char* fullName, std::vector<const char*> set, const char* text = "")
{
    std::vector<Boolean> flags(static_cast<std::size_t>(_FSBFilterCount()), False);
    for (const char* name : set)
        flags[static_cast<std::size_t>(row(name))] = True;
    return _FSBFontPassesFilters(fullName, flags.data(), text);
}

TEST(SamplerFilters, TheTableHasItsGroupsAndSeparators)
{
    EXPECT_EQ(_FSBFilterCount(), 21);
    const int* groups = _FSBFilterGroupStarts();
    EXPECT_EQ(groups[0], 0);
    EXPECT_EQ(row("condensed"), groups[1]);
    EXPECT_EQ(row("light"), groups[2]);
    EXPECT_EQ(groups[3], -1);
    for (const char* separator : {"separator1", "separator2", "separator3"})
        EXPECT_EQ(_FSBFilters[row(separator)].words[0], nullptr);
}

TEST(SamplerFilters, FullNamesPassOrFail)
{
    struct Case {
        const char* fullName;
        std::vector<const char*> set;
        const char* text;
        bool pass;
    } cases[] = {
        // Every set group must match; nothing set and no text passes nothing.
        {"Times Bold Italic", {"italic", "bold"}, "", true},
        {"Times Bold", {"italic", "bold"}, "", false},
        {"Times Italic", {"italic", "bold"}, "", false},
        {"Nimbus Roman Bold", {}, "", false},
        {"Nimbus Roman Bold", {}, "Roman", true},
        {"Nimbus Sans Bold", {}, "Roman", false},
        {"Nimbus Roman Bold", {"bold"}, "roman", false},
        // Roman: neither italic nor symbol.
        {"Nimbus Roman", {"roman"}, "", true},
        {"Nimbus Roman Italic", {"roman"}, "", false},
        {"Standard Symbols PS", {"roman"}, "", true},
        {"Symbol", {"roman"}, "", false},
        // Medium: its own words, or no weight word at all.
        {"Optima", {"medium"}, "", true},
        {"Optima Bold", {"medium"}, "", false},
        {"Optima Roman", {"medium"}, "", true},
        {"URW Bookman Light", {"medium"}, "", false},
        // Black: Ultra counts unless Compressed or Light follows.
        {"Helvetica Ultra Compressed", {"black"}, "", false},
        {"Futura Ultra", {"black"}, "", true},
        {"Bodoni Poster", {"black"}, "", true},
        {"Futura Ultra Bold", {"black"}, "", true},
        // A word counts only before a blank or the end.
        {"Nimbus Sans Narrow Oblique", {"condensed", "italic"}, "", true},
        {"Nimbus Sans Narrowish", {"condensed"}, "", false},
        {"URW Bookman Demi Italic", {"demi"}, "", true},
        {"C059 Bold Italic", {"italic"}, "Bold", true},
        {"Z003 Medium Italic", {"script"}, "", false},
        {"Vorel MM Regular Wide", {"medium"}, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passes(c.fullName, c.set, c.text), c.pass) << c.fullName << " / " << c.text;
}

TEST(SamplerLayout, LinesGoDownAColumnThenANewColumnStartsRightOfTheWidest)
{
    // An area 100 units high and 200 wide; size 24: lines 30 apart.
    int x = 5, y = 100, width = 0;
    ASSERT_TRUE(_FSBPlaceSample(100, 200, 24, &x, &y, &width));
    EXPECT_EQ(y, 70);
    EXPECT_EQ(x, 5);
    width = 40;
    ASSERT_TRUE(_FSBPlaceSample(100, 200, 24, &x, &y, &width));
    EXPECT_EQ(y, 40);
    ASSERT_TRUE(_FSBPlaceSample(100, 200, 24, &x, &y, &width));
    EXPECT_EQ(y, 10);
    // Below the bottom: a new column 6 units right of the widest sample.
    ASSERT_TRUE(_FSBPlaceSample(100, 200, 24, &x, &y, &width));
    EXPECT_EQ(x, 5 + 40 + 6);
    EXPECT_EQ(y, 70);
    EXPECT_EQ(width, 0);

    // A column past the right edge: no room.
    x = 150, y = 10, width = 60;
    EXPECT_FALSE(_FSBPlaceSample(100, 200, 24, &x, &y, &width));
    // A size whose first line lies below the bottom: no room at once.
    x = 5, y = 100, width = 0;
    EXPECT_FALSE(_FSBPlaceSample(100, 200, 96, &x, &y, &width));
}

}  // namespace
