// Finding, connecting to and starting an agent: host specs, DPSNXHOST, the
// billboard on the root window, the resource xdpsnx.agenthost, connections
// that wait for a late listener, TCP in place of an untrusted socket
// directory, agents that never answer, free ports, and launching the agent
// program. These tests never set the program's own host spec, which would
// take precedence over every other way.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgentProcess.h"
#include "DPSCAP.h"
#include "Harness.h"
#include "Recorders.h"
#include "XDPSPrivate.h"
#include "ScratchDirectory.h"

using agenttest::AgentProcess;
using agenttest::NobodysSockets;

namespace {



// Whether the process has ended and waits to be reaped (within 5 s).
bool becomesZombie(pid_t pid)
{
    for (int i = 0; i < 500; i++) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t paren = line.rfind(')');
        if (paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z')
            return true;
        usleep(10000);
    }
    return false;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long it takes right now to start a program that is not there and
// collect its end, as the library's launch does: the part of a failed
// launch that is the machine's, not the library's.
double secondsToFailAStart()
{
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/nonexistent/dpsnx.agent", "dpsnx.agent", static_cast<char *>(nullptr));
        _exit(1);
    }
    int status;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return secondsSince(start);
}

// A socket file nobody listens on, as a killed agent leaves one.
bool leaveSocket(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bool made = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return made;
}

// A temporary directory, removed with what is in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string name = harness::temporaryPattern("dps-discovery");
        if (mkdtemp(&name[0]))
            path = name;
    }
    ~TempDir()
    {
        if (!path.empty())
            harness::runChild({"rm", "-rf", path});
    }
};

class Discovery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = new harness::PrivateXvfb(); }
    static void TearDownTestSuite()
    {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(xvfb->started());
        DPSInitialize();
        DPSSetErrorBackstop(recorded::backstop);
        recorded::warnings.clear();
        unsetenv("DPSNXHOST");
        unsetenv("XENVIRONMENT");
        dpy = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(dpy, nullptr);
        board = XInternAtom(dpy, "_VOREL_DPS_NX_BILLBOARD", False);
        XDeleteProperty(dpy, DefaultRootWindow(dpy), board);
        XSync(dpy, False);
    }

    void TearDown() override
    {
        XDeleteProperty(dpy, DefaultRootWindow(dpy), board);
        XCloseDisplay(dpy);
        unsetenv("DPSNXHOST");
        unsetenv("XENVIRONMENT");
        XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, nullptr);
        DPSCAPSetSocketDirectory(nullptr);
        DPSCAPSetReplyTimeLimit(0);
    }

    // An agent on a free port, advertised on the test's display, with its
    // socket in the directory given; the library looks for sockets there.
    std::unique_ptr<AgentProcess> advertisedAgent(const std::string &sockets)
    {
        DPSCAPSetSocketDirectory(sockets.c_str());
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        return std::unique_ptr<AgentProcess>(new AgentProcess(
            harness::freePort(), {"--unix", "--socket-dir", sockets, "--billboard", "7"}));
    }

    // A window advertising an agent, as agents do.
    Window agentWindow(long willingness, long transport, long port, const std::string &host)
    {
        Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_WILLINGNESS_PROP", False),
                        XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&willingness), 1);
        long info[2] = {transport, port};
        XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_TRANSPORT_INFO_PROP", False),
                        XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char *>(info),
                        2);
        XChangeProperty(dpy, w, XInternAtom(dpy, "_VOREL_DPS_NX_HOST_NAME_PROP", False),
                        XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(host.data()), int(host.size()));
        return w;
    }

    void setBillboard(const std::vector<Window> &windows)
    {
        std::vector<long> values(windows.begin(), windows.end());
        XChangeProperty(dpy, DefaultRootWindow(dpy), board, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(values.data()), int(values.size()));
        XSync(dpy, False);
    }

    // The billboard's windows, or nothing when it is gone.
    std::vector<Window> billboard(bool *present)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), board, 0, 100, False, XA_WINDOW, &type,
                           &format, &count, &after, &data);
        *present = type == XA_WINDOW;
        std::vector<Window> out;
        for (unsigned long i = 0; data && i < count; i++)
            out.push_back(Window(reinterpret_cast<long *>(data)[i]));
        if (data)
            XFree(data);
        return out;
    }

    static harness::PrivateXvfb *xvfb;
    Display *dpy = nullptr;
    Atom board = None;
    harness::Watchdog watchdog{60000, "discovery test"};
};

