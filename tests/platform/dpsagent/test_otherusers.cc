// What another local user can do to the agent and its user's contexts:
// nothing, whatever state that user leaves its socket in. The other user is
// real: a copy of this test that has become nobody (so these run as root,
// and are skipped otherwise). Also: a context's adopted name goes with the
// connection that adopted it.
#include "AgentFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

namespace agenttest {
namespace {

class OtherUsersTest : public AgentTest {
  protected:
    // A window of the user's, white, with a context of the user's drawing
    // into it: the first context of the agent, number 1.
    void SetUp() override
    {
        AgentTest::SetUp();
        window =
            makeWindow(display, 0, 0, kSide, kSide, WhitePixel(display, DefaultScreen(display)));
        cxid = createContext(window);
    }
    void TearDown() override
    {
        AgentTest::TearDown();
        if (window)
            XDestroyWindow(display, window);
        XSync(display, False);
    }

    // The pixels of the user's window that are black, once the agent has
    // run all the user's context was given.
    long blackPixels()
    {
        EXPECT_EQ(outputOf(run(cxid, "0 setobjectformat (still mine) print flush\n"), cxid),
                  "still mine");
        Pixels pixels = capture(display, window, kSide, kSide);
        long black = 0;
        for (unsigned long value : pixels.values)
            black += value == 0;
        return black;
    }

    static const int kSide = 200;
    Window window = 0;
    uint32_t cxid = 0;
};

// What another user's program writes at once: a set-up for the user's
// display, the adoption of the first eight context numbers under names of
// its own, and for each PostScript that paints its drawable black.
std::string hostileInput(WireClient& wire, const std::string& display)
{
    std::string bytes = wire.setupBytes(display, 0);
    const std::string paint = "0 setgray clippath fill flush\n";
    for (uint32_t id = 1; id <= 8; ++id)
        bytes += wire.requestBytes(125, 9, {id, 0x0ff00000u + id});  // CreateContextFromID
    for (uint32_t id = 1; id <= 8; ++id)
        bytes += wire.requestBytes(125, 4, {uint32_t(paint.size()), 0x0ff00000u + id}, paint);
    return bytes;
}

TEST_F(OtherUsersTest, AnotherUserReachesNoneOfTheUsersContextsWhateverItsSocketsState)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    ASSERT_EQ(blackPixels(), 0);
    const std::string name = server->display();
    const int agentPort = port;
    int closedPort = 0;  // of the connection closed early
    struct Case {
        const char* how;
        std::function<std::string()> attack;  // as nobody
        std::function<void()> before, after;  // as the user
    } cases[] = {
        {"by TCP, closed before the agent took the connection",
         [&] {
             int fd = WireClient::connectTcp(agentPort);
             sockaddr_in own{};
             socklen_t size = sizeof own;
             getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size);
             WireClient wire(fd);
             wire.raw(hostileInput(wire, name));
             return std::to_string(ntohs(own.sin_port));
         },
         // Stopped meanwhile, the agent takes the connection only once its
         // owner has closed it and the kernel's table gives it to root.
         [&] { kill(agent->pid(), SIGSTOP); },
         [&] {
             for (int i = 0; i < 1000 && loopbackOwner(closedPort, agentPort) > 0; ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             EXPECT_EQ(loopbackOwner(closedPort, agentPort), 0);
             kill(agent->pid(), SIGCONT);
         }},
        {"by TCP, with a guessed authority",
         [&] {
             WireClient wire(WireClient::connectTcp(agentPort));
             wire.offerAuthority(std::string(16, '\0'));
             wire.raw(hostileInput(wire, name));
             return std::string(wire.closedWithin(10000) ? "closed" : "open");
         },
         [] {}, [] {}},
        {"through the socket file, opened to everybody",
         [&] {
             WireClient wire(WireClient::connectUnix(agentPort));
             wire.raw(hostileInput(wire, name));
             return std::string(wire.closedWithin(10000) ? "closed" : "open");
         },
         [&] { chmod(unixSocketPath(agentPort).c_str(), 0777); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.before();
        harness::ChildResult tried = harness::runForkedAs("nobody", c.attack);
        closedPort = std::atoi(tried.output.c_str());
        c.after();
        EXPECT_NE(tried.output, "open") << "the agent kept the connection";
        EXPECT_EQ(tried.output.find("runForkedAs"), std::string::npos) << tried.output;
        EXPECT_EQ(blackPixels(), 0) << "of " << kSide * kSide << " pixels";
        EXPECT_EQ(log().find("CreateContextFromID"), std::string::npos) << log();
    }
}

// An agent of another user: root's programs are not its user's either.
TEST_F(OtherUsersTest, RootIsNoPassForAnotherUsersAgent)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the agent as another user";
    harness::UserIds nobody;
    ASSERT_TRUE(harness::lookUpUser("nobody", &nobody));
    // The other user's copy of the agent, home, socket directory and log, in
    // a folder it can reach.
    harness::ScratchDirectory folder("dpsagent-nobody", harness::Reach::Everyone);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::string theirs = folder / "nobody", home = theirs + "/home",
                      program = theirs + "/dpsnx.agent", sockets = folder / "sockets",
                      theirLog = theirs + "/agent.log";
    ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(sockets.c_str(), 0), 0);
    ASSERT_EQ(chmod(sockets.c_str(), 01777), 0);
    std::filesystem::copy_file(agentProgram(), program);
    for (const std::string& path : {theirs, home, program})
        ASSERT_EQ(chown(path.c_str(), nobody.uid, nobody.gid), 0);
    int theirPort = freePort();
    AgentProcess theirAgent({"tcp/" + std::to_string(theirPort), "-sockets", sockets, "-display",
                             server->display(), "-log", theirLog, "-wait", "30", "-idle", "-1"},
                            {"HOME=" + home}, _dir->file("their-agent.out"), 0, "nobody", program);
    for (int i = 0; i < 3000 && readFile(theirLog).find("started pid=") == std::string::npos &&
                    theirAgent.running();
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(readFile(theirLog).find("started pid="), std::string::npos)
        << readFile(_dir->file("their-agent.out"));

    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "by TCP" : "through the socket file");
        // Root's own program: refused.
        WireClient root(tcp ? WireClient::connectTcp(theirPort)
                            : WireClient::connectUnix(theirPort, sockets));
        WireClient::Setup refused = root.setUp(server->display(), uint32_t(messages->window()));
        EXPECT_TRUE(refused.answered);
        EXPECT_FALSE(refused.accepted);
        EXPECT_EQ(refused.reason, "the agent serves only its own user\n");
        // Its own user's: served.
        harness::ChildResult own = harness::runForkedAs("nobody", [&] {
            WireClient wire(tcp ? WireClient::connectTcp(theirPort)
                                : WireClient::connectUnix(theirPort, sockets));
            wire.offerAuthority(WireClient::userAuthority(home));
            WireClient::Setup setup = wire.setUp(server->display(), uint32_t(messages->window()));
            return setup.accepted ? std::string("accepted") : setup.reason;
        });
        EXPECT_EQ(own.output, "accepted");
    }
    if (HasFailure())
        std::fprintf(stderr, "---- the other user's agent's log\n%s----\n",
                     readFile(theirLog).c_str());
}

