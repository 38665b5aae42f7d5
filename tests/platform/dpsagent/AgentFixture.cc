/*
 * Runs each test against its own agent process, while one private X server and one display
 * connection serve the whole suite. SetUp builds a message window, then an agent whose log shows
 * it listening, then a wire client whose set-up names that window. Requests leave through the
 * client's socket, but the agent's ClientMessages arrive on the shared display, so run() sends
 * PostScript and then gathers messages up to a numbered SYNC.
 */
#include "AgentFixture.h"

#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace agenttest {

harness::PrivateXvfb* AgentTest::server = nullptr;
Display* AgentTest::display = nullptr;

void AgentTest::SetUpTestSuite()
{
    server = new harness::PrivateXvfb();
    ASSERT_TRUE(server->started());
    display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
}

void AgentTest::TearDownTestSuite()
{
    // The display is null when the server did not start or could not be opened. It is closed
    // before the server behind it is deleted.
    if (display)
        XCloseDisplay(display);
    display = nullptr;
    delete server;
    server = nullptr;
}

// Unlike SetUp, this does not retry on another port: a failure to listen is recorded and the
// process is returned all the same.
std::unique_ptr<AgentProcess> AgentTest::startAgent(int agentPort,
                                                    const std::vector<std::string>& extra,
                                                    const std::vector<std::string>& env,
                                                    int fileLimit)
{
    auto process = launchAgent(agentPort, extra, env, fileLimit);
    EXPECT_TRUE(listensItself(*process, agentPort)) << readFile(_dir->file("agent.out"));
    return process;
}