harness::PrivateXvfb *Discovery::xvfb = nullptr;

TEST(HostSpecs, AreParsedIntoHostTransportAndPort)
{
    struct Case {
        const char *spec;
        bool ok;
        const char *host;
        int transport;
        int port;
        const char *asText; // XDPSGetNXArg of it
    };
    const Case cases[] = {
        {"unix/:7000", true, nullptr, 0, 7000, "unix/:7000"},
        {":7000", true, nullptr, 0, 7000, "unix/:7000"},
        {"tcp/remote:7000", true, "remote", 1, 7000, "tcp/remote:7000"},
        {"remote:7000", true, "remote", 1, 7000, "tcp/remote:7000"},
        {"anything/remote:7000", true, "remote", 1, 7000, "tcp/remote:7000"},
        {"unix/here:7001", true, "here", 0, 7001, "unix/here:7001"},
        {"remote::7000", true, "remote", 2, 7000, "decnet/remote::7000"},
        {"remote:7000.0", true, "remote", 1, 7000, "tcp/remote:7000"},
        {"remote", false, nullptr, 0, 0, nullptr},
        {"remote:", false, nullptr, 0, 0, nullptr},
        {"remote::", false, nullptr, 0, 0, nullptr},
        {"::7000", false, nullptr, 0, 0, nullptr},
        {"remote:99999", false, nullptr, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec);
        DPSCAPHostSpec spec = {nullptr, -1, -1};
        ASSERT_EQ(DPSCAPParseHostSpec(c.spec, &spec) == 0, c.ok);
        if (!c.ok)
            continue;
        EXPECT_STREQ(spec.host, c.host);
        EXPECT_EQ(spec.transport, c.transport);
        EXPECT_EQ(spec.port, c.port);
        free(spec.host);
    }
    std::string longSpec = std::string(250, 'h') + ":7000";
    DPSCAPHostSpec spec = {nullptr, -1, -1};
    EXPECT_EQ(DPSCAPParseHostSpec(longSpec.c_str(), &spec), 0);
    free(spec.host);
    longSpec = std::string(251, 'h') + ":7000"; // 256 bytes
    EXPECT_EQ(DPSCAPParseHostSpec(longSpec.c_str(), &spec), -1);
}

TEST(ClientArgs, KeepWhatTheyAreGivenWithinTheirRanges)
{
    void *value = nullptr;
    XDPSGetNXArg(XDPSNX_ARG_EXECUTABLE, &value);
    EXPECT_STREQ(static_cast<char *>(value), "dpsnx.agent");
    XDPSGetNXArg(XDPSNX_ARG_LAUNCH_TRANSPORT, &value);
    EXPECT_EQ(reinterpret_cast<intptr_t>(value), -1);
    XDPSGetNXArg(XDPSNX_ARG_LAUNCH_PORT, &value);
    EXPECT_EQ(reinterpret_cast<intptr_t>(value), -1);

    char one[] = "--one", two[] = "--two";
    char *list[] = {one, two, nullptr};
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, list);
    one[2] = 'X'; // the list was copied
    XDPSGetNXArg(XDPSNX_ARG_EXTRA_ARGS, &value);
    char **copy = static_cast<char **>(value);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0], "--one");
    EXPECT_STREQ(copy[1], "--two");
    EXPECT_EQ(copy[2], nullptr);
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, nullptr);

    for (int size : {4095, 65537}) {
        XDPSNXSetClientArg(XDPSNX_ARG_SEND_BUFFER, reinterpret_cast<void *>(intptr_t(size)));
        EXPECT_EQ(DPSCAPSendBufferSize(), 0) << size;
    }
    XDPSNXSetClientArg(XDPSNX_ARG_SEND_BUFFER, reinterpret_cast<void *>(intptr_t(4096)));
    EXPECT_EQ(DPSCAPSendBufferSize(), 4096);
    XDPSNXSetClientArg(XDPSNX_ARG_SEND_BUFFER, reinterpret_cast<void *>(intptr_t(65536)));
    EXPECT_EQ(DPSCAPSendBufferSize(), 65536);
}

