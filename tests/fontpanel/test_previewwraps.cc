// The preview wraps: the sequences they send to the current context (their
// sizes and headers, and what they render to as text), and what they do in
// a real interpreter (Ghostscript in a child process) with a font
// downloaded through the download procedure they define.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "CaptureClient.h"
#include "DPSFontDownload.h"
#include "GhostscriptClient.h"
#include "PfaConversion.h"
#include "PreviewWraps.h"
#include "TestFiles.h"
#include "UrwFonts.h"
#include "dpsfontpanelwraps.h"

namespace {

const char* const kRow[PREVIEW_GLYPH_COUNT] = {
    "ampersand", "one", "two", "three", "H", "R", "a", "b", "e", "g", "h",
    "m", "n", "o", "r", "s", "u", "v", "x", "x", "x", "x"};

uint32_t be32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; i++)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The sequence a call sent, header and objects, and the characters after it.
struct Sent {
    std::string sequence;
    std::string characters;
};

Sent sentBy(const std::function<void()>& call)
{
    capture::reset();
    DPSContext ctx = capture::createContext();
    DPSSetContext(ctx);
    call();
    DPSFlushContext(ctx);
    Sent sent;
    bool inSequence = false;
    for (const std::string& write : capture::log(ctx).writes) {
        // User names are defined in text ahead of a wrap's first call.
        if (!write.empty() && static_cast<unsigned char>(write[0]) == 128) {
            sent.sequence = write;
            inSequence = true;
        } else if (inSequence) {
            sent.characters += write;
        }
    }
    DPSSetContext(nullptr);
    DPSDestroySpace(ctx->space);
    return sent;
}

