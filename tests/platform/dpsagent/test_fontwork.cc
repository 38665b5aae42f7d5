// Font work that runs too long: a font program, or the glyphs of a font a
// client made, that loop for ever. The agent ends the context's process and
// replaces it: the work is given up (the download fails, the glyph operator
// raises timeout), no process is left behind, the client gets its answer,
// and the context goes on with what it had set up. PostScript that loops
// outside font work is left to loop.
#include "AgentFixture.h"

#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace agenttest {
namespace {

// A Type 3 font whose glyphs loop for ever; and one whose glyphs are drawn.
std::string loopingGlyphs(const std::string& name)
{
    return "/" + name + " 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
           "/FontBBox [0 0 1000 1000] def /Encoding StandardEncoding def\n"
           "/BuildChar { pop pop { } loop } bind def end definefont pop\n";
}
const std::string kSquareGlyphs =
    "/SquareGlyphs 10 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def\n"
    "/FontBBox [0 0 1000 1000] def /Encoding StandardEncoding def\n"
    "/BuildChar { pop pop 1000 0 0 0 1000 1000 setcachedevice 0 0 1000 1000 rectfill } bind def\n"
    "end definefont pop\n";

// How long the agent lets font work run (its README's "a few seconds").
const int kFontWorkMs = 4000;
// Long enough for that limit and a loaded machine, never a measure of speed.
const int kAnswerMs = 30000;

class FontWorkTest : public AgentTest {
  protected:
    // The pids the agent logged for context number `id`, first to last.
    std::vector<pid_t> processesOf(int id)
    {
        std::vector<pid_t> pids;
        std::istringstream lines(log());
        std::string prefix = "context " + std::to_string(id) + " pid=";
        for (std::string line; std::getline(lines, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                pids.push_back(pid_t(std::atoi(line.c_str() + prefix.size())));
        return pids;
    }

    // Whether the process has gone (and been waited for) within ms.
    static bool goneWithin(pid_t pid, int ms)
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (kill(pid, 0) != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return kill(pid, 0) != 0;
    }

    // The output of a batch that answers: it waits as the library's wraps do.
    std::string answer(uint32_t cxid, const std::string& postscript, const std::string& last)
    {
        client->giveInput(cxid, postscript);
        return messages->outputUntil(cxid, last, kAnswerMs);
    }

    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // Waits until the context has a spare made since its last process ended.
    bool waitForSpare()
    {
        for (int waited = 0; waited < kAnswerMs; waited += 20) {
            std::string text = log();
            size_t ended = text.rfind("is ended");
            if (text.find("a spare, pid", ended == std::string::npos ? 0 : ended) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    int status(uint32_t cxid)
    {
        client->getStatus(cxid);
        Unit reply = client->read();
        EXPECT_TRUE(reply.received && !reply.error);
        return reply.code;
    }

    // The status once the input sent has run: the output a batch flushes
    // may arrive before the context has counted the end of that batch.
    int statusOnceRun(uint32_t cxid)
    {
        int code = status(cxid);
        for (int waited = 0; code == 1 && waited < kAnswerMs; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            code = status(cxid);
        }
        return code;
    }
};

// A font program that loops while it is read: the download fails, and the
// context still has its definitions, its user names, the fonts it loaded
// before and its drawable.
TEST_F(FontWorkTest, ALoopingFontProgramFailsItsDownloadAndTheContextKeepsWhatItSetUp)
{
    Window window = makeWindow(display, 0, 0, 60, 60, 0xFFFFFF);
    uint32_t cxid = createContext(window, 0, 0, 60);
    std::string font = pfa("NimbusSans-Bold");
    size_t name = font.find("/FontName /NimbusSans-Bold");
    ASSERT_NE(name, std::string::npos);
    font.replace(name, 26, "/FontName /AgentKeptSans");

    // What the client sets up first: definitions, a font in private memory.
    client->giveInput(cxid, "0 setobjectformat\n" + kDefineDownload + "/kept 42 def\n");
    client->giveInput(cxid, "$Vorel$DPS$Lib$Dict /DownloadPS get false setshared\nexec\n");
    client->giveInput(cxid, font + kTrailer);
    EXPECT_EQ(outputOf(run(cxid, kFinishDownload + "clear (kept) print flush\n"), cxid),
              "true 3 0 kept");
    std::vector<pid_t> before = processesOf(1);
    ASSERT_EQ(before.size(), 1u) << log();
    // Its spare is made as it waits; what comes after, the spare runs again.
    ASSERT_TRUE(waitForSpare()) << log();
    client->giveInput(cxid, "/later 7 def\n");

    // A program that never ends.
    client->giveInput(cxid, kStartDownload);
    client->giveInput(cxid, "%!PS-AdobeFont-1.0: Looping 001\n/x 1 def { } loop\n" + kTrailer);
    std::string text = answer(cxid, kFinishDownload + "clear (done) print flush\n", "done");
    EXPECT_EQ(text, "false 3 0 done");

    // Its process has gone; another runs it with what it had.
    std::vector<pid_t> after = processesOf(1);
    ASSERT_EQ(after.size(), 2u) << log();
    EXPECT_TRUE(goneWithin(before[0], 10000)) << "process " << before[0] << " left behind";
    EXPECT_EQ(kill(after[1], 0), 0);
    EXPECT_EQ(outputOf(run(cxid, "kept =only ( ) print later =only ( ) print "
                                 "/AgentKeptSans findfont /FontName get =only ( ) print "
                                 "$Vorel$DPS$Lib$Dict /DownloadPS known =only flush\n"),
                       cxid),
              "42 7 AgentKeptSans true");
    run(cxid, "0 setgray 0 0 20 20 rectfill\n");
    Pixels pixels = capture(display, window, 60, 60);
    EXPECT_EQ(pixels.at(10, 50) & 0xFFFFFF, 0u) << "drawn in its window";
    EXPECT_EQ(pixels.at(40, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(statusOnceRun(cxid), 2);
    XDestroyWindow(display, window);
}

// Glyphs that loop: the glyph operator gives up with a timeout error, which
// a wrap's stopped catches and a bare operator reports; each time the
// context goes on, and a font whose glyphs are drawn still draws. A font
// whose glyphs ran too long once is not tried again.
TEST_F(FontWorkTest, LoopingGlyphsGiveUpWithATimeoutErrorAndTheContextGoesOn)
{
    uint32_t cxid = createContext(0);
    run(cxid, "0 setobjectformat\n" + loopingGlyphs("LoopA") + loopingGlyphs("LoopB") +
                  loopingGlyphs("LoopC") + kSquareGlyphs);
    struct Case {
        const char* what;
        std::string postscript, expected;  // the expected output ends in "|"
        bool replaced;                     // a process was ended for it
    } cases[] = {
        {"show in a wrap",
         "mark { /LoopA 20 selectfont 10 10 moveto (ab) show } stopped "
         "{ $error /errorname get =only } { (drawn) print } ifelse cleartomark (|) print flush\n",
         "timeout|", true},
        {"stringwidth in a wrap",
         "mark { /LoopB 20 selectfont (ab) stringwidth } stopped "
         "{ $error /errorname get =only } { (measured) print } ifelse cleartomark (|) print flush\n",
         "timeout|", true},
        // Its report goes with the next flush.
        {"a bare show", "/LoopC 20 selectfont 10 10 moveto (a) show (|) print flush\n",
         "%%[ Error: timeout; OffendingCommand: show ]%%\n|", true},
        {"a font drawn after them",
         "/SquareGlyphs 20 selectfont 0 0 moveto (a) show currentpoint pop =only (|) print flush\n",
         "20.0|", false},
        {"a font that ran too long before",
         "mark { /LoopA 20 selectfont 10 10 moveto (a) show } stopped "
         "{ $error /errorname get =only } { (drawn) print } ifelse cleartomark (|) print flush\n",
         "timeout|", false},
    };
    size_t replaced = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(answer(cxid, c.postscript, "|"), c.expected) << c.what;
        replaced += c.replaced;
        EXPECT_EQ(count(log(), "is ended"), replaced) << c.what;
        // Waiting for input after font work, it has a spare, which takes
        // over next time and runs only what came after it.
        ASSERT_TRUE(waitForSpare()) << c.what;
    }
    EXPECT_EQ(count(log(), "its spare takes over"), 2u) << log();
    // Each ended process is gone.
    std::vector<pid_t> pids = processesOf(1);
    ASSERT_EQ(pids.size(), 4u) << log();
    for (size_t i = 0; i + 1 < pids.size(); ++i)
        EXPECT_TRUE(goneWithin(pids[i], 10000)) << "process " << pids[i] << " left behind";
    EXPECT_EQ(statusOnceRun(cxid), 2);
}

// What a replacement runs again is run quietly, whatever the agent's shared
// fonts were then and are now: a font the context asked for before it was
// shared, then downloaded into shared memory, is found shared when its input
// runs again. Each wrap's results come once, in order, and nothing drawn
// before is drawn again, however often the context is replaced.
TEST_F(FontWorkTest, WhatAReplacementRunsAgainSaysNothingTwice)
{
    Window window = makeWindow(display, 0, 100, 60, 60, 0xFFFFFF);
    uint32_t cxid = createContext(window, 0, 0, 60);
    run(cxid, "0 setobjectformat\n" + kDefineDownload + kSquareGlyphs +
                  "/SquareGlyphs 20 selectfont 0 0 moveto (a) show\n");
    std::string sans = pfa("NimbusSans-Regular");
    size_t name = sans.find("/FontName /NimbusSans-Regular");
    ASSERT_NE(name, std::string::npos);
    const int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(waitForSpare()) << log();
        std::string font = "ReplayShared" + std::to_string(round);
        std::string program = sans;
        program.replace(name, 29, "/FontName /" + font);
        // The wraps go one after another with no wait between them, as a
        // client's wraps in flight do: asked for before it is there, the
        // font, downloaded into shared memory, then a program that loops.
        client->giveInput(cxid, "mark { /" + font + " findfont } stopped cleartomark "
                                "(asked" + std::to_string(round) + ") print flush\n");
        client->giveInput(cxid, kStartDownload);
        client->giveInput(cxid, program + kTrailer);
        client->giveInput(cxid, kFinishDownload + "clear 0 setgray 0 0 20 20 rectfill "
                                "(loaded" + std::to_string(round) + ") print flush\n");
        client->giveInput(cxid, kStartDownload);
        client->giveInput(cxid, "%!PS-AdobeFont-1.0: Looping 001\n{ } loop\n" + kTrailer);
        std::string done = "done" + std::to_string(round);
        client->giveInput(cxid, kFinishDownload + "clear (" + done + ") print flush\n");
        std::string loaded = "loaded" + std::to_string(round);
        std::string text = messages->outputUntil(cxid, loaded, kAnswerMs);
        // Drawn once, in a window cleared while the program loops: drawn
        // again, it shows.
        XClearWindow(display, window);
        XSync(display, False);
        text += messages->outputUntil(cxid, done, kAnswerMs);
        EXPECT_EQ(text, "asked" + std::to_string(round) + "true 3 0 " + loaded + "false 3 0 " + done);
        EXPECT_EQ(count(log(), "is ended"), size_t(round + 1)) << log();
        // The square was drawn before the window was cleared, not after.
        run(cxid, "\n");
        EXPECT_EQ(capture(display, window, 60, 60).at(10, 50) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(outputOf(run(cxid, "/" + font + " findfont /FontName get =only flush\n"), cxid), font);
    }
    XDestroyWindow(display, window);
}

// PostScript that loops, drawing with the interpreter's own fonts or with
// none, is no font work: it loops on, as before, until it is killed.
TEST_F(FontWorkTest, ALoopOutsideFontWorkIsLeftToLoop)
{
    uint32_t cxid = createContext(0);
    run(cxid, "/NimbusSans-Regular 10 selectfont\n");
    client->giveInput(cxid, "{ 0 0 moveto (x) show (x) stringwidth pop pop } loop\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(kFontWorkMs + 2000));
    EXPECT_EQ(processesOf(1).size(), 1u) << log();
    EXPECT_EQ(log().find("is ended"), std::string::npos);
    EXPECT_EQ(status(cxid), 1);
    client->notifyContext(cxid, 0);
    sync();
    EXPECT_EQ(status(cxid), 3);
}

}  // namespace
}  // namespace agenttest