TEST_F(Discovery, DPSNXHOSTNamesTheAgentAndAMalformedOneStopsTheSearch)
{
    struct Case {
        const char *value;
        int result;
        const char *host;
        int transport;
        int port;
    };
    const Case cases[] = {
        {"unix/:7000", 0, nullptr, 0, 7000},
        {"tcp/remote:7000", 0, "remote", 1, 7000},
        {"remote:7000", 0, "remote", 1, 7000},
        {"remote", 2, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        setenv("DPSNXHOST", c.value, 1);
        char *host = nullptr;
        int transport = -1, port = -1;
        recorded::warnings.clear();
        ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(host, c.host);
            EXPECT_EQ(transport, c.transport);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_EQ(recorded::warnings,
                      (std::vector<std::string>{"Illegal syntax for DPSNXHOST"}));
        }
        free(host);
    }
    // Nothing is launched for a malformed DPSNXHOST, even when allowed.
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    recorded::warnings.clear();
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
    for (const std::string &w : recorded::warnings)
        EXPECT_EQ(w.find("Auto-launching"), std::string::npos);
}

TEST_F(Discovery, TheBillboardIsCleanedAndTheMostWillingLaterAgentChosen)
{
    std::string here = agenttest::hostName();
    Window a = agentWindow(5, 1, 7001, "elsewhere");
    Window b = agentWindow(3, 1, 7002, "elsewhere");
    Window c = agentWindow(5, 1, 7003, here); // TCP on this machine
    Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    setBillboard({a, b, a, gone, c});

    char *host = nullptr;
    int transport = -1, port = -1;
    ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 0);
    // Of the two equally willing agents the later one; reached through its
    // Unix-domain socket since it runs here.
    EXPECT_EQ(port, 7003);
    EXPECT_EQ(transport, DPSCAP_TRANS_UNIX);
    EXPECT_EQ(std::string(host ? host : ""), here);
    free(host);
    bool present = false;
    EXPECT_EQ(billboard(&present), (std::vector<Window>{a, b, c}));

    // An agent elsewhere keeps TCP.
    setBillboard({a, b});
    ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 0);
    EXPECT_EQ(port, 7001);
    EXPECT_EQ(transport, DPSCAP_TRANS_TCP);
    EXPECT_STREQ(host, "elsewhere");
    free(host);

    // Unwilling agents are not used, and a billboard of vanished windows goes.
    Window tired = agentWindow(0, 1, 7004, here);
    setBillboard({tired});
    recorded::warnings.clear();
    EXPECT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 1);
    EXPECT_EQ(recorded::warnings,
              (std::vector<std::string>{
                  "Found agent(s) for display, but none willing to accept connections.\n"}));
    setBillboard({gone});
    EXPECT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 1);
    billboard(&present);
    EXPECT_FALSE(present);
}

TEST_F(Discovery, TheResourceNamesAnAgentWhenNothingElseDoes)
{
    TempDir dir;
    std::string file = dir.path + "/environment";
    std::ofstream(file) << "xdpsnx.agenthost: tcp/remote:7123\n";
    setenv("XENVIRONMENT", file.c_str(), 1);
    char *host = nullptr;
    int transport = -1, port = -1;
    ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 0);
    EXPECT_STREQ(host, "remote");
    EXPECT_EQ(transport, DPSCAP_TRANS_TCP);
    EXPECT_EQ(port, 7123);
    free(host);
    std::ofstream(file) << "xdpsnx.agenthost: no colon here\n";
    EXPECT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 1);
}