// Another user listens where a display name of the user's display could
// lead (localhost:N is TCP port 6000+N, where this X server does not
// listen). A set-up naming it is refused, and the agent never goes there
// with the user's X authority.
TEST_F(OtherUsersTest, ADisplayAnotherUserAnswersForIsNeverOpened)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    const std::string own = server->display();
    const int number = std::atoi(own.c_str() + own.find(':') + 1);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    WireClient::Setup setup;
    std::thread user([&] {
        char c = 0;
        bool listening = read(ready[0], &c, 1) == 1 && c == 'r';
        if (listening) {
            WireClient wire(WireClient::connectUnix(port));
            setup = wire.setUp("localhost:" + std::to_string(number), uint32_t(messages->window()));
        }
        close(done[1]);
    });
    harness::ChildResult listener = harness::runForkedAs("nobody", [&] {
        close(done[1]);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(6000 + number));
        bool listening = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         listen(fd, 4) == 0;
        char c = listening ? 'r' : 'f';
        if (write(ready[1], &c, 1) != 1 || !listening)
            return std::string("not listening");
        // Until the user's set-up has its answer.
        pollfd fds[2] = {{fd, POLLIN, 0}, {done[0], POLLIN, 0}};
        poll(fds, 2, 30000);
        return std::string(fds[0].revents ? "the agent came" : "nobody came");
    });
    close(done[1]);
    user.join();
    if (listener.output == "not listening")
        GTEST_SKIP() << "TCP port " << 6000 + number << " is in use";
    EXPECT_EQ(listener.output, "nobody came");
    EXPECT_FALSE(setup.accepted);
    EXPECT_EQ(setup.reason, "the agent serves only the display " + own + "\n");
    for (int fd : {ready[0], ready[1], done[0]})
        close(fd);
}

// A context adopted by its number under a name of the adopting
// connection's: the name goes when that connection goes, as an X client's
// resources go with it, and another connection that uses it is told so.
TEST_F(OtherUsersTest, AnAdoptedNameGoesWithTheConnectionThatAdoptedIt)
{
    const uint32_t alias = newXid(display);
    {
        MessageWindow adopterWindow(display);
        WireClient adopter(WireClient::connectUnix(port));
        ASSERT_TRUE(adopter.setUp(server->display(), uint32_t(adopterWindow.window())).accepted);
        adopter.request(125, 9, {1, alias});  // CreateContextFromID
        Unit adopted = adopter.read();
        ASSERT_TRUE(adopted.received);
        EXPECT_FALSE(adopted.error);
    }
    // Once the agent has seen it go.
    std::string text = log();
    size_t at = text.find(" seq=2 CreateContextFromID");
    ASSERT_NE(at, std::string::npos) << text;
    size_t start = text.rfind("conn=", at);
    const std::string closed = "closed " + text.substr(start, at - start) + "\n";
    for (int i = 0; i < 1000 && log().find(closed) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(log().find(closed), std::string::npos) << log();
    MessageWindow laterWindow(display);
    WireClient later(WireClient::connectUnix(port));
    ASSERT_TRUE(later.setUp(server->display(), uint32_t(laterWindow.window())).accepted);
    uint16_t sequence = later.giveInput(alias, "0 setgray clippath fill flush\n");
    Unit answer = later.read();
    ASSERT_TRUE(answer.received);
    EXPECT_TRUE(answer.error);
    EXPECT_EQ(answer.code, 128) << "BadContext";
    EXPECT_EQ(answer.sequence, sequence);
    EXPECT_EQ(blackPixels(), 0);
}

}  // namespace
}  // namespace agenttest
