// What one program's download into shared memory does to the others: the
// fonts it defined are theirs too, as their data, and nothing else of it
// reaches them: not its code, not the fonts it only looked up, not memory
// beyond what it shared.
#include "AgentFixture.h"

#include "Harness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace agenttest {
namespace {

class SharingTest : public AgentTest {
  protected:
    // Another client of the same agent.
    struct Other {
        std::unique_ptr<MessageWindow> window;
        std::unique_ptr<WireClient> wire;
        uint32_t nextSync = 1;
    };
    std::unique_ptr<Other> otherClient()
    {
        auto other = std::make_unique<Other>();
        other->window = std::make_unique<MessageWindow>(display);
        other->wire = std::make_unique<WireClient>(WireClient::connectUnix(port));
        EXPECT_TRUE(other->wire->setUp(server->display(), uint32_t(other->window->window())).accepted);
        return other;
    }
    // A fresh context of the other client: an interpreter that has seen no
    // shared font yet.
    uint32_t contextOf(Other& other)
    {
        uint32_t cxid = newXid(display);
        other.wire->createContext(cxid, newXid(display), 0, 0, 0, 0, {});
        Unit reply = other.wire->read();
        EXPECT_TRUE(reply.received && !reply.error);
        other.wire->giveInput(cxid, "0 setobjectformat\n");
        return cxid;
    }
    std::string ask(Other& other, uint32_t cxid, const std::string& postscript)
    {
        other.wire->giveInput(cxid, postscript);
        uint32_t number = other.nextSync++;
        other.wire->capNotify(0, 3, number);
        auto got = other.window->until(
            [number](const MessageWindow::Message& m) { return m.type == "SYNC" && m.l[0] == number; },
            60000);
        return outputOf(got, cxid);
    }

    // A font's text with its full name changed, to tell the copy from the font.
    static std::string renamedFull(std::string text, const std::string& from, const std::string& to)
    {
        size_t at = text.find("/FullName (" + from + ")");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            text.replace(at, 12 + from.size(), "/FullName (" + to + ")");
        return text;
    }
    // The same font with a line added to its encrypted part, after its
    // private entries begin, and its full name changed.
    std::string withEncryptedLine(const std::string& font, const std::string& line,
                                  const std::string& fullName, const std::string& copyName)
    {
        std::string clear = _dir->file(font + ".txt"), again = _dir->file(font + "-line.pfa");
        auto disassembled = harness::runChild(
            {"t1disasm", "/usr/share/fonts/X11/Type1/" + font + ".pfb", clear});
        EXPECT_TRUE(disassembled.exited && disassembled.exitCode == 0) << disassembled.output;
        std::string text = readFile(clear);
        size_t at = text.find("/password 5839 def\n");
        EXPECT_NE(at, std::string::npos);
        text.insert(at, line + "\n");
        std::ofstream(clear) << renamedFull(text, fullName, copyName);
        auto assembled = harness::runChild({"t1asm", "-a", clear, again});
        EXPECT_TRUE(assembled.exited && assembled.exitCode == 0) << assembled.output;
        return readFile(again);
    }

    // Downloads a program into shared memory through the font download
    // procedure, as the library does; its success as the procedure says.
    std::string download(uint32_t cxid, const std::string& program)
    {
        client->giveInput(cxid, "0 setobjectformat " + kDefineDownload);
        client->giveInput(cxid, kStartDownload);
        for (size_t at = 0; at < program.size(); at += 2000)
            client->giveInput(cxid, program.substr(at, 2000));
        client->giveInput(cxid, kTrailer);
        return outputOf(run(cxid, "false setshared $Vorel$DPS$Lib$Dict /downloadSuccess get "
                                  "=only flush\n"),
                        cxid);
    }

    void SetUp() override
    {
        // Memory the agent frees is given back at once, even when the
        // sanitiser watches it: the test reads what the agent holds.
        const char* options = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               ((options ? std::string(options) + ":" : std::string()) + "quarantine_size_mb=0").c_str(),
               1);
        AgentTest::SetUp();
    }

    // What the agent's process holds in memory, in kilobytes.
    long residentKb()
    {
        std::ifstream status("/proc/" + std::to_string(agent->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 6, "VmRSS:") == 0)
                return std::atol(line.c_str() + 6);
        return -1;
    }
};