TEST_F(Discovery, ConnectingWaitsForALateListener)
{
    TempDir dir;
    std::string sockets = dir.path + "/sockets";
    DPSCAPSetSocketDirectory(sockets.c_str());
    int port = harness::freePort();
    AgentProcess agent(port, {"--unix", "--socket-dir", sockets, "--listen-after", "2000"}, false);
    std::string spec = "unix:" + std::to_string(port);
    char *full = nullptr;
    int connectedPort = 0;
    auto start = std::chrono::steady_clock::now();
    int fd = DPSCAPConnect(spec.c_str(), &full, &connectedPort);
    double waited = secondsSince(start);
    ASSERT_GE(fd, 0);
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(waited, 6.0);
    EXPECT_EQ(std::string(full), spec);
    EXPECT_EQ(connectedPort, port);
    close(fd);
    free(full);

    // By TCP at once, with a screen number after the port.
    spec = agenttest::hostName() + ":" + std::to_string(port) + ".0";
    fd = DPSCAPConnect(spec.c_str(), &full, &connectedPort);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(std::string(full), agenttest::hostName() + ":" + std::to_string(port));
    close(fd);
    free(full);

    // Malformed specs are refused without trying.
    for (const char *bad : {"nocolon", "host:", "host::7000", "host:70x0", ":-1"})
        EXPECT_EQ(DPSCAPConnect(bad, nullptr, nullptr), -1) << bad;
    DPSCAPSetSocketDirectory(nullptr);
}

// The family of a connected socket: AF_UNIX or AF_INET.
int family(int fd)
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    return address.ss_family;
}

// A socket directory that cannot be trusted is not used: this machine's agent
// is reached by TCP instead, once its end of the connection shows that it
// runs as this user (or root).
TEST_F(Discovery, AnUntrustedSocketDirectoryIsPassedByForTCPToThisUsersAgent)
{
    TempDir dir;
    std::string sockets = dir.path + "/sockets";
    std::unique_ptr<AgentProcess> agent = advertisedAgent(sockets);
    const std::string spec = "unix:" + std::to_string(agent->port());

    struct Case {
        const char *what;
        std::function<bool()> make; // false: cannot be made by this user
        std::string warning;
    };
    const Case cases[] = {
        {"writable by others", [&] { return chmod(sockets.c_str(), 0777) == 0; },
         "can be written by other users"},
        {"another user's",
         [&] { return geteuid() == 0 && chown(sockets.c_str(), 65534, 65534) == 0; },
         "belongs to another user"},
        {"not a directory",
         [&] {
             harness::runChild({"rm", "-rf", sockets});
             std::ofstream(sockets) << "a file\n";
             return true;
         },
         "is not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make())
            continue;
        recorded::warnings.clear();
        char *full = nullptr;
        auto start = std::chrono::steady_clock::now();
        int fd = DPSCAPConnect(spec.c_str(), &full, nullptr);
        ASSERT_GE(fd, 0);
        // Before the connector's first retry, a second later.
        EXPECT_LT(secondsSince(start), 0.9);
        EXPECT_EQ(family(fd), AF_INET);
        EXPECT_EQ(std::string(full), spec);
        EXPECT_EQ(recorded::warnings, (std::vector<std::string>{"DPS NX: not connecting through " +
                                                               sockets + ": it " + c.warning +
                                                               "."}));
        close(fd);
        free(full);
    }

    // Found on the billboard as TCP on this machine, it is set up the same way.
    XSync(dpy, False);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    EXPECT_EQ(agenttest::linesStarting(agent->log(), "Setup").size(), 1u);
}

TEST_F(Discovery, ATCPAgentOfAnotherUserIsNotUsedInPlaceOfTheSocket)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    TempDir dir;
    std::string sockets = dir.path + "/sockets";
    ASSERT_EQ(mkdir(sockets.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sockets.c_str(), 0777), 0);
    DPSCAPSetSocketDirectory(sockets.c_str());
    int port = harness::freePort();
    NobodysSockets listener({{port, true}});
    ASSERT_TRUE(listener.ready());
    recorded::warnings.clear();
    EXPECT_EQ(DPSCAPConnect(("unix:" + std::to_string(port)).c_str(), nullptr, nullptr), -1);
    ASSERT_EQ(recorded::warnings.size(), 2u);
    EXPECT_EQ(recorded::warnings[1], "DPS NX: not connecting to the agent on TCP port " +
                                         std::to_string(port) + ": it does not run as this user.");
}

