// Wraps against a real interpreter: Ghostscript in a child process reads
// the sequences the wraps send and answers with printobject. Fonts are the
// machine's URW fonts, converted to PFA by the project's own converter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "FontFixtures.h"
#include "GhostscriptClient.h"
#include "PfaConversion.h"
#include "TestFiles.h"
#include "dpsfontpanelwraps.h"
#include "dpsops.h"

namespace {

// The symbol font is small and has its own encoding; it is renamed so that
// the interpreter cannot already know it.
const char *const FONT_FILE = "StandardSymbolsPS";
const char *const DOWNLOADED_NAME = "WrapsDownloadedSymbols";

// Advance widths by character code, from the font's AFM file.
std::map<int, int> afmWidths(const std::string &afmPath)
{
    std::map<int, int> widths;
    std::istringstream lines(ReadWholeFile(afmPath));
    for (std::string line; std::getline(lines, line);) {
        int code, width;
        if (sscanf(line.c_str(), "C %d ; WX %d ;", &code, &width) == 2 && code >= 0)
            widths[code] = width;
    }
    return widths;
}

class GhostscriptWraps : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gsclient::ghostscript().empty())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        ctx = gsclient::createContext(dir.path());
        ASSERT_NE(ctx, nullptr);
        // What registering a context for sharing does first.
        DPSPrintf(ctx, "userdict /$Vorel$DPS$Lib$Dict 20 dict put\n");
        _DPSFDefineFontEnumFunctions(ctx);
    }

    void TearDown() override
    {
        if (ctx)
            gsclient::destroyContext(ctx);
    }

    // The integer the PostScript leaves on the stack.
    int askInt(const std::string &postscript)
    {
        int value = -12345;
        DPSResultRecord table[1] = {{DPSTypeInt, -1, reinterpret_cast<char *>(&value)}};
        DPSSetResultTable(ctx, table, 1);
        DPSPrintf(ctx, "%s 0 printobject 0 1 printobject flush\n", postscript.c_str());
        DPSAwaitReturnValues(ctx);
        return value;
    }

    // The real URW font as PFA, renamed, with `extra` inserted after `after`.
    std::string writeFont(const std::string &file, const std::string &after = "",
                          const std::string &extra = "")
    {
        std::string pfa = dir / (file + ".pfa");
        char *failing = nullptr;
        EXPECT_EQ(ConvertPfbToPfa((std::string(kUrwPfbDir) + "/" + FONT_FILE + ".pfb").c_str(),
                                  pfa.c_str(), &failing),
                  PFA_END_REACHED);
        free(failing);
        std::string text = ReadWholeFile(pfa);
        const std::string oldName = std::string("/FontName /") + FONT_FILE + " ";
        size_t at = text.find(oldName);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            text.replace(at, oldName.size(), std::string("/FontName /") + DOWNLOADED_NAME + " ");
        if (!after.empty()) {
            at = text.find(after);
            EXPECT_NE(at, std::string::npos);
            if (at != std::string::npos)
                text.insert(at + after.size(), extra);
        }
        WriteWholeFile(pfa, text);
        return pfa;
    }

    bool resident(const char *font)
    {
        int answer = -1;
        _DPSFIsFontResident(ctx, font, &answer);
        EXPECT_NE(answer, -1);
        return answer == 1;
    }

    TempDir dir;
    DPSContext ctx = nullptr;
};

