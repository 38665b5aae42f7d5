// What one context or one connection can do to the others: nothing. A
// context that loops holds up only itself, and the agent still ends on a
// signal; a font list is answered while the census in the background gets
// no time; output flushed is output sent; a context's PostScript reaches
// neither the agent's own channel nor files beyond the fonts; hostile input
// does not hang the scanner; refused and silent connections cost nothing.
#include "AgentFixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace agenttest {
namespace {

class IsolationTest : public AgentTest {
  protected:
    // Another client of the same agent, with a context of its own.
    struct Other {
        std::unique_ptr<MessageWindow> window;
        std::unique_ptr<WireClient> wire;
        uint32_t cxid = 0;
    };
    Other otherClient()
    {
        Other other;
        other.window = std::make_unique<MessageWindow>(display);
        other.wire = std::make_unique<WireClient>(WireClient::connectUnix(port));
        EXPECT_TRUE(
            other.wire->setUp(server->display(), uint32_t(other.window->window())).accepted);
        other.cxid = newXid(display);
        other.wire->createContext(other.cxid, newXid(display), 0, 0, 0, 0, {});
        Unit reply = other.wire->read();
        EXPECT_TRUE(reply.received && !reply.error);
        return other;
    }
    // The context pids the agent logged.
    std::vector<pid_t> contextPids()
    {
        std::vector<pid_t> pids;
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            size_t at = line.find(" pid=");
            if (line.compare(0, 8, "context ") == 0 && at != std::string::npos)
                pids.push_back(pid_t(std::atoi(line.c_str() + at + 5)));
        }
        return pids;
    }
    static long long cpuTicks(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15)
                ticks += std::atoll(field.c_str());
        return ticks;
    }
    static size_t openDescriptors(pid_t pid)
    {
        size_t count = 0;
        if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
            while (dirent* e = readdir(d))
                count += e->d_name[0] != '.';
            closedir(d);
        }
        return count;
    }
};

long long elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