// Several users' agents cannot all have a socket in the one directory: a
// socket that is missing, left over or another user's agent's is passed by
// for TCP at once, where this user's agent listens.
TEST_F(Discovery, AMissingLeftOverOrOtherUsersSocketIsPassedByForTCP)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    std::string sockets = dir.path + "/sockets";
    DPSCAPSetSocketDirectory(sockets.c_str());
    AgentProcess agent(harness::freePort()); // TCP only
    const std::string spec = "unix:" + std::to_string(agent.port());
    const std::string socketFile = sockets + "/AGENT_" + std::to_string(agent.port());
    std::unique_ptr<NobodysSockets> squatter;
    struct Case {
        const char *what;
        std::function<bool()> make; // false: cannot be made by this user
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"no socket directory", [] { return true; }, {}},
        {"no socket", [&] { return mkdir(sockets.c_str(), 0700) == 0; }, {}},
        {"a socket nobody listens on", [&] { return leaveSocket(socketFile); }, {}},
        {"another user's agent's socket",
         [&] {
             if (geteuid() != 0 || unlink(socketFile.c_str()) != 0 ||
                 chmod(sockets.c_str(), 01777) != 0)
                 return false;
             squatter = std::make_unique<NobodysSockets>(std::vector<NobodysSockets::Port>{},
                                                         socketFile);
             return squatter->ready();
         },
         {"DPS NX: not connecting through " + socketFile +
          ": its agent does not run as this user."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make())
            continue;
        recorded::warnings.clear();
        char *full = nullptr;
        int fd = DPSCAPConnect(spec.c_str(), &full, nullptr);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(family(fd), AF_INET);
        EXPECT_EQ(std::string(full), spec);
        EXPECT_EQ(recorded::warnings, c.warnings);
        close(fd);
        free(full);
    }
}

// For a program of another user, root's agent (or whatever root listens on)
// is another user's: neither its socket nor its TCP port is used, though
// the kernel's table gives root connections whose owners closed them.
TEST_F(Discovery, RootsListenersAreAnotherUsersForAProgramOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a program as another user";
    harness::ScratchDirectory dir("dps-root-listener", harness::Reach::Everyone);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string sockets = dir / "sockets";
    ASSERT_EQ(mkdir(sockets.c_str(), 0), 0);
    ASSERT_EQ(chmod(sockets.c_str(), 01777), 0);
    const int port = harness::freePort();
    const std::string socketFile = sockets + "/AGENT_" + std::to_string(port);
    int tcp = socket(AF_INET, SOCK_STREAM, 0), local = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_in loopback;
    memset(&loopback, 0, sizeof loopback);
    loopback.sin_family = AF_INET;
    loopback.sin_port = htons(uint16_t(port));
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(tcp, reinterpret_cast<sockaddr *>(&loopback), sizeof loopback), 0);
    sockaddr_un file;
    memset(&file, 0, sizeof file);
    file.sun_family = AF_UNIX;
    strncpy(file.sun_path, socketFile.c_str(), sizeof file.sun_path - 1);
    ASSERT_EQ(bind(local, reinterpret_cast<sockaddr *>(&file), sizeof file), 0);
    ASSERT_EQ(chmod(socketFile.c_str(), 0777), 0);
    ASSERT_EQ(listen(tcp, 4), 0);
    ASSERT_EQ(listen(local, 4), 0);
    harness::ChildResult program = harness::runForkedAs("nobody", [&] {
        DPSCAPSetSocketDirectory(sockets.c_str());
        recorded::warnings.clear();
        int fd = DPSCAPConnect(("unix:" + std::to_string(port)).c_str(), nullptr, nullptr);
        std::string said = fd >= 0 ? "connected" : "not connected";
        for (const std::string &warning : recorded::warnings)
            said += "\n" + warning;
        return said;
    });
    EXPECT_EQ(program.output,
              "not connected\nDPS NX: not connecting through " + socketFile +
                  ": its agent does not run as this user.\nDPS NX: not connecting to the agent "
                  "on TCP port " +
                  std::to_string(port) + ": it does not run as this user.");
    close(tcp);
    close(local);
}

