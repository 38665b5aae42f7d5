#ifndef TESTS_DPSAGENT_AGENTFIXTURE_H
#define TESTS_DPSAGENT_AGENTFIXTURE_H

// Each test gets a fresh agent on a free port, started as a child process
// with its request log in a scratch directory, and a set-up connection to it
// from a client on the suite's private Xvfb.

// gtest before Xlib: Xlib's macros (None, Bool) break gtest's headers.
#include <gtest/gtest.h>

#include "AgentClient.h"
#include "Harness.h"

#include <memory>

namespace agenttest {

class AgentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts another agent; the fixture's own is started by SetUp.
    std::unique_ptr<AgentProcess> startAgent(int port, const std::vector<std::string>& extra = {},
                                             const std::vector<std::string>& env = {},
                                             int fileLimit = 0);
    // The same without waiting for it.
    std::unique_ptr<AgentProcess> launchAgent(int port, const std::vector<std::string>& extra = {},
                                              const std::vector<std::string>& env = {}, int fileLimit = 0);
    // Whether the agent came to listen on `port` itself (false once it ended).
    bool listensItself(AgentProcess& process, int port);
    // Connects a client (as the library does by default, else by TCP) and
    // sets it up.
    std::unique_ptr<WireClient> connectClient(bool tcp = false, bool bigEndian = false);

    // A context on `drawable` (0 for none) with the TrueColor cube of the
    // screen; its XID. Fails the test when the agent answers with an error.
    uint32_t createContext(Drawable drawable, uint32_t gc = 0, int x = 0, int y = 0);
    // Sends PostScript and waits until the agent has run it (a sync); the
    // messages that came meanwhile.
    std::vector<MessageWindow::Message> run(uint32_t cxid, const std::string& postscript);
    std::vector<MessageWindow::Message> sync();
    // The text output of a context among messages.
    static std::string outputOf(const std::vector<MessageWindow::Message>& messages, uint32_t cxid);

    // A URW font (NimbusSans-Bold, say) as PFA text, converted in the scratch
    // directory.
    std::string pfa(const std::string& font);
    // Downloads a font program into shared memory through the library's
    // procedure, as its wraps send it; what the finishing wrap printed: the
    // success the procedure reports, or an error report.
    std::string downloadShared(uint32_t cxid, const std::string& program);

    std::string log() const { return readFile(logPath()); }
    std::string logPath() const { return _dir->file("agent.log"); }

    static harness::PrivateXvfb* server;
    static Display* display;

    std::unique_ptr<TempDir> _dir;
    int port = 0;
    std::unique_ptr<AgentProcess> agent;
    std::unique_ptr<MessageWindow> messages;
    std::unique_ptr<WireClient> client;
    uint32_t agentWindow = 0;
    uint32_t nextSync = 100;
    std::unique_ptr<harness::Watchdog> watchdog;
};

// The library's font download, as its wraps send it: the procedure, the
// trailer after the font program, and the finishing wrap (the result, then
// dictionaries and operands left above the recorded depths go; the depths
// are shown).
inline const std::string kEndOfData =
    "Magic end of data line )))))))))) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2";
inline const std::string kDefineDownload =
    "userdict /$Vorel$DPS$Lib$Dict 20 dict put $Vorel$DPS$Lib$Dict /DownloadPS {\n"
    " $Vorel$DPS$Lib$Dict /downloadSuccess false put\n"
    " $Vorel$DPS$Lib$Dict /dictStackSize countdictstack put\n"
    " $Vorel$DPS$Lib$Dict /stackSize count put\n"
    " (%stdin) (r) file cvx stopped pop\n"
    " { { currentfile 256 string readline } stopped pop pop\n"
    "   (Magic end of data line \\)\\)\\)\\)\\)\\)\\)\\)\\)\\) 99#2 2#99 <xyz> // "
    "7gsad,32h4ghNmndFgj2) eq { exit } if } loop\n"
    "} bind put\n";
inline const std::string kStartDownload = "$Vorel$DPS$Lib$Dict /DownloadPS get true setshared\nexec\n";
inline const std::string kTrailer =
    "\n$Vorel$DPS$Lib$Dict /downloadSuccess true put\nstop\n" + kEndOfData + "\n";
inline const std::string kFinishDownload =
    "false setshared $Vorel$DPS$Lib$Dict /downloadSuccess get =only ( ) print "
    "countdictstack $Vorel$DPS$Lib$Dict /dictStackSize get sub dup 0 gt "
    "{ { end } repeat } { pop } ifelse "
    "count $Vorel$DPS$Lib$Dict /stackSize get sub dup 0 gt { { pop } repeat } { pop } ifelse "
    "countdictstack =only ( ) print count =only ( ) print\n";

// A resource id of the client's, as the library takes them for contexts.
uint32_t newXid(Display* display);

// A window of the given size, mapped and filled with `background`.
Window makeWindow(Display* display, int x, int y, int width, int height, unsigned long background);

}  // namespace agenttest

#endif
