// What one program's download into shared memory does to the others: the
// fonts it defined are theirs too, as their data, and nothing else of it
// reaches them: not its code, not its fonts' private entries, not the fonts
// it only looked up, not memory beyond what it shared. A download past the
// bounds of what may be shared is an error to its own context alone, and
// every name shared is listed everywhere.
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
        EXPECT_EQ(downloadShared(loader, c.program), "true") << c.where;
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
    EXPECT_EQ(downloadShared(loader, derived), "true");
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
    EXPECT_EQ(downloadShared(loader, program), "true");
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

TEST_F(SharingTest, AnotherClientDrawsASharedFontButCannotReadItsPrivateEntries)
{
    // The font program keeps its private entries (hints, Subrs) from its
    // users; the copy another client's context defines keeps them too.
    uint32_t loader = createContext(0);
    ASSERT_EQ(downloadShared(loader, pfa("NimbusSans-Italic")), "true");
    auto other = otherClient();
    uint32_t cxid = contextOf(*other);
    EXPECT_EQ(ask(*other, cxid, "/NimbusSans-Italic 20 selectfont (Hamburg) stringwidth pop 0 gt "
                                "=only flush\n"),
              "true");
    const std::string reads[] = {
        "/Private get /Subrs get length",
        "/Private get /BlueValues get",
        "/Private get length",
        "/Private get { } forall",
        "/Private get dup length dict copy",
    };
    for (const std::string& read : reads)
        EXPECT_EQ(ask(*other, cxid,
                      "/NimbusSans-Italic findfont { " + read + " } stopped "
                      "{ $error /errorname get =only } { (read) print } ifelse clear flush\n"),
                  "invalidaccess")
            << read;
}

// A small Type 1 font in clear text whose one glyph is a square, with more
// entries in its dictionary.
std::string smallFont(const std::string& name, const std::string& extra = "")
{
    return "/" + name + " 12 dict begin /FontName /" + name +
           " def /FontType 1 def /PaintType 0 def /FontMatrix [0.001 0 0 0.001 0 0] def "
           "/FontBBox {0 0 500 700} def /Encoding StandardEncoding def /Private 8 dict dup begin "
           "/lenIV -1 def /Subrs 1 array dup 0 <0b> put def end def /CharStrings 2 dict dup begin "
           "/.notdef <8b8b0d0e> def /A <8bf88a0d8bf88a15f7ba06fa3c07fbba060e> def end def " +
           extra + " currentdict end definefont pop\n";
}

// What the finishing wrap of a refused download says.
const std::string kRefused = "%%[ Error: limitcheck; OffendingCommand: setshared ]%%\n";

// How many fonts a context lists on the %font% device, as the font panels
// count them; or the error that stopped it.
const std::string kCountFonts =
    "0 (%font%*) { pop 1 add } 1024 string { filenameforall } stopped "
    "{ pop pop pop pop $error /errorname get } if =only flush\n";

TEST_F(SharingTest, ADownloadWhoseFontsPassTheirBoundIsAnErrorToItsContextAlone)
{
    // Programs of some hundred bytes whose font refers to one 64 KB string
    // a thousand times (65 MB of data), and sixteen times that (1 GB).
    const std::string thousand =
        "userdict begin /s 65535 string def /g 1000 array def 0 1 999 { g exch s put } for end ";
    const struct {
        const char* what;
        std::string program;
    } cases[] = {
        {"65 MB", smallFont("AgentHuge", thousand + "/Junk g def")},
        {"1 GB", smallFont("AgentHuge", thousand + "/h 16 array def 0 1 15 { h exch g put } for "
                                                   "/Junk h def")},
    };
    auto other = otherClient();
    uint32_t watcher = contextOf(*other);
    const std::string listed = ask(*other, watcher, kCountFonts);
    ASSERT_GT(std::atoi(listed.c_str()), 30) << listed;
    for (const auto& c : cases) {
        ASSERT_LT(c.program.size(), 700u);
        uint32_t loader = createContext(0);
        run(loader, "(ready) print flush\n");
        long before = residentKb();
        EXPECT_EQ(downloadShared(loader, c.program), kRefused)
            << c.what;
        // The context goes on, without the font, which nobody else has either.
        EXPECT_EQ(outputOf(run(loader, "(alive) print { /AgentHuge findfont } stopped =only flush\n"),
                           loader),
                  "alivetrue")
            << c.what;
        EXPECT_EQ(ask(*other, watcher, "{ /AgentHuge findfont } stopped =only flush\n"), "true")
            << c.what;
        EXPECT_EQ(ask(*other, watcher, kCountFonts), listed) << c.what;
        long after = residentKb();
        EXPECT_LT(after - before, 16 * 1024) << c.what << ": from " << before << " kB to " << after;
    }
    EXPECT_NE(log().find("refused: its fonts as data pass"), std::string::npos) << log();
    EXPECT_EQ(log().find("shared font AgentHuge"), std::string::npos);
}

TEST_F(SharingTest, EveryNameAFontIsSharedUnderListsInEveryContext)
{
    auto other = otherClient();
    uint32_t watcher = contextOf(*other);
    const std::string listed = ask(*other, watcher, kCountFonts);
    ASSERT_GT(std::atoi(listed.c_str()), 30) << listed;
    // The longest name the agent takes is shared and listed, also into a
    // scratch string of 256 bytes.
    const std::string longest(127, 'L');
    uint32_t loader = createContext(0);
    EXPECT_EQ(downloadShared(loader, smallFont(longest)), "true");
    EXPECT_EQ(ask(*other, watcher, "(%font%LLL*) { print } 256 string filenameforall flush\n"),
              "%font%" + longest);
    EXPECT_EQ(ask(*other, watcher, kCountFonts), std::to_string(std::atoi(listed.c_str()) + 1));
    // A longer one is refused, and the others are listed as before.
    for (size_t length : {128, 300}) {
        const std::string name(length, 'M');
        uint32_t refused = createContext(0);
        EXPECT_EQ(downloadShared(refused, smallFont(name)), kRefused)
            << length;
        EXPECT_EQ(outputOf(run(refused, "(alive) print flush\n"), refused), "alive") << length;
        EXPECT_EQ(ask(*other, watcher, kCountFonts), std::to_string(std::atoi(listed.c_str()) + 1))
            << length;
    }
    EXPECT_NE(log().find("refused: a name past 127 bytes"), std::string::npos) << log();
}

}  // namespace
}  // namespace agenttest