// As the X server's own socket directory: open to every user and sticky.
TEST_F(Discovery, AStickySocketDirectoryOpenToAllIsTrusted)
{
    TempDir dir;
    std::string sockets = dir.path + "/sockets";
    ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sockets.c_str(), 01777), 0);
    std::unique_ptr<AgentProcess> agent = advertisedAgent(sockets);
    int fd = DPSCAPConnect(("unix:" + std::to_string(agent->port())).c_str(), nullptr, nullptr);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(family(fd), AF_UNIX);
    EXPECT_TRUE(recorded::warnings.empty());
    close(fd);
}

// Another user's agent on this machine serves only that user: the billboard
// offers this user's own, or none, so that the program starts its own.
TEST_F(Discovery, AnotherUsersAgentOnTheBillboardIsPassedBy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    const std::string here = agenttest::hostName();
    int theirs = harness::freePort();
    NobodysSockets listener({{theirs, true}});
    ASSERT_TRUE(listener.ready());
    char *host = nullptr;
    int transport = -1, port = -1;
    setBillboard({agentWindow(10, 1, theirs, here)});
    EXPECT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 1);
    EXPECT_EQ(host, nullptr);

    AgentProcess ours(harness::freePort());
    setBillboard({agentWindow(10, 1, theirs, here), agentWindow(5, 1, ours.port(), here)});
    ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 0);
    EXPECT_EQ(port, ours.port());
    EXPECT_EQ(transport, DPSCAP_TRANS_UNIX);
    free(host);

    // An agent on another machine is not judged by this machine's listeners.
    setBillboard({agentWindow(10, 1, theirs, "elsewhere")});
    ASSERT_EQ(XDPSNXFindNX(dpy, &host, &transport, &port), 0);
    EXPECT_EQ(port, theirs);
    EXPECT_STREQ(host, "elsewhere");
    free(host);
}

