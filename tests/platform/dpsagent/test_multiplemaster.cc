// Multiple master fonts drawn as Ghostscript draws them: a font its FreeType
// bridge takes (four masters) through the bridge, whether the context defined
// it from its input, another context defined it from the shared copy, or
// makeblendedfont made an instance of either; a font the bridge refuses (two
// masters) by Ghostscript's own rasteriser, downloaded into shared memory as
// any other font. The fonts are made here, by t1asm, from their text.
#include "AgentFixture.h"

#include <fstream>

namespace agenttest {
namespace {

const unsigned long kBlack = 0x000000;
const unsigned long kWhite = 0xffffff;

// A multiple master font of 2 or 4 masters (one or two axes) whose glyphs
// are squares of 500 units: A drawn from the current point hsbw leaves, with
// no rmoveto (the point it starts from is part of the outline), B the same
// after "0 0 rmoveto". C is 300 units wide in the first master and 100 more
// in each further one, blended by the font's weights.
std::string multipleMasterText(const std::string& name, int masters)
{
    int axes = masters == 4 ? 2 : 1;
    std::string weights = "1", positions, bbox[4], axisTypes, maps, deltas, negated;
    for (int m = 1; m < masters; ++m) {
        weights += " 0";
        deltas += " " + std::to_string(100 * m);
        negated += " -" + std::to_string(100 * m);
    }
    for (int m = 0; m < masters; ++m) {
        positions += "[";
        for (int a = 0; a < axes; ++a)
            positions += std::string(a ? " " : "") + std::to_string((m >> a) & 1);
        positions += "] ";
        const char* sides[4] = {"0", "0", "1000", "1000"};
        for (int side = 0; side < 4; ++side)
            bbox[side] += std::string(m ? " " : "") + sides[side];
    }
    for (int a = 0; a < axes; ++a) {
        axisTypes += " /Axis" + std::to_string(a);
        maps += " [[0 0] [1000 1]]";
    }
    const std::string count = std::to_string(masters);
    return "%!PS-AdobeFont-1.0: " + name + " 001.000\n"
           "20 dict begin\n/FontName /" + name + " def\n/FontType 1 def\n/PaintType 0 def\n"
           "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 1000 1000} readonly def\n"
           "/Encoding StandardEncoding def\n/WeightVector [" + weights + "] def\n"
           "/$Blend {pop} bind def\n"
           "/Blend 3 dict dup begin\n/FontBBox {{" + bbox[0] + "} {" + bbox[1] + "} {" + bbox[2] +
           "} {" + bbox[3] + "}} def\n/Private 2 dict def\n/FontInfo 2 dict def\nend def\n"
           "/FontInfo 10 dict dup begin\n/FullName (" + name + ") def\n"
           "/BlendAxisTypes [" + axisTypes + "] def\n/BlendDesignPositions [" + positions + "] def\n"
           "/BlendDesignMap [" + maps + "] def\nend readonly def\n"
           "currentdict end\ncurrentfile eexec\n"
           "dup /Private 16 dict dup begin\n"
           "/RD{string currentfile exch readstring pop}executeonly def\n"
           "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
           "/lenIV 4 def\n/BlueValues [] def\n/password 5839 def\n/MinFeature {16 16} def\n"
           "/OtherSubrs [ {} {} {} {} ] def\n"
           "/Subrs 4 array\n"
           "dup 0 {\n\t3 0 callothersubr\n\tpop\n\tpop\n\tsetcurrentpoint\n\treturn\n} NP\n"
           "dup 1 {\n\t0 1 callothersubr\n\treturn\n} NP\n"
           "dup 2 {\n\t0 2 callothersubr\n\treturn\n} NP\n"
           "dup 3 {\n\treturn\n} NP\nND\n"
           "2 index /CharStrings 4 dict dup begin\n"
           "/.notdef {\n\t0 500 hsbw\n\tendchar\n} ND\n"
           "/A {\n\t0 700 hsbw\n\t500 0 rlineto\n\t0 500 rlineto\n\t-500 0 rlineto\n\tclosepath\n"
           "\tendchar\n} ND\n"
           "/B {\n\t0 700 hsbw\n\t0 0 rmoveto\n\t500 0 rlineto\n\t0 500 rlineto\n\t-500 0 rlineto\n"
           "\tclosepath\n\tendchar\n} ND\n"
           "/C {\n\t0 1200 hsbw\n\t0 0 rmoveto\n\t300" + deltas + " " + count + " 14 callothersubr\n"
           "\tpop\n\t0 rlineto\n\t0 500 rlineto\n\t-300" + negated + " " + count +
           " 14 callothersubr\n\tpop\n\t0 rlineto\n\tclosepath\n\tendchar\n} ND\n"
           "end\nend\nreadonly put\nnoaccess put\n"
           "dup /FontName get exch definefont pop\nmark currentfile closefile\ncleartomark\n";
}

class MultipleMasterTest : public AgentTest {
  protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        Window window = makeWindow(display, 10, 10, kWidth, kHeight, kWhite);
        pixmap = XCreatePixmap(display, window, kWidth, kHeight, unsigned(DefaultDepth(display, 0)));
        XSync(display, False);
    }
    void TearDown() override
    {
        XFreePixmap(display, pixmap);
        AgentTest::TearDown();
    }