std::unique_ptr<AgentProcess> AgentTest::launchAgent(int agentPort, const std::vector<std::string>& extra,
                                                     const std::vector<std::string>& env, int fileLimit)
{
    std::vector<std::string> args = {"tcp/" + std::to_string(agentPort), "-log", logPath(),
                                     "-display", server->display(), "-wait", "30"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<AgentProcess>(args, env, _dir->file("agent.out"), fileLimit);
}

// The newline ending the sought text keeps port 600 from matching the line of port 6001.
bool AgentTest::listensItself(AgentProcess& process, int agentPort)
{
    // Its own line, not just a socket of that port: another run's agent may
    // have taken the port between its choice and this agent's start.
    const std::string mine = "listening tcp/" + std::to_string(agentPort) + "\n";
    for (int waited = 0; waited < 60000; waited += 10) {
        if (log().find(mine) != std::string::npos)
            return process.waitListening(agentPort);
        // An ended agent cannot write the line any more, so giving up here lets SetUp try another
        // port without waiting out the minute.
        if (!process.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Needs port and messages to be set already. Each call overwrites agentWindow with the one from
// the newest set-up.
std::unique_ptr<WireClient> AgentTest::connectClient(bool tcp, bool bigEndian)
{
    int fd = tcp ? WireClient::connectTcp(port) : WireClient::connect(port);
    EXPECT_GE(fd, 0);
    auto wire = std::make_unique<WireClient>(fd, bigEndian);
    WireClient::Setup setup = wire->setUp(server->display(), uint32_t(messages->window()));
    EXPECT_TRUE(setup.accepted) << setup.reason;
    agentWindow = setup.agentWindow;
    return wire;
}

void AgentTest::SetUp()
{
    watchdog = std::make_unique<harness::Watchdog>(90000, "agent test");
    _dir = std::make_unique<TempDir>();
    messages = std::make_unique<MessageWindow>(display);
    // A free port may be taken by another program before the agent binds
    // it: the agent then ends, and another port is tried.
    for (int attempt = 1;; ++attempt) {
        port = freePort();
        ASSERT_GT(port, 0);
        agent = launchAgent(port);
        if (listensItself(*agent, port))
            break;
        agent.reset();
        // Four failed attempts lead to another port; the fifth fails the test and shows the
        // agent's output.
        ASSERT_LT(attempt, 5) << readFile(_dir->file("agent.out"));
    }
    client = connectClient();
}

void AgentTest::TearDown()
{
    // The agent's output file lies in the scratch directory, so it has to be printed before _dir
    // is reset.
    if (HasFailure())
        std::fprintf(stderr, "---- agent log\n%s---- agent output\n%s----\n", log().c_str(),
                     readFile(_dir->file("agent.out")).c_str());
    // The client goes before its agent, and the agent before the window and directory it uses. The
    // watchdog goes last, so it still covers the teardown.
    client.reset();
    agent.reset();
    messages.reset();
    _dir.reset();
    watchdog.reset();
}

uint32_t AgentTest::createContext(Drawable drawable, uint32_t gc, int x, int y)
{
    uint32_t cxid = newXid(display);
    uint32_t sxid = newXid(display);
    WireClient::Colors colors;
    colors.colormap = uint32_t(DefaultColormap(display, DefaultScreen(display)));
    // Packs a pixel as 0xRRGGBB: red 1, green 2, blue 3 gives 1*65536 + 2*256 + 3 = 0x010203.
    uint32_t cube[7] = {255, 65536, 255, 256, 255, 1, 0};
    std::copy(cube, cube + 7, colors.cube);
    // 65793 is 65536 + 256 + 1, so a gray level fills all three bytes: 128 gives 0x808080.
    uint32_t ramp[3] = {255, 65793, 0};
    std::copy(ramp, ramp + 3, colors.ramp);
    uint16_t sequence = client->createContext(cxid, sxid, uint32_t(drawable), gc, x, y, colors);
    // The next unit on the connection must be this request's reply, so no earlier reply or error
    // may be left unread.
    Unit reply = client->read();
    EXPECT_TRUE(reply.received);
    EXPECT_FALSE(reply.error) << "error " << int(reply.code);
    EXPECT_EQ(reply.sequence, sequence);
    EXPECT_NE(reply.words[0], 0u);
    // As the library does: results as binary object sequences.
    client->giveInput(cxid, "1 setobjectformat\n");
    return cxid;
}

// Each call takes a new number, so a late SYNC from an earlier call cannot end this wait. The
// result holds messages of every context that came before the SYNC, and on a timeout the failure
// is recorded but the call still returns.
std::vector<MessageWindow::Message> AgentTest::sync()
{
    uint32_t number = nextSync++;
    client->capNotify(0, 3, number);
    auto received = messages->until(
        [number](const MessageWindow::Message& m) { return m.type == "SYNC" && m.l[0] == number; },
        20000);
    EXPECT_FALSE(received.empty() || received.back().type != "SYNC") << "no SYNC " << number;
    return received;
}

std::vector<MessageWindow::Message> AgentTest::run(uint32_t cxid, const std::string& postscript)
{
    client->giveInput(cxid, postscript);
    return sync();
}

// Joins the pieces in order of arrival, since one context's output may be spread over several
// messages.
std::string AgentTest::outputOf(const std::vector<MessageWindow::Message>& received, uint32_t cxid)
{
    std::string output;
    for (const auto& m : received)
        if ((m.type == "PSOUTPUT" || m.type == "PSOUTPUT_WITH_LEN") && m.l[0] == cxid)
            output += m.output;
    return output;
}

uint32_t newXid(Display* display)
{
    XID id = XAllocID(display);
    // Xlib hands out the next id only after another request.
    XNoOp(display);
    return uint32_t(id);
}

Window makeWindow(Display* display, int x, int y, int width, int height, unsigned long background)
{
    XSetWindowAttributes attributes;
    attributes.background_pixel = background;
    // Keeps a window manager from moving or reparenting the window, so it stays at the given
    // position.
    attributes.override_redirect = True;
    Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                                  unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XClearWindow(display, window);
    // Waits until the server has handled the requests, so another X client such as the agent can
    // use the window at once.
    XSync(display, False);
    return window;
}

// Returns the text printed for downloadSuccess. Format 0 replaces the binary results createContext
// asked for, so that =only yields plain text. A program of 40000 bytes goes out as 16384, 16384
// and 7232.
std::string AgentTest::downloadShared(uint32_t cxid, const std::string& program)
{
    client->giveInput(cxid, "0 setobjectformat " + kDefineDownload);
    client->giveInput(cxid, kStartDownload);
    // In pieces: a request carries at most 256 kilobytes.
    for (size_t at = 0; at < program.size(); at += 16384)
        client->giveInput(cxid, program.substr(at, 16384));
    client->giveInput(cxid, kTrailer);
    // As one wrap, which an error ends.
    return outputOf(run(cxid, "{ false setshared $Vorel$DPS$Lib$Dict /downloadSuccess get =only } exec "
                              "flush\n"),
                    cxid);
}

std::string AgentTest::pfa(const std::string& font)
{
    std::string out = _dir->file(font + ".pfa");
    auto converted =
        harness::runChild({"t1ascii", "/usr/share/fonts/X11/Type1/" + font + ".pfb", out});
    // A failed conversion is recorded without ending the test, so the caller still gets whatever
    // readFile returns.
    EXPECT_TRUE(converted.exited && converted.exitCode == 0) << converted.output;
    return readFile(out);
}

}  // namespace agenttest