// An agent that takes the connection and then never answers gives the
// display up after the time limit, so a program goes on without it.
TEST_F(Discovery, AnAgentThatNeverAnswersIsGivenUpAfterTheTimeLimit)
{
    // Long beside what a loaded machine adds, so that at once and after the
    // limit stay apart.
    DPSCAPSetReplyTimeLimit(2000);
    const std::string here = agenttest::hostName();
    AgentProcess mute(harness::freePort(), {"--mute"});
    setenv("DPSNXHOST", ("tcp/" + here + ":" + std::to_string(mute.port())).c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
    double waited = secondsSince(start);
    EXPECT_GE(waited, 1.95);
    EXPECT_LT(waited, 10.0);
    ASSERT_FALSE(recorded::warnings.empty());
    EXPECT_EQ(recorded::warnings.back(), "DPS NX: agent \"" + here + ":" +
                                             std::to_string(mute.port()) +
                                             "\" did not answer within 2000 ms: Display "
                                             "PostScript is given up on this display.");

    // One that answers the set-up but never a sync: the sync ends, and so
    // does every later one, at once.
    AgentProcess hung(harness::freePort(), {"--ignore-sync"});
    setenv("DPSNXHOST", ("tcp/" + here + ":" + std::to_string(hung.port())).c_str(), 1);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    start = std::chrono::steady_clock::now();
    XDPSLSync(dpy);
    waited = secondsSince(start);
    EXPECT_GE(waited, 1.95);
    EXPECT_LT(waited, 10.0);
    DPSCAPConnection conn = XDPSLGetAgent(dpy);
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(conn->flags & DPSCAP_IO_ERROR);
    start = std::chrono::steady_clock::now();
    XDPSLSync(dpy);
    EXPECT_LT(secondsSince(start), 1.0);
}

TEST_F(Discovery, ABillboardAgentOnThisMachineIsReachedThroughItsSocket)
{
    TempDir dir;
    std::string sockets = dir.path + "/sockets";
    std::unique_ptr<AgentProcess> agent = advertisedAgent(sockets);
    XSync(dpy, False);
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    std::vector<std::string> setups = agenttest::linesStarting(agent->log(), "Setup");
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_NE(setups[0].find("display=" + std::string(DisplayString(dpy))), std::string::npos);
    DPSCAPConnection conn = XDPSLGetAgent(dpy);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(std::string(conn->displayName), "unix:" + std::to_string(agent->port()));
    DPSCAPSetSocketDirectory(nullptr);
}

TEST(Ports, AFreePortIsRecommendedFromTheBaseUp)
{
    // A base the system hands out, away from the ports other runs' agents take.
    const int base = harness::freePort();
    ASSERT_GT(base, 0);
    DPSCAPSetPortBase(base);
    int port = XDPSNXRecommendPort(DPSCAP_TRANS_TCP);
    EXPECT_EQ(port, base);
    // Taken, it is no longer recommended.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    int next = XDPSNXRecommendPort(DPSCAP_TRANS_UNIX);
    EXPECT_GT(next, base);
    EXPECT_LT(next, base + 16);
    close(fd);
    EXPECT_EQ(XDPSNXRecommendPort(DPSCAP_TRANS_DECNET), -1);

    // All sixteen from the base held (by other users, say): one the system
    // hands out, free, is recommended instead of none.
    std::vector<int> held;
    for (int port = base; port < base + 16; port++) {
        int holder = socket(AF_INET, SOCK_STREAM, 0);
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        if (bind(holder, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
            listen(holder, 1) == 0)
            held.push_back(holder);
        else
            close(holder);
    }
    if (held.size() == 16) {
        int beyond = XDPSNXRecommendPort(DPSCAP_TRANS_TCP);
        EXPECT_GT(beyond, 0);
        EXPECT_TRUE(beyond < base || beyond >= base + 16) << beyond;
        int probe = socket(AF_INET, SOCK_STREAM, 0);
        addr.sin_port = htons(uint16_t(beyond));
        EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        close(probe);
    }
    for (int holder : held)
        close(holder);
    DPSCAPSetPortBase(0);
}

TEST_F(Discovery, AMissingAgentProgramFailsAsSoonAsItEndsAndLeavesNoChild)
{
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, const_cast<char *>("/nonexistent/dpsnx.agent"));
    std::string longArg(300, 'a');
    char first[] = "--first";
    char *extra[] = {first, &longArg[0], nullptr};
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    // No longer than it takes the child to fail: the second the launch may
    // wait is for an agent that still runs. A busy machine may hold up any
    // one try; that second would hold up every one.
    double beyond = 1e9, machine = 0;
    for (int attempt = 0; attempt < 3 && beyond >= 0.6; ++attempt) {
        if (attempt > 0) {
            XCloseDisplay(dpy);
            dpy = XOpenDisplay(xvfb->display().c_str());
            ASSERT_NE(dpy, nullptr);
        }
        recorded::warnings.clear();
        XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT,
                           reinterpret_cast<void *>(intptr_t(harness::freePort())));
        double failedStart = secondsToFailAStart();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), -1);
        if (secondsSince(start) - failedStart < beyond) {
            beyond = secondsSince(start) - failedStart;
            machine = failedStart;
        }
        EXPECT_EQ(recorded::warnings,
                  (std::vector<std::string>{
                      "Auto-launching DPS NX agent.",
                      "FAILED to auto-launch:\n    /nonexistent/dpsnx.agent --first ..."}));
        // The failed child was reaped: no zombie is left for anyone to collect.
        int status;
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), 0);
    }
    EXPECT_LT(beyond, 0.6) << "beyond the " << machine << " s a failed start takes here";
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, nullptr);
}