    // The font as PFA, assembled by t1asm.
    std::string font(const std::string& name, int masters)
    {
        std::string text = _dir->file(name + ".txt"), out = _dir->file(name + ".pfa");
        std::ofstream(text) << multipleMasterText(name, masters);
        auto assembled = harness::runChild({"t1asm", "-a", text, out});
        EXPECT_TRUE(assembled.exited && assembled.exitCode == 0) << assembled.output;
        return readFile(out);
    }
    uint32_t context()
    {
        uint32_t cxid = createContext(pixmap, 0, 0, kHeight);
        run(cxid, "0 setobjectformat\n");
        return cxid;
    }
    // One glyph of a font at 100 units on a white page; what the context
    // said (errors) and the pixels.
    Pixels draw(uint32_t cxid, const std::string& font, char glyph, std::string* said)
    {
        auto got = run(cxid, "1 setgray 0 0 " + std::to_string(kWidth) + " " +
                                 std::to_string(kHeight) + " rectfill 0 setgray " + font +
                                 " 100 scalefont setfont 20 20 moveto (" + glyph + ") show flush\n");
        *said += outputOf(got, cxid);
        return capture(display, pixmap, kWidth, kHeight);
    }
    static long black(const Pixels& p)
    {
        long n = 0;
        for (unsigned long v : p.values)
            n += v == kBlack;
        return n;
    }

    static const int kWidth = 300, kHeight = 150;
    Pixmap pixmap = 0;
};

TEST_F(MultipleMasterTest, AGlyphWithoutAMovetoDrawsWholeInEveryCopyOfTheFont)
{
    const std::string program = font("AgentFourMasters", 4);
    // The context that downloads the font defines it from its program;
    // another one defines it from the shared copy.
    uint32_t own = context();
    ASSERT_EQ(downloadShared(own, program), "true");
    uint32_t other = context();
    const std::string instance = " [0.25 0.25 0.25 0.25] makeblendedfont /AgentQuarter exch definefont";
    struct Case {
        const char* what;
        uint32_t cxid;
        std::string font;
    } cases[] = {
        {"the font its program defined", own, "/AgentFourMasters findfont"},
        {"the shared copy", other, "/AgentFourMasters findfont"},
        {"an instance of the font", own, "/AgentFourMasters findfont" + instance},
        {"an instance of the shared copy", other, "/AgentFourMasters findfont" + instance},
    };
    for (const Case& c : cases) {
        std::string said;
        Pixels withMoveto = draw(c.cxid, c.font, 'B', &said);
        Pixels without = draw(c.cxid, c.font, 'A', &said);
        EXPECT_EQ(said, "") << c.what;
        // A square of 50 pixels: its start point lost, it would be half of it.
        EXPECT_NEAR(black(withMoveto), 50 * 50, 200) << c.what;
        EXPECT_EQ(black(without), black(withMoveto)) << c.what;
        EXPECT_TRUE(without.values == withMoveto.values) << c.what;
    }
    // Drawn through the bridge, the instances are still blends of their
    // weights: the last master's C is twice as wide as the first's.
    std::string said;
    long first = black(draw(other, "/AgentFourMasters findfont [1 0 0 0] makeblendedfont "
                                   "/AgentFirst exch definefont", 'C', &said));
    long last = black(draw(other, "/AgentFourMasters findfont [0 0 0 1] makeblendedfont "
                                  "/AgentLast exch definefont", 'C', &said));
    EXPECT_EQ(said, "");
    EXPECT_NEAR(double(last) / double(first), 2.0, 0.1) << first << " " << last;
}

TEST_F(MultipleMasterTest, AFontTheBridgeRefusesIsDownloadedIntoSharedMemoryAndBlended)
{
    // Two masters: Ghostscript's own rasteriser draws it, in the context
    // that downloaded it and from the shared copy.
    uint32_t own = context();
    ASSERT_EQ(downloadShared(own, font("AgentTwoMasters", 2)), "true");
    uint32_t other = context();
    std::string said;
    long plain = black(draw(other, "/AgentTwoMasters findfont", 'C', &said));
    long blended = black(draw(other, "/AgentTwoMasters findfont [0 1] makeblendedfont "
                                     "/AgentSecond exch definefont", 'C', &said));
    long square = black(draw(own, "/AgentTwoMasters findfont", 'B', &said));
    EXPECT_EQ(said, "");
    EXPECT_NEAR(square, 50 * 50, 200);
    EXPECT_NEAR(double(blended) / double(plain), 4.0 / 3.0, 0.1) << plain << " " << blended;
}

}  // namespace
}  // namespace agenttest