TEST(PreviewWraps, SendOneSequenceOfTheirSizeWithTheTextAfterIt)
{
    std::string names;
    for (const char* name : kRow)
        names += name;
    const struct {
        const char* what;
        std::function<void()> call;
        size_t objectBytes;  // the sequence before the characters, header included
        std::string characters;
        bool longHeader;
    } cases[] = {
        {"RenderString", [] { RenderString(4, 36, "Hi (x)", 1); }, 104, "Hi (x)", true},
        {"RenderGlyph", [] { RenderGlyph(4, 36, "ampersand", 0); }, 104, "ampersand", true},
        {"RenderGlyphs", [] { RenderGlyphs(4, 36, kRow, 1); }, 424, names, true},
        {"CreateFont", [] { CreateFont(36, "NimbusRoman-Regular"); }, 48, "NimbusRoman-Regular",
         true},
        {"the installer's RenderString", [] { RenderStringUnguarded(0, 0, "Sample"); }, 64,
         "Sample", true},
        // The download procedure's strings are part of its fixed sequence.
        {"DownloadPS", [] { DownloadPS(); }, 444, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sent sent = sentBy(c.call);
        ASSERT_EQ(sent.sequence.size(), c.objectBytes);
        EXPECT_EQ(sent.characters, c.characters);
        if (c.longHeader) {
            EXPECT_EQ(sent.sequence[1], 0) << "the 8-byte header";
            EXPECT_EQ(be32(sent.sequence, 4), c.objectBytes + c.characters.size());
        } else {
            EXPECT_NE(sent.sequence[1], 0) << "the 4-byte header";
            EXPECT_EQ((static_cast<unsigned char>(sent.sequence[2]) << 8 |
                       static_cast<unsigned char>(sent.sequence[3])),
                      int(c.objectBytes));
        }
    }
}

// ---- As PostScript ------------------------------------------------------------

std::string rendered;

void collect(DPSContext, const char* buf, unsigned int count)
{
    rendered.append(buf, count);
}

// The text as words, without the user-name definitions ahead of a first call.
std::string words(const std::string& text)
{
    std::string plain = std::regex_replace(text, std::regex("\\d+ /\\S+ defineusername"), "");
    std::istringstream in(plain);
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

TEST(PreviewWraps, RenderAsTheirPostScript)
{
    DPSContext ctx = DPSCreateTextContext(collect, DPSDefaultErrorProc);
    ASSERT_NE(ctx, nullptr);
    DPSSetContext(ctx);
    std::string row;
    for (const char* name : kRow)
        row += std::string(" /") + name + " glyphshow";
    const struct {
        const char* what;
        std::function<void()> call;
        std::string postscript;
    } cases[] = {
        {"RenderString", [] { RenderString(4, 36.5, "a (b)", 1); },
         "mark { gsave 4 36.5 moveto (a \\(b\\)) show grestore } stopped true cleartomark"},
        {"RenderGlyph", [] { RenderGlyph(-2, 0, "ampersand", 0); },
         "mark { gsave -2 0 moveto /ampersand glyphshow grestore } stopped false cleartomark"},
        {"RenderGlyphs", [] { RenderGlyphs(4, 36, kRow, 7); },
         "mark { 4 36 moveto" + row + " } stopped true cleartomark"},
        {"CreateFont", [] { CreateFont(12, "Z003-MediumItalic"); },
         "/Z003-MediumItalic findfont 12 scalefont setfont"},
        {"the installer's RenderString", [] { RenderStringUnguarded(5, 6, "Sample"); },
         "gsave 5 6 moveto (Sample) show grestore"},
        {"DownloadPS", [] { DownloadPS(); },
         std::string("userdict /$Vorel$DPS$Lib$Dict 20 dict put $Vorel$DPS$Lib$Dict /DownloadPS { ") +
             dps::downloadProcedure + " } bind put"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rendered.clear();
        c.call();
        DPSFlushContext(ctx);
        EXPECT_EQ(words(rendered), words(c.postscript));
    }
    DPSSetContext(nullptr);
    DPSDestroyContext(ctx);
}

// ---- In an interpreter -----------------------------------------------------------

std::vector<std::string> errors;

void recordError(DPSContext, int code, unsigned long, unsigned long)
{
    errors.push_back(std::to_string(code));
}

class PreviewWrapsInGhostscript : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (gsclient::ghostscript().empty())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        ctx = gsclient::createContext(dir.path());
        ASSERT_NE(ctx, nullptr);
        ctx->errorProc = recordError;
        errors.clear();
        DPSSetContext(ctx);
    }

    void TearDown() override
    {
        DPSSetContext(nullptr);
        if (ctx)
            gsclient::destroyContext(ctx);
    }

    // The numbers the PostScript leaves on the stack, deepest first.
    std::vector<float> ask(const std::string& postscript, int count)
    {
        // Waiting reads what the interpreter said, error reports included.
        if (count == 0)
            return ask(postscript + " 0", 1);
        std::vector<float> values(static_cast<size_t>(count), -12345);
        std::vector<DPSResultRecord> table(static_cast<size_t>(count));
        for (int i = 0; i < count; i++)
            table[size_t(i)] = {DPSTypeFloat, -1, reinterpret_cast<char*>(&values[size_t(i)])};
        DPSSetResultTable(ctx, table.data(), unsigned(count));
        std::string print;
        for (int i = count - 1; i >= 0; i--)
            print += " " + std::to_string(i) + " printobject";
        DPSPrintf(ctx, "%s%s 0 %d printobject flush\n", postscript.c_str(), print.c_str(), count);
        DPSAwaitReturnValues(ctx);
        return values;
    }

    TempDir dir;
    DPSContext ctx = nullptr;
};

// The URW font, renamed so that the interpreter cannot know it already,
// downloaded through the procedure DownloadPS defines.
TEST_F(PreviewWrapsInGhostscript, DrawTheRowInTheDownloadedFontAtItsSize)
{
    std::string pfa = dir / "font.pfa";
    ASSERT_EQ(ConvertPfbToPfa((std::string(kUrwPfbDir) + "/NimbusSans-Regular.pfb").c_str(),
                              pfa.c_str(), nullptr),
              PFA_END_REACHED);
    std::string text = ReadWholeFile(pfa);
    size_t name = text.find("/FontName /NimbusSans-Regular");
    ASSERT_NE(name, std::string::npos);
    text.replace(name, 29, "/FontName /PreviewTestSans");
    WriteWholeFile(pfa, text);

    DownloadPS();
    ASSERT_TRUE(DPSDownloadFontFile(ctx, pfa.c_str(), 1));
    CreateFont(20, "PreviewTestSans");
    RenderGlyphs(4, 36, kRow, 1);
    std::map<std::string, int> widths = UrwGlyphWidths("NimbusSans-Regular");
    double advance = 0;
    for (const char* glyph : kRow)
        advance += widths.at(glyph) * 20 / 1000.0;
    std::vector<float> point = ask("currentpoint count", 3);
    EXPECT_NEAR(point[0], 4 + advance, 0.25) << "AFM widths are rounded";
    EXPECT_NEAR(point[1], 36, 0.01);
    EXPECT_EQ(point[2], 2) << "the row leaves nothing but the point's coordinates";

    // One glyph in its own gsave: the current point is where it was.
    ask("0 0 moveto", 0);
    RenderGlyph(10, 10, "H", 1);
    RenderString(10, 10, "HHH", 1);
    point = ask("currentpoint", 2);
    EXPECT_EQ(point[0], 0);
    EXPECT_EQ(point[1], 0);
    EXPECT_TRUE(errors.empty());
}

// Drawing that fails: the guarded wraps keep the error and the operands to
// themselves; the installer's RenderString lets the error through.
TEST_F(PreviewWrapsInGhostscript, OnlyTheUnguardedStringReportsAnError)
{
    // A font whose every glyph fails to build.
    ask("/PreviewFailing << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] "
        "/FontBBox [0 0 1000 1000] /Encoding StandardEncoding "
        "/BuildGlyph { 1 0 div } /BuildChar { 1 0 div } >> definefont pop", 0);
    CreateFont(12, "PreviewFailing");
    RenderString(0, 0, "fails", 1);
    RenderGlyph(0, 0, "a", 1);
    RenderGlyphs(0, 0, kRow, 1);
    EXPECT_EQ(ask("count", 1)[0], 0) << "operands left behind";
    EXPECT_TRUE(errors.empty());

    RenderStringUnguarded(0, 0, "fails");
    // The report may come during the wait that follows and cut it short;
    // that wait's results then arrive unasked for. One error either way.
    ask("clear", 0);
    ask("clear", 0);
    ASSERT_FALSE(errors.empty()) << gsclient::text(ctx);
    EXPECT_EQ(errors[0], std::to_string(DPS_ERR_POSTSCRIPT));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::to_string(DPS_ERR_POSTSCRIPT)), 1);
    for (const std::string& e : errors)
        EXPECT_TRUE(e == std::to_string(DPS_ERR_POSTSCRIPT) ||
                    e == std::to_string(DPS_ERR_RESULT_TAG)) << e;
}

} // namespace