TEST_F(Discovery, TheAgentProgramIsStartedWhenNoneIsFound)
{
    TempDir dir;
    std::string log = dir.path + "/agent.log";
    std::string path = agenttest::fakeAgentPath();
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, &path[0]);
    char logOption[] = "--log";
    char *extra[] = {logOption, &log[0], nullptr};
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, extra);
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    int port = harness::freePort();
    XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, reinterpret_cast<void *>(intptr_t(port)));
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    auto connected = std::chrono::steady_clock::now();
    EXPECT_EQ(recorded::warnings, (std::vector<std::string>{"Auto-launching DPS NX agent."}));

    std::ifstream in(log);
    std::string line, listening, setup;
    while (std::getline(in, line)) {
        if (line.rfind("Listening", 0) == 0)
            listening = line;
        if (line.rfind("Setup", 0) == 0)
            setup = line;
    }
    // Connected as soon as the agent listens, not after a fixed second:
    // measured from the moment it listened (the agent's monotonic clock,
    // the machine's), so that however slowly it started does not count.
    size_t at = listening.find(" at=");
    ASSERT_NE(at, std::string::npos) << listening;
    std::chrono::steady_clock::time_point listened{
        std::chrono::milliseconds(atoll(listening.c_str() + at + 4))};
    EXPECT_LT(std::chrono::duration<double>(connected - listened).count(), 0.6)
        << "launched to listening: " << std::chrono::duration<double>(listened - start).count()
        << " s";
    EXPECT_EQ(listening.rfind("Listening port=" + std::to_string(port) + " ", 0), 0u) << listening;
    EXPECT_NE(setup.find("display=" + std::string(DisplayString(dpy))), std::string::npos);
    pid_t pid = atoi(listening.substr(listening.find("pid=") + 4).c_str());
    ASSERT_GT(pid, 0);

    // The agent runs in a session of its own and outlives the client's
    // interest in it; once it ends it is reaped.
    EXPECT_EQ(getsid(pid), pid);
    kill(pid, SIGKILL);
    EXPECT_TRUE(becomesZombie(pid));
    XCloseDisplay(dpy);
    dpy = XOpenDisplay(xvfb->display().c_str());
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), 0);
    EXPECT_EQ(kill(pid, 0), -1);

    // One slow to listen is waited for that second, then reached through the
    // connector's retries.
    char late[] = "--listen-after", lateMs[] = "1500";
    char *slow[] = {logOption, &log[0], late, lateMs, nullptr};
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, slow);
    XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT,
                       reinterpret_cast<void *>(intptr_t(harness::freePort())));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(XDPSLInit(dpy, nullptr, nullptr), 0);
    EXPECT_GE(secondsSince(start), 1.4);
    agenttest::endLoggedAgents(log);
    XDPSNXSetClientArg(XDPSNX_ARG_EXTRA_ARGS, nullptr);
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, const_cast<char *>("dpsnx.agent"));
}

// Xlib's XFreeGC tells the extensions before it queues the request, with
// the display locked; the library's runs them after, unlocked.
const char *freeHookSaw = nullptr;
GContext freedGid = 0;

int checkFreeHook(Display *dpy, GC gc, XExtCodes *)
{
    const unsigned char *last = reinterpret_cast<const unsigned char *>(dpy->last_req);
    bool queued = last && last[0] == X_FreeGC;
    uint32_t id = 0;
    if (queued)
        memcpy(&id, last + 4, 4);
    freeHookSaw = queued && id == gc->gid ? "queued" : "not queued";
    freedGid = gc->gid;
    XSync(dpy, False); // would deadlock with the display locked
    return 1;
}

TEST_F(Discovery, TheLibrarysXFreeGCReplacesXlibs)
{
    XExtCodes *codes = XAddExtension(dpy);
    XESetFreeGC(dpy, codes->extension, checkFreeHook);
    GC gc = XCreateGC(dpy, DefaultRootWindow(dpy), 0, nullptr);
    GContext gid = gc->gid;
    XFreeGC(dpy, gc);
    EXPECT_STREQ(freeHookSaw, "queued");
    EXPECT_EQ(freedGid, gid);
}

} // namespace