TEST_F(IsolationTest, ALoopingContextHoldsUpNoOtherAndTheAgentStillEndsOnASignal)
{
    uint32_t looping = createContext(0);
    client->giveInput(looping, "{ } loop\n");
    // A context of the same client and one of another client answer while
    // it loops: it never ends, so an answer at all shows it held up neither.
    // (A sync of this client waits for all its contexts: not used here.)
    uint32_t sibling = createContext(0);
    client->giveInput(sibling, "(sibling) print flush\n");
    EXPECT_EQ(messages->outputUntil(sibling, "sibling", 60000), "sibling");
    Other other = otherClient();
    other.wire->giveInput(other.cxid, "(other) print flush\n");
    EXPECT_EQ(other.window->outputUntil(other.cxid, "other", 60000), "other");

    // SIGTERM ends the agent, its contexts and what it left on the machine.
    std::vector<pid_t> pids = contextPids();
    ASSERT_EQ(pids.size(), 3u) << log();
    std::string text = log();
    size_t at = text.find("private directory ");
    ASSERT_NE(at, std::string::npos);
    std::string scratch = text.substr(at + 18, text.find('\n', at) - at - 18);
    struct stat info;
    ASSERT_EQ(lstat(scratch.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    kill(agent->pid(), SIGTERM);
    EXPECT_EQ(agent->waitExit(60000), 0);
    EXPECT_NE(lstat(unixSocketPath(port).c_str(), &info), 0);
    EXPECT_NE(lstat(scratch.c_str(), &info), 0);
    for (pid_t pid : pids) {
        for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(kill(pid, 0), 0) << "context process " << pid << " outlived the agent";
    }
}

// The font census runs in the background at the lowest priority, and a
// busy machine may leave it nothing. A context that asks for the font list
// meanwhile is answered all the same, by a census taken at once.
TEST_F(IsolationTest, TheFontListIsAnsweredWhileTheBackgroundCensusGetsNothing)
{
    const std::string spawned = "font census pid=";
    pid_t census = 0;
    for (int waited = 0; waited < 60000 && !census; waited += 10) {
        std::string text = log();
        size_t at = text.find(spawned);
        if (at != std::string::npos)
            census = pid_t(std::atoi(text.c_str() + at + spawned.size()));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(census, 0) << log();
    // Held, as a machine busy with other work would hold it.
    ASSERT_EQ(kill(census, SIGSTOP), 0);
    ASSERT_EQ(log().find("font census taken"), std::string::npos)
        << "it ended before it could be held";

    uint32_t cxid = createContext(0);
    client->giveInput(cxid,
                      "(%font%NimbusSans-Regul*) { print (\\n) print } 256 string filenameforall "
                      "(|) print flush\n");
    EXPECT_EQ(messages->outputUntil(cxid, "|", 60000), "%font%NimbusSans-Regular\n|") << log();
    EXPECT_NE(log().find("asked for at once too"), std::string::npos) << log();
    // The held process is ended with the question answered.
    for (int i = 0; i < 3000 && kill(census, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(kill(census, 0), 0) << "the background census was left behind";
}

TEST_F(IsolationTest, FlushSendsTheOutputSoFarWhileTheContextRunsOn)
{
    uint32_t cxid = createContext(0);
    sync();
    auto start = std::chrono::steady_clock::now();
    client->giveInput(cxid, "(early) print flush 0 1 1 40000000 { pop } for (late) print flush\n");
    EXPECT_EQ(messages->outputUntil(cxid, "early", 60000), "early");
    long long early = elapsedMs(start);
    EXPECT_EQ(messages->outputUntil(cxid, "late", 60000), "late");
    long long late = elapsedMs(start);
    EXPECT_LT(early * 2, late) << "early came after " << early << " ms, late after " << late;
}

TEST_F(IsolationTest, AContextCannotWriteTheAgentsChannel)
{
    uint32_t cxid = createContext(0);
    // What the agent once read from standard error: forged requests, one
    // that cannot be read as numbers and one that overflows them.
    std::string forged =
        "(%stderr) (w) file dup (\\033DPS username zz nothex\\n) writestring "
        "dup (\\033DPS viewclip 99999999999 0 99999999999 1\\n) writestring "
        "dup (\\033DPS username 5 616464\\n) writestring flushfile\n";
    // Nor can it open a pipe of the agent's by its descriptor.
    std::string pipes = "0 setobjectformat\n";
    for (int fd = 0; fd <= 40; ++fd)
        pipes += "{ (/dev/fd/" + std::to_string(fd) + ") (w) file } stopped { pop pop } "
                 "{ pop (opened " + std::to_string(fd) + " ) print } ifelse\n";
    pipes += "(done) print flush\n";
    client->giveInput(cxid, forged);
    EXPECT_EQ(outputOf(run(cxid, pipes), cxid), "done");
    // Name 5 was not defined by the forgery: the sequence meets an undefined name.
    Sequence sum;
    sum.integer(2).integer(3).userName(5).integer(0).systemName(119).systemName(70);
    std::string text = outputOf(run(cxid, "1 setobjectformat\n" + sum.bytes()), cxid);
    EXPECT_EQ(text.find(std::string("\0\0\0\5", 4)), std::string::npos) << "2 3 add ran";
    EXPECT_NE(text.find("undefined"), std::string::npos);
    // The agent and the context are alive and well.
    EXPECT_TRUE(agent->running());
    EXPECT_EQ(outputOf(run(cxid, "0 setobjectformat (alive) print flush\n"), cxid), "alive");
}

TEST_F(IsolationTest, AContextReadsFontsAndNothingElseAndWritesNowhere)
{
    std::string dir = _dir->path();
    std::ofstream(dir + "/secret") << "secret";
    std::ofstream(dir + "/victim") << "victim";
    ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/link").c_str()), 0);
    uint32_t cxid = createContext(0);
    struct Case {
        std::string name, postscript;
    } cases[] = {
        {"read", "(" + dir + "/secret) (r) file 10 string readstring pop pop"},
        {"create", "(" + dir + "/new) (w) file (x) writestring"},
        {"overwrite", "(" + dir + "/victim) (w) file (x) writestring"},
        {"through a link", "(" + dir + "/link) (a) file (x) writestring"},
        {"delete", "(" + dir + "/victim) deletefile"},
        {"rename", "(" + dir + "/victim) (" + dir + "/renamed) renamefile"},
        {"list", "0 (" + dir + "/*) { pop 1 add } 100 string filenameforall 0 eq { stop } if"},
        {"read elsewhere", "(/etc/passwd) (r) file pop"},
        // Temporary files, which a context could once make in the agent's
        // private directory and reopen by name to write on.
        {"a temporary file", "null (w) .tempfile closefile (a) file (x) writestring"},
        {"a named temporary file", "(agent) (w) .tempfile closefile (a) file (x) writestring"},
        {"a temporary file elsewhere", "(" + dir + "/tmp) (w) .tempfile"},
    };
    for (const Case& c : cases) {
        std::string text = outputOf(
            run(cxid, "0 setobjectformat { " + c.postscript + " } stopped { (refused) } { (done) } "
                      "ifelse print flush\n"),
            cxid);
        EXPECT_EQ(text, "refused") << c.name;
    }
    EXPECT_EQ(readFile(dir + "/victim"), "victim");
    struct stat info;
    EXPECT_NE(lstat((dir + "/new").c_str(), &info), 0);
    EXPECT_NE(lstat((dir + "/renamed").c_str(), &info), 0);
    // The agent's private directory holds nothing.
    std::string text = log();
    size_t at = text.find("private directory ");
    ASSERT_NE(at, std::string::npos);
    std::string privateDir = text.substr(at + 18, text.find('\n', at) - at - 18);
    size_t entries = 0;
    if (DIR* d = opendir(privateDir.c_str())) {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 0u) << privateDir;
    // Fonts it reads, and draws.
    EXPECT_EQ(outputOf(run(cxid, "(/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb) (r) file "
                                 "1 string readstring pop pop /NimbusSans-Bold findfont "
                                 "/FontName get =only flush\n"),
                       cxid),
              "NimbusSans-Bold");
}

TEST_F(IsolationTest, ASequenceThatPointsAtItselfDoesNotHangTheAgent)
{
    uint32_t cxid = createContext(0);
    std::string hostile = {char(128), 1, 0, 36, char(0x89), 0, 0, 1, 0, 0, 0, 12,
                           0, 0, 0, 0, char(0x89), 0, 0, 1, 0, 0, 0, 12,
                           char(0x83), 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0};
    client->giveInput(cxid, hostile);
    Other other = otherClient();
    other.wire->giveInput(other.cxid, "(other) print flush\n");
    EXPECT_EQ(other.window->outputUntil(other.cxid, "other", 60000), "other");
    // The interpreter refuses it; its report comes with the next flush.
    std::string text = outputOf(run(cxid, "(still here) print flush\n"), cxid);
    EXPECT_NE(text.find("syntaxerror"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 10), "still here");
}

TEST_F(IsolationTest, DescriptorsRunningOutNeverSpinTheAgent)
{
    int limitedPort = freePort();
    auto limited = startAgent(limitedPort, {}, {}, 48);
    ASSERT_TRUE(limited->running());
    // Silent connections until the agent has no descriptor left, and more.
    std::vector<int> silent;
    for (int i = 0; i < 80; ++i) {
        int fd = WireClient::connectUnix(limitedPort);
        if (fd >= 0)
            silent.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long long before = cpuTicks(limited->pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    long long used = cpuTicks(limited->pid()) - before;
    EXPECT_LT(used, 30) << "clock ticks in 1.5 s";
    for (int fd : silent)
        close(fd);
    // Its own user is served again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    MessageWindow window(display);
    WireClient wire(WireClient::connectUnix(limitedPort));
    EXPECT_TRUE(wire.setUp(server->display(), uint32_t(window.window())).accepted);
}

// Each context is an interpreter process: one program may have sixteen at
// once, over however many connections it opens (by either socket), and is
// told so clearly past that; its contexts still run, another program makes
// its own, and a context that goes makes room for another.
TEST_F(IsolationTest, OneProgramsContextsAreBoundedOverAllItsConnectionsAndOthersGoOn)
{
    std::vector<std::unique_ptr<WireClient>> wires;
    std::vector<std::unique_ptr<MessageWindow>> windows;
    for (int i = 0; i < 6; ++i) {
        windows.push_back(std::make_unique<MessageWindow>(display));
        wires.push_back(std::make_unique<WireClient>(i % 2 ? WireClient::connectTcp(port)
                                                           : WireClient::connectUnix(port)));
        ASSERT_TRUE(
            wires.back()->setUp(server->display(), uint32_t(windows.back()->window())).accepted);
    }
    struct Made {
        WireClient* wire;
        uint32_t cxid;
    };
    std::vector<Made> made;
    Unit refused;
    for (int i = 0; i < 6 * 17 && !refused.error; ++i) {
        WireClient& wire = *wires[size_t(i) % wires.size()];
        uint32_t cxid = newXid(display);
        wire.createContext(cxid, newXid(display), 0, 0, 0, 0, {});
        Unit reply = wire.read();
        ASSERT_TRUE(reply.received);
        if (reply.error)
            refused = reply;
        else
            made.push_back({&wire, cxid});
    }
    ASSERT_TRUE(refused.error) << made.size() << " contexts for one program";
    EXPECT_EQ(refused.code, 11) << "BadAlloc";
    EXPECT_EQ(refused.major, 125);
    EXPECT_EQ(refused.minor, 2);
    EXPECT_EQ(made.size(), 16u);
    EXPECT_NE(log().find("context refused: the client program (pid " + std::to_string(getpid()) +
                         ") has 16 contexts"),
              std::string::npos)
        << log();
    // Its contexts still run.
    WireClient& last = *made.back().wire;
    last.giveInput(made.back().cxid, "(alive) print flush\n");
    size_t at = size_t(std::find_if(wires.begin(), wires.end(),
                                    [&](const auto& w) { return w.get() == &last; }) -
                       wires.begin());
    EXPECT_EQ(windows[at]->outputUntil(made.back().cxid, "alive", 60000), "alive");
    // Another program makes its own.
    const std::string name = server->display();
    const int agentPort = port;
    harness::ChildResult other = harness::runForked([&] {
        Display* own = XOpenDisplay(name.c_str());
        if (!own)
            return std::string("no display");
        MessageWindow window(own);
        WireClient wire(WireClient::connectUnix(agentPort));
        if (!wire.setUp(name, uint32_t(window.window())).accepted)
            return std::string("not set up");
        wire.createContext(newXid(own), newXid(own), 0, 0, 0, 0, {});
        Unit reply = wire.read();
        return std::string(reply.received && !reply.error ? "made" : "refused");
    });
    EXPECT_EQ(other.output, "made");
    // One of its contexts goes: room for another.
    made.front().wire->notifyContext(made.front().cxid, 0);
    uint32_t again = newXid(display);
    made.front().wire->createContext(again, newXid(display), 0, 0, 0, 0, {});
    Unit reply = made.front().wire->read();
    EXPECT_TRUE(reply.received && !reply.error);
}

TEST_F(IsolationTest, AnotherUsersConnectionsAreClosedAtOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // Silent connections: each is told why and closed.
        std::vector<int> fds;
        for (int i = 0; i < 200; ++i)
            fds.push_back(WireClient::connectTcp(port));
        int closed = 0;
        for (int fd : fds) {
            WireClient wire(fd);
            closed += wire.closedWithin(5000);
        }
        _exit(closed == 200 ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(openDescriptors(agent->pid()), 80u);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Its own user is served after them.
    uint32_t cxid = createContext(0);
    EXPECT_EQ(outputOf(run(cxid, "(served) print flush\n"), cxid), "served");
}

}  // namespace
}  // namespace agenttest