TEST_F(SharingTest, ACopyOfAFontWithCodeAddedIsSharedAsAFontAndItsCodeRunsNowhereElse)
{
    const std::string font = renamedFull(pfa("NimbusRoman-Regular"), "Nimbus Roman Regular", "Agent Copy");
    const std::string line = "userdict /pwned true put";
    struct Case {
        const char* where;
        std::string program;
    } cases[] = {
        {"before the font", line + "\n" + font},
        {"in its dictionary", [&] {
             std::string copy = font;
             copy.insert(copy.find("/FontName"), line + "\n");
             return copy;
         }()},
        {"in its encrypted part",
         withEncryptedLine("NimbusRoman-Regular", line, "Nimbus Roman Regular", "Agent Copy")},
        {"after it", font + "\n" + line + "\n"},
    };
    auto other = otherClient();
    const std::string measure = "/NimbusRoman-Regular 20 selectfont (Hamburg) stringwidth pop "
                                "=only ( ) print newpath 0 0 moveto (Hamburg) true charpath "
                                "flattenpath pathbbox 4 { cvi =only ( ) print } repeat flush\n";
    uint32_t own = contextOf(*other);
    const std::string original = ask(*other, own, measure);
    for (const Case& c : cases) {
        uint32_t loader = createContext(0);
        EXPECT_EQ(download(loader, c.program), "true") << c.where;
        // The downloading context ran its own program, code and all.
        EXPECT_EQ(outputOf(run(loader, "userdict /pwned known =only flush\n"), loader), "true")
            << c.where;
        // Another program's context has the shared copy in place of the
        // font, draws it as the font it is, and ran nothing of the program.
        uint32_t cxid = contextOf(*other);
        EXPECT_EQ(ask(*other, cxid, measure), original) << c.where;
        EXPECT_EQ(ask(*other, cxid, "userdict /pwned known =only flush\n"), "false") << c.where;
        EXPECT_EQ(ask(*other, cxid,
                      "/NimbusRoman-Regular findfont /FontInfo get /FullName get =only flush\n"),
                  "Agent Copy")
            << c.where;
    }
    EXPECT_NE(log().find("shared font NimbusRoman-Regular"), std::string::npos);
}

TEST_F(SharingTest, ADownloadThatLooksAFontUpLeavesThatFontAsItIsForEveryone)
{
    // A derived font: the program looks a font of the interpreter's up and
    // defines a copy under another name.
    const std::string derived =
        "/NimbusMonoPS-Regular findfont dup length dict copy begin /FontName /AgentDerivedMono def "
        "currentdict end /AgentDerivedMono exch definefont pop\n";
    uint32_t loader = createContext(0);
    EXPECT_EQ(download(loader, derived), "true");
    EXPECT_EQ(outputOf(run(loader, "/AgentDerivedMono findfont /FontName get =only flush\n"), loader),
              "AgentDerivedMono");
    auto other = otherClient();
    uint32_t cxid = contextOf(*other);
    EXPECT_EQ(ask(*other, cxid,
                  "/NimbusMonoPS-Regular findfont dup /FontName get =only ( ) print 10 scalefont "
                  "setfont (x) stringwidth pop 0 gt =only flush\n"),
              "NimbusMonoPS-Regular true");
    EXPECT_EQ(log().find("shared font NimbusMonoPS-Regular"), std::string::npos) << log();
}

TEST_F(SharingTest, TheAgentsMemoryGrowsWithTheFontsSharedNotWithTheirNamesTimesTheProgram)
{
    // One program of about 4 MB that defines a hundred fonts: twenty copies
    // of a URW font, each under a name of its own and four more.
    const std::string font = pfa("NimbusSans-Regular");
    const std::string name = "/FontName /NimbusSans-Regular def";
    ASSERT_NE(font.find(name), std::string::npos);
    std::string program;
    for (int i = 0; i < 20; ++i) {
        std::string copy = font, copyName = "AgentCopy" + std::to_string(i);
        copy.replace(copy.find(name), name.size(), "/FontName /" + copyName + " def");
        program += copy;
        for (int alias = 1; alias <= 4; ++alias)
            program += "/" + copyName + "-" + std::to_string(alias) + " /" + copyName +
                       " findfont definefont pop\n";
    }
    ASSERT_GT(program.size(), 4u << 20);
    uint32_t loader = createContext(0);
    run(loader, "(ready) print flush\n");
    long before = residentKb();
    EXPECT_EQ(download(loader, program), "true");
    auto other = otherClient();
    uint32_t cxid = contextOf(*other);
    EXPECT_EQ(ask(*other, cxid, "/AgentCopy17-3 findfont /FontName get =only ( ) print "
                                "/AgentCopy4 findfont /FontName get =only flush\n"),
              "AgentCopy17 AgentCopy4");
    long after = residentKb();
    ASSERT_GT(before, 0);
    // A copy of the program for each name would be 400 MB; the fonts as
    // data are less than the program, held once for all their names.
    std::string text = log();
    size_t at = text.rfind("shared fonts hold ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(std::atol(text.c_str() + at + 18), long(program.size()));
    EXPECT_LT(after - before, 64 * 1024) << "from " << before << " kB to " << after << " kB";
    std::fprintf(stderr, "agent memory: %ld kB before the download, %ld kB after\n", before, after);
}

}  // namespace
}  // namespace agenttest