TEST_F(GhostscriptWraps, DownloadedFontIsDefinedAndMeasuresAsItsMetrics)
{
    std::string pfa = writeFont("good");
    EXPECT_FALSE(resident(DOWNLOADED_NAME));
    int dictDepth = askInt("countdictstack"), depth = askInt("count");

    ASSERT_EQ(DPSDownloadFontFile(ctx, pfa.c_str(), 1), 1) << gsclient::text(ctx);
    EXPECT_TRUE(resident(DOWNLOADED_NAME));
    EXPECT_EQ(askInt("countdictstack"), dictDepth);
    EXPECT_EQ(askInt("count"), depth);
    int shared = -1;
    DPScurrentshared(ctx, &shared);
    EXPECT_EQ(shared, 0) << "the allocation mode is restored";

    // The interpreter measures the text with the downloaded outlines.
    std::map<int, int> widths = afmWidths(std::string(kUrwAfmDir) + "/" + FONT_FILE + ".afm");
    const char text[] = "abc ab";
    double expected = 0;
    for (const char *c = text; *c; c++)
        expected += widths.at(static_cast<unsigned char>(*c)) * 100 / 1000.0;
    float dx = -1, dy = -1, left = -1, right = -1, top = -1, bottom = -1;
    int failed = -1;
    _DPSFGetTextDimensions(ctx, text, DOWNLOADED_NAME, 100, 10, 20, &dx, &dy, &left, &right, &top,
                           &bottom, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_NEAR(dx, expected, 0.05);
    EXPECT_EQ(dy, 0);
    EXPECT_LT(left, right);
    EXPECT_LT(bottom, 20) << "beta descends below the baseline";
    EXPECT_GT(top, 20);
    float width = -1, shownLeft = -1, shownRight = -1, shownTop = -1, shownBottom = -1;
    _DPSFShowTextAndGetDimensions(ctx, text, DOWNLOADED_NAME, 100, 10, 20, &width, &shownLeft,
                                  &shownRight, &shownTop, &shownBottom);
    EXPECT_FLOAT_EQ(width, dx);
    EXPECT_FLOAT_EQ(shownLeft, left);
    EXPECT_FLOAT_EQ(shownTop, top);

    // Listed among the server's fonts, with its information; reading it
    // leaves a font that was already defined in place.
    int count = -1, totalLength = -1;
    _DPSFEnumFonts(ctx, &count, &totalLength);
    ASSERT_GT(count, 0);
    ASSERT_GT(totalLength, 0);
    std::vector<char> names(size_t(totalLength) + 8, '\x7f');
    _DPSFGetAllFontNames(ctx, count, totalLength, names.data());
    EXPECT_EQ(names[size_t(totalLength)], '\x7f') << "nothing past the buffer size";
    std::istringstream list(std::string(names.data(), size_t(totalLength)));
    int index = -1, i = 0;
    for (std::string name; list >> name; i++)
        if (name == DOWNLOADED_NAME)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(i, count);
    char family[DPSF_FONT_INFO_SIZE] = "?", fullName[DPSF_FONT_INFO_SIZE] = "?",
         weight[DPSF_FONT_INFO_SIZE] = "?";
    int blended = -1, isResident = -1;
    failed = -1;
    _DPSFGetFontInfo(ctx, index, 0, family, fullName, weight, &blended, &isResident, &failed);
    EXPECT_STREQ(family, "Standard Symbols PS");
    EXPECT_STREQ(fullName, "Standard Symbols PS");
    EXPECT_STREQ(weight, "Regular");
    EXPECT_EQ(blended, 0);
    EXPECT_EQ(isResident, 1);
    EXPECT_EQ(failed, 0);
    _DPSFFreeFontInfo(ctx);
    EXPECT_TRUE(resident(DOWNLOADED_NAME));
    EXPECT_EQ(askInt("$Vorel$DPS$Lib$Dict /FontDict known { 1 } { 0 } ifelse"), 0);

    // Undefined again from shared VM, as the font selection box drops fonts.
    _DPSFUndefineFont(ctx, DOWNLOADED_NAME, 1);
    EXPECT_FALSE(resident(DOWNLOADED_NAME));
    EXPECT_EQ(askInt("count"), depth);
    EXPECT_EQ(gsclient::text(ctx), "");
}

TEST_F(GhostscriptWraps, BrokenFontFailsAndLeavesTheStacksAsTheyWere)
{
    // The error comes inside the FontInfo dictionary: two dictionaries are
    // open and five operands are on the stack when it is raised.
    std::string pfa = writeFont("broken", "/FontInfo 12 dict dup begin\n", "/Bogus 1 0 div\n");
    DPSPrintf(ctx, "(first) (second) 42\n");
    int dictDepth = askInt("countdictstack"), depth = askInt("count");

    EXPECT_EQ(DPSDownloadFontFile(ctx, pfa.c_str(), 1), 0);

    EXPECT_EQ(askInt("countdictstack"), dictDepth);
    EXPECT_EQ(askInt("count"), depth);
    EXPECT_EQ(askInt("dup"), 42);
    EXPECT_FALSE(resident(DOWNLOADED_NAME));
    // The rest of the font program was skipped, not run as commands.
    EXPECT_EQ(gsclient::text(ctx), "");
}

TEST_F(GhostscriptWraps, OperatorWrapsStoreWhatTheInterpreterAnswers)
{
    DPSsetrgbcolor(ctx, 0.25, 0.5, 0.75);
    float r = -1, g = -1, b = -1;
    DPScurrentrgbcolor(ctx, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.75f);

    DPSsetgray(ctx, 0.5);
    float gray = -1;
    DPScurrentgray(ctx, &gray);
    EXPECT_FLOAT_EQ(gray, 0.5f);

    // y is printed first and still lands in the second pointer.
    DPSPrintf(ctx, "newpath 10 20 moveto\n");
    float x = -1, y = -1;
    DPScurrentpoint(ctx, &x, &y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 20);

    DPSsetlinecap(ctx, 2);
    int cap = -1;
    DPScurrentlinecap(ctx, &cap);
    EXPECT_EQ(cap, 2);

    DPSsetstrokeadjust(ctx, 7);
    int adjust = -1;
    DPScurrentstrokeadjust(ctx, &adjust);
    EXPECT_EQ(adjust, 1);

    const float pattern[3] = {3, 4, 5};
    DPSsetdash(ctx, pattern, 3, 2.0);
    DPScurrentdash(ctx);
    EXPECT_EQ(askInt("cvi exch dup length 100 mul exch 2 get cvi 10 mul add add"), 352);
    DPSsetdash(ctx, pattern, 0, 0);
    DPScurrentdash(ctx);
    EXPECT_EQ(askInt("pop length"), 0);

    // The origin moves by the matrix, measured in the space before it.
    const float m[6] = {2, 0, 0, 3, 10, 20};
    DPSPrintf(ctx, "/wrapsBefore matrix currentmatrix def\n");
    DPSgsave(ctx);
    DPSconcat(ctx, m);
    EXPECT_EQ(askInt("3 5 transform wrapsBefore itransform cvi exch cvi 1000 mul add"), 16035);
    DPSgrestore(ctx);
    EXPECT_EQ(askInt("3 5 transform wrapsBefore itransform cvi exch cvi 1000 mul add"), 3005);

    char version[20];
    memset(version, '#', sizeof version);
    DPSversion(ctx, sizeof version, version);
    std::string answer(version, strcspn(version, "#"));
    EXPECT_FALSE(answer.empty());
    EXPECT_GT(atof(answer.c_str()), 0);

    int level = -1, used = -1, maximum = -1;
    DPSvmstatus(ctx, &level, &used, &maximum);
    EXPECT_GE(level, 0);
    EXPECT_GT(used, 0);
    EXPECT_GE(maximum, 0);

    // A file run by name, then one of its definitions taken out again.
    WriteWholeFile(dir / "defs.ps", "/wrapsRan 42 def\n");
    DPSrun(ctx, (dir / "defs.ps").c_str());
    EXPECT_EQ(askInt("wrapsRan"), 42);
    DPSPrintf(ctx, "userdict\n");
    DPSundef(ctx, "wrapsRan");
    EXPECT_EQ(askInt("userdict /wrapsRan known { 1 } { 0 } ifelse"), 0);

    EXPECT_EQ(gsclient::text(ctx), "");
}

} // namespace
