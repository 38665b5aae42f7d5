// The agent connection: set-up accepted and refused over both sockets and in
// both byte orders, errors on the connection, context lookups, the billboard,
// the request log, the agent's lifetime, the socket directory every user's
// agents share, and where the TCP port listens.
#include "AgentFixture.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace agenttest {
namespace {

// Drives a running agent from outside, as a raw wire client, and judges it by its replies, its X
// properties, its socket files, the kernel's TCP table, its log and its exit status. Most tests
// use the agent, server, display and client that the fixture provides; those that need other
// options, or that watch an agent end, start one of their own on a free port. Because an agent
// starts in its own time, the helpers poll until a listener or socket file shows. On a connection
// the set-up comes first, then a context and the reading of its reply, then input; output comes
// back as messages to the window named in the set-up.
class TransportTest : public AgentTest {};

// A property of `window` as 32-bit items, or empty when missing.
std::vector<long> property32(Display* display, Window window, const char* name, Atom type)
{
    std::vector<long> items;
    // With True the server only looks the name up and does not create it, so asking about a
    // property no agent ever set leaves no atom behind.
    Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The limit is 1000 items of 32 bits, and False leaves the property in place. The server can
    // report Success for a property of another type, with no items, so type and format are checked
    // before the data is used. Xlib hands items of format 32 over as an array of long, eight bytes
    // each on a 64-bit machine, hence the cast to long and not to a 32-bit type.
    if (XGetWindowProperty(display, window, atom, 0, 1000, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        actual == type && format == 32)
        items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    // Xlib can allocate a buffer even when the type did not match, so it is freed on every path
    // that reached the call.
    if (data)
        XFree(data);
    return items;
}

// The windows of the advertised agents, read from the root window in the order the property holds
// them. The result is empty when the property is missing, so callers need no separate test for
// that.
std::vector<long> billboard(Display* display)
{
    return property32(display, DefaultRootWindow(display), "_VOREL_DPS_NX_BILLBOARD", XA_WINDOW);
}

bool contains(const std::vector<long>& items, long item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The local addresses (as the kernel prints them) of the TCP sockets
// listening on port.
std::vector<std::string> listeningAddresses(int port)
{
    std::vector<std::string> addresses;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The table's first line holds column titles and is dropped.
    std::getline(table, line);
    char wanted[8];
    // The kernel prints a port as four upper-case hex digits: 6000 becomes ":1770". Those five
    // characters and the closing null fit in the eight bytes.
    std::snprintf(wanted, sizeof wanted, ":%04X", unsigned(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket; connections already accepted on the same port have
        // another state and are passed over. From "0100007F:1770" the last five characters are
        // compared and the first eight are returned. This table covers IPv4 only.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted)
            addresses.push_back(local.substr(0, local.size() - 5));
    }
    return addresses;
}

// Waits for a TCP listener on port.
bool waitTcp(int port, AgentProcess& agent)
{
    // At most 500 rounds of 20 ms, about ten seconds, and fewer if the agent ends first. Reading
    // the kernel's table makes no connection, so the agent does not see a client come and go.
    for (int i = 0; i < 500 && agent.running(); ++i) {
        if (!listeningAddresses(port).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits for an agent's socket file (made just after its TCP port).
bool waitSocket(const std::string& path, AgentProcess& agent)
{
    struct stat info;
    // The same ten seconds at most. lstat looks at the name itself, so a symbolic link there
    // counts as present whatever it points to.
    for (int i = 0; i < 500 && agent.running(); ++i) {
        if (lstat(path.c_str(), &info) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A socket file nobody listens on, as a killed agent leaves one.
bool leaveSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminating null too. The path must be short enough for sun_path, 108 bytes on
    // Linux with that null.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // bind alone creates the file, and closing the descriptor does not remove it. As listen is
    // never called, a connection to it is refused.
    bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

TEST_F(TransportTest, SetUpIsAcceptedOverBothSocketsAndByteOrders)
{
    // Each accepted set-up names the agent's window, the one on the billboard.
    struct Case {
        bool tcp, big;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        // A fresh connection for each case, since the byte order is fixed by the set-up and holds
        // for the whole connection.
        int fd = c.tcp ? WireClient::connectTcp(port) : WireClient::connectUnix(port);
        ASSERT_GE(fd, 0);
        WireClient wire(fd, c.big);
        WireClient::Setup setup = wire.setUp(server->display(), uint32_t(messages->window()));
        ASSERT_TRUE(setup.accepted) << setup.reason;
        EXPECT_EQ(setup.dpsVersion, 9u);
        EXPECT_EQ(setup.agentVersion, 3u);
        EXPECT_EQ(setup.numberFormat, 128u);
        EXPECT_EQ(setup.floatFormat, "IEEE");
        EXPECT_EQ(setup.agentWindow, agentWindow);
        // The first request after the set-up is number 2.
        uint16_t sequence = wire.request(125, 1, {9});
        EXPECT_EQ(sequence, 2);
        Unit init = wire.read();
        ASSERT_TRUE(init.received);
        EXPECT_FALSE(init.error);
        EXPECT_EQ(init.sequence, 2);
        EXPECT_EQ(init.words[0], 9u);
        EXPECT_EQ(init.words[1], 128u);
        // The third word is the length of the format's name; cutting to it leaves out whatever
        // pads the extra data.
        EXPECT_EQ(init.extra.substr(0, init.words[2]), "IEEE");
        // Output words are packed for the client's byte order.
        uint32_t cxid = newXid(display);
        wire.createContext(cxid, newXid(display), 0, 0, 0, 0, {});
        // The reply is taken off the connection before input is sent, so a context that was not
        // made fails here and not as missing output below.
        ASSERT_FALSE(wire.read().error);
        wire.giveInput(cxid, "(abcdefghijklmnopqrs) print flush\n");
        wire.capNotify(0, 3, 7);
        // The notification asked for above arrives as a SYNC message once the input before it is
        // done, so the messages gathered up to it hold all the output of this case.
        auto got = messages->until([](const MessageWindow::Message& m) { return m.type == "SYNC"; },
                                   10000);
        std::string text;
        for (const auto& m : got) {
            if (m.type != "PSOUTPUT" && m.type != "PSOUTPUT_WITH_LEN")
                continue;
            std::string bytes;
            // Words 1 to 4 carry 16 bytes of text. A big-endian client finds the first byte at the
            // top of the word (shift 24), a little-endian one at the bottom (shift 0).
            for (int w = 1; w < 5; ++w)
                for (int b = 0; b < 4; ++b)
                    bytes += char(m.l[w] >> (c.big ? 24 - 8 * b : 8 * b));
            // A PSOUTPUT message is 16 bytes of text. In the other form the last byte is a count,
            // which leaves room for 15. The 19 letters do not fit one message: 16 may come in a
            // full one and "qrs" in a second whose last byte is 3.
            text += m.type == "PSOUTPUT" ? bytes : bytes.substr(0, size_t(bytes[15]));
        }
        EXPECT_EQ(text, "abcdefghijklmnopqrs") << (c.big ? "big-endian" : "little-endian");
    }
    // Proves that the agent itself took some of these connections as big-endian.
    EXPECT_NE(log().find("order=B"), std::string::npos);
}

TEST_F(TransportTest, SetUpsAreRefusedWithAReason)
{
    // It serves the display it was started for, named in any way that
    // reaches it as that name does, and no other.
    const std::string own = server->display(), number = own.substr(own.find(':') + 1);
    const std::string onlyOwn = "the agent serves only the display " + own + "\n";
    struct Case {
        std::string display;
        int version;
        std::string reason;  // empty: accepted
    } cases[] = {
        {own, 2, "agent protocol version 2 is older than 3\n"},
        {":97", 3, onlyOwn},
        {"localhost:" + number, 3, onlyOwn},
        {"elsewhere:" + number, 3, onlyOwn},
        {own + "x", 3, onlyOwn},
        {"", 3, "no display named\n"},
        {own + ".0", 3, ""},
        {"unix:" + number, 3, ""},
    };
    // Each case has its own connection, as a refusal ends it. An empty reason stands for
    // acceptance, and the reason in the answer must then be empty too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        WireClient wire(WireClient::connectUnix(port));
        WireClient::Setup setup = wire.setUp(c.display, uint32_t(messages->window()), c.version);
        ASSERT_TRUE(setup.answered);
        EXPECT_EQ(setup.accepted, c.reason.empty());
        EXPECT_EQ(setup.reason, c.reason);
        if (!c.reason.empty()) {
            // The agent must close a refused connection itself, after the reason has been sent; a
            // client that stays on gets no second try.
            EXPECT_TRUE(wire.closedWithin(5000));
        }
    }
    // An agent started for no display serves none.
    int displaylessPort = freePort();
    // No -display is passed here. The wait of 30 keeps the agent from ending by itself before the
    // client below has come.
    std::vector<std::string> args = {"tcp/" + std::to_string(displaylessPort), "-log",
                                     _dir->file("displayless.log"), "-wait", "30"};
    AgentProcess none(args, {"DISPLAY"}, _dir->file("displayless.out"));
    ASSERT_TRUE(none.waitListening(displaylessPort));
    WireClient refused(WireClient::connectUnix(displaylessPort));
    WireClient::Setup setup = refused.setUp(own, uint32_t(messages->window()));
    EXPECT_FALSE(setup.accepted);
    EXPECT_EQ(setup.reason, "the agent serves no display\n");
    // A byte order the agent does not know: it hangs up without a word.
    WireClient garbage(WireClient::connectUnix(port));
    // The explicit lengths keep the null bytes, at the first of which a plain literal would end.
    // The 4 and 28 bytes make 32 in all, with "x" where the byte order belongs.
    garbage.raw(std::string("x\3\0\0", 4) + std::string(28, '\0'));
    EXPECT_TRUE(garbage.closedWithin(5000));
    EXPECT_NE(log().find("setup refused"), std::string::npos);
}

TEST_F(TransportTest, OnlyTheAgentsUserMayConnect)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // Let anybody reach the socket file, so that the agent itself must refuse.
    ASSERT_EQ(chmod(unixSocketPath(port).c_str(), 0777), 0);
    for (bool tcp : {false, true}) {
        // A child that becomes nobody and tries.
        int pipes[2];
        ASSERT_EQ(pipe(pipes), 0);
        pid_t child = fork();
        if (child == 0) {
            close(pipes[0]);
            // The group goes first: once the user is no longer root, the process may not change
            // its group. If either fails the child writes nothing, and the comparison in the
            // parent fails on an empty answer.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            WireClient wire(tcp ? WireClient::connectTcp(port) : WireClient::connectUnix(port));
            WireClient::Setup setup = wire.setUp(server->display(), 1);
            std::string answer = setup.accepted ? "accepted" : setup.reason;
            ssize_t n = write(pipes[1], answer.data(), answer.size());
            (void)n;
            // Leaves without running destructors or exit handlers. The child has a copy of the
            // whole fixture, whose clean-up belongs to the parent alone.
            _exit(0);
        }
        // While the parent held the writing end, a child that died without an answer would leave
        // the read below waiting for ever; with it closed the read returns 0.
        close(pipes[1]);
        char buffer[256] = {};
        ssize_t n = read(pipes[0], buffer, sizeof buffer - 1);
        close(pipes[0]);
        waitpid(child, nullptr, 0);
        // A failed read gives -1, which as a size would be huge, so anything not above zero counts
        // as an empty answer.
        EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)),
                  "the agent serves only its own user\n")
            << (tcp ? "TCP" : "Unix-domain socket");
    }
}

// By TCP a peer proves with the user's authority that it is the agent's
// user; through the socket file its credentials say so. The secret is
// never written to the log.
TEST_F(TransportTest, ATCPPeerMustGiveTheUsersAuthority)
{
    const std::string own = WireClient::userAuthority();
    ASSERT_EQ(own.size(), 16u) << "the agent made none in $HOME";
    std::string wrong = own;
    // One bit in the eighth of sixteen bytes: the seven before it and the eight after it are
    // right, so only a comparison of the whole value refuses it.
    wrong[7] = char(wrong[7] ^ 0x40);
    struct Case {
        const char* what;
        bool tcp;
        std::string authority;
        bool accepted;
    } cases[] = {
        {"TCP with the user's authority", true, own, true},
        {"TCP with none", true, std::string(16, '\0'), false},
        {"TCP with one differing in a bit", true, wrong, false},
        {"the socket file with none", false, std::string(16, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WireClient wire(c.tcp ? WireClient::connectTcp(port) : WireClient::connectUnix(port));
        // Set before setUp, as the set-up is what carries it.
        wire.offerAuthority(c.authority);
        WireClient::Setup setup = wire.setUp(server->display(), uint32_t(messages->window()));
        ASSERT_TRUE(setup.answered);
        EXPECT_EQ(setup.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(setup.reason,
                      "the set-up does not carry the authority of the agent's user\n");
            EXPECT_TRUE(wire.closedWithin(5000));
        }
    }
    std::string hex;
    for (char byte : own) {
        char two[3];
        // The cast to uint8_t matters where char is signed: a byte C3 would otherwise widen to
        // ffffffc3 and not print as the two digits "c3".
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(byte)));
        hex += two;
    }
    // Both places the agent writes to are searched, its log and its captured output.
    EXPECT_EQ(log().find(hex), std::string::npos);
    EXPECT_EQ(readFile(_dir->file("agent.out")).find(hex), std::string::npos);
}

TEST_F(TransportTest, BadRequestsGetErrorsWithTheirSequenceNumbers)
{
    // An id that no context was created under on this connection.
    uint32_t unknown = 0x1234;
    struct Case {
        std::function<uint16_t()> send;
        uint8_t code, major, minor;
        uint32_t resource;
    } cases[] = {
        {[&] { return client->getStatus(unknown); }, 128, 125, 5, unknown},
        {[&] { return client->giveInput(unknown, "1 2 add"); }, 128, 125, 4, unknown},
        {[&] { return client->request(125, 99, {0}); }, 1, 125, 99, 0},
        {[&] { return client->request(125, 6, {unknown}); }, 129, 125, 6, unknown},
        {[&] { return client->request(125, 4, {1000, unknown}); }, 16, 125, 4, unknown},
        {[&] { return client->request(125, 2, {1}); }, 16, 125, 2, 0},
    };
    // The cases share one connection, which must outlive each error. None of them is due an
    // ordinary reply, as every request is bad, so the next unit read has to be its error. Codes 1
    // and 16 are those of the X protocol for a bad request and a bad length; the last two cases
    // have lengths that do not fit: one announces 1000 units and sends none, the other is too
    // short for its request.
    for (const Case& c : cases) {
        uint16_t sequence = c.send();
        Unit unit = client->read();
        ASSERT_TRUE(unit.received);
        EXPECT_TRUE(unit.error);
        EXPECT_EQ(unit.code, c.code);
        EXPECT_EQ(unit.sequence, sequence);
        EXPECT_EQ(unit.major, c.major);
        EXPECT_EQ(unit.minor, c.minor);
        EXPECT_EQ(unit.resource, c.resource);
    }
    // A request without a length cannot be framed: the agent hangs up.
    client->raw(std::string("\175\5\0\0", 4));
    EXPECT_TRUE(client->closedWithin(5000));
}

TEST_F(TransportTest, ContextsAreFoundByIdAndSharedWithAnotherClient)
{
    uint32_t cxid = newXid(display), sxid = newXid(display);
    client->createContext(cxid, sxid, 0, 0, 0, 0, {});
    Unit created = client->read();
    ASSERT_FALSE(created.error);
    // The agent's own number for the context. It does not depend on a client's XIDs, which is what
    // lets another client name the same context below.
    uint32_t id = created.words[0];

    client->request(125, 11, {cxid});  // ContextFromXID
    EXPECT_EQ(client->read().words[0], id);
    client->request(125, 10, {id});  // XIDFromContext
    Unit xids = client->read();
    EXPECT_EQ(xids.words[0], cxid);
    EXPECT_EQ(xids.words[1], sxid);
    // An id that belongs to no context is answered with zeros and not with an error, unlike the
    // unknown XIDs in requests that act on a context.
    client->request(125, 10, {id + 1000});
    Unit none = client->read();
    EXPECT_EQ(none.words[0], 0u);
    EXPECT_EQ(none.words[1], 0u);

    // Another client imports it under an XID of its own; its output goes
    // to the client that sent the input.
    MessageWindow otherWindow(display);
    WireClient other(WireClient::connectUnix(port));
    ASSERT_TRUE(other.setUp(server->display(), uint32_t(otherWindow.window())).accepted);
    uint32_t alias = newXid(display);
    other.request(125, 9, {id, alias});  // CreateContextFromID
    Unit imported = other.read();
    ASSERT_FALSE(imported.error);
    // The import creates no space: the reply names the one the first client gave when it created
    // the context.
    EXPECT_EQ(imported.words[0], sxid);
    other.giveInput(alias, "(shared) print flush\n");
    // The output must carry the alias and not cxid, since the second client knows the context only
    // by that.
    EXPECT_EQ(otherWindow.outputUntil(alias, "shared", 10000), "shared");
}

TEST_F(TransportTest, TheAgentAdvertisesItselfWhileItRuns)
{
    Window window = Window(agentWindow);
    EXPECT_TRUE(contains(billboard(display), long(window)));
    EXPECT_EQ(property32(display, window, "_VOREL_DPS_NX_WILLINGNESS_PROP", XA_INTEGER),
              std::vector<long>{10});
    // The parentheses are for the preprocessor, which would otherwise split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(property32(display, window, "_VOREL_DPS_NX_TRANSPORT_INFO_PROP", XA_INTEGER),
              (std::vector<long>{1, port}));
    Atom host = XInternAtom(display, "_VOREL_DPS_NX_HOST_NAME_PROP", True);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read directly because the host name is a string in 8-bit items, and property32 returns
    // nothing for a format other than 32.
    ASSERT_EQ(XGetWindowProperty(display, window, host, 0, 100, False, XA_STRING, &actual, &format,
                                 &count, &after, &data),
              Success);
    utsname names;
    uname(&names);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), names.nodename);
    XFree(data);

    // A second agent joins the billboard; each leaves it when it ends, and
    // the last one takes the property away.
    int secondPort = freePort();
    auto second = startAgent(secondPort, {"-willingness", "3"});
    // It advertises once it listens.
    std::vector<long> both = billboard(display);
    // Up to 250 rounds of 20 ms, about five seconds, for the second window to appear.
    for (int i = 0; i < 250 && both.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        both = billboard(display);
    }
    ASSERT_EQ(both.size(), 2u);
    // The later agent adds itself behind the first, so both[0] is the fixture's and both[1] the
    // second's.
    EXPECT_EQ(both[0], long(window));
    // Closes the only connection to the fixture's agent. The property is looked at only after that
    // agent's exit, when its entry must be gone and the other's untouched.
    client.reset();
    EXPECT_EQ(agent->waitExit(10000), 0) << "the agent ends when its last client goes";
    EXPECT_EQ(billboard(display), std::vector<long>{both[1]});
    struct stat info;
    EXPECT_NE(lstat(unixSocketPath(port).c_str(), &info), 0) << "its socket file is removed";
    // No client ever came to the second agent, so there is none whose leaving could end it; a
    // signal does.
    kill(second->pid(), SIGTERM);
    EXPECT_EQ(second->waitExit(10000), 0);
    EXPECT_TRUE(billboard(display).empty());
}

TEST_F(TransportTest, AnAgentNobodyUsesEndsAfterItsWait)
{
    int otherPort = freePort();
    // A wait well below the time allowed for the exit, so an agent that ignored the option would
    // still be running when the limit is reached.
    auto idle = startAgent(otherPort, {"-wait", "1"});
    EXPECT_EQ(idle->waitExit(10000), 0);
}

// However the agent ends, its private directory (made below TMPDIR) goes
// with it: on its own when no client came, on each stop signal, also one
// that comes the moment the directory is made, and when its display's
// server goes away.
TEST_F(TransportTest, TheAgentRemovesItsPrivateDirectoryHoweverItEnds)
{
    struct Case {
        const char* how;
        int signal;        // sent to it, 0 for none
        bool atOnce;       // as soon as the directory appears, else once it listens
        bool displayEnds;  // the server it advertises on ends
        int status;        // its exit status
    } cases[] = {
        {"no client came", 0, false, false, 0},
        {"SIGTERM", SIGTERM, false, false, 0},
        {"SIGINT", SIGINT, false, false, 0},
        {"SIGHUP", SIGHUP, false, false, 0},
        {"SIGTERM as the directory is made", SIGTERM, true, false, 0},
        {"its display ends", 0, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir tmp;
        // A server for each case, since one of the cases takes it down; the fixture's own has to
        // stay.
        auto own = std::make_unique<harness::PrivateXvfb>();
        ASSERT_TRUE(own->started());
        int inotify = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify, 0);
        // The watch is in place before the agent starts, so the directory cannot be made unseen
        // between the two.
        ASSERT_GE(inotify_add_watch(inotify, tmp.path().c_str(), IN_CREATE), 0);
        int agentPort = freePort();
        // Only the case where no client comes gets the short wait. In the others the agent must
        // still be running when the signal or the loss of the display reaches it, or its end would
        // prove nothing.
        AgentProcess agent({"tcp/" + std::to_string(agentPort), "-display", own->display(), "-wait",
                            c.signal || c.displayEnds ? "30" : "1"},
                           {"TMPDIR=" + tmp.path()}, _dir->file("agent.out"));
        // Wakes on the first entry made in the directory. The event is not read; that something
        // appeared is enough.
        pollfd made = {inotify, POLLIN, 0};
        EXPECT_EQ(poll(&made, 1, 20000), 1) << "no private directory was made";
        // Sent without waiting for the port, so the signal lands while the agent is still
        // starting. The later waitListening is left out in this case, as the agent may never
        // listen.
        if (c.atOnce)
            kill(agent.pid(), c.signal);
        close(inotify);
        if (!c.atOnce) {
            ASSERT_TRUE(agent.waitListening(agentPort));
            if (c.signal)
                kill(agent.pid(), c.signal);
        }
        if (c.displayEnds) {
            // Once it is on that server: it listens before it goes there.
            Display* watched = XOpenDisplay(own->display().c_str());
            ASSERT_NE(watched, nullptr);
            // Waits up to about 20 seconds for the agent to advertise. If the server ended sooner,
            // the case would test a display that could not be reached, not one that went away.
            for (int i = 0; i < 1000 && billboard(watched).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(billboard(watched).empty());
            // This connection is closed before the server ends: Xlib's default handler for a lost
            // connection exits the process, here the test program.
            XCloseDisplay(watched);
            own.reset();
        }
        EXPECT_EQ(agent.waitExit(20000), c.status);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            left.push_back(entry.path().filename());
        // Comparing the whole list, and not just its size, prints the names of what was left when
        // the check fails.
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

TEST_F(TransportTest, ALaunchedAgentTakesItsLogAndDisplayFromTheEnvironment)
{
    // As the library starts it: one argument, the rest from the environment.
    int launchedPort = freePort();
    std::string launchedLog = _dir->file("launched.log");
    // The second list is the environment: the log's path and the display come by it and not as
    // options.
    AgentProcess launched({"tcp/" + std::to_string(launchedPort)},
                          {"DPSNX_AGENT_LOG=" + launchedLog, "DISPLAY=" + server->display()});
    ASSERT_TRUE(launched.waitListening(launchedPort));
    {
        MessageWindow window(display);
        WireClient wire(WireClient::connectTcp(launchedPort));
        ASSERT_TRUE(wire.setUp(server->display(), uint32_t(window.window())).accepted);
        uint32_t cxid = newXid(display);
        wire.createContext(cxid, newXid(display), 0, 0, 0, 0, {});
        wire.read();
        wire.request(126, 3, {1, 7});  // SetArg
        wire.giveInput(cxid, "(x) print flush\n");
        EXPECT_EQ(window.outputUntil(cxid, "x", 10000), "x");
    }
    EXPECT_EQ(launched.waitExit(10000), 0);
    // Read only after the exit, so the closing lines are in it.
    std::string text = readFile(launchedLog);
    // One line for each thing it did, in order.
    const char* expected[] = {"listening tcp/",      "advertised on :",      "setup accepted conn=",
                              "CreateContext cxid=", "SetArg arg=1 value=7", "GiveInput cxid=",
                              "PSOUTPUT cxid=",      "closed conn=",         "ending"};
    size_t at = 0;
    for (const char* line : expected) {
        // Each search starts where the one before matched, which is what checks the order. A
        // missing line leaves the offset alone, so the lines after it are still looked for and
        // reported.
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after offset " << at << " in\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(TransportTest, TheSocketDirectoryIsMadeAsTheXServerMakesItsOwnAndTheSocketGoesWithTheAgent)
{
    const std::string sockets = _dir->file("sockets");
    struct End {
        const char* how;
        std::vector<std::string> extra;
        bool signal, client;
    } ends[] = {
        {"on a signal", {}, true, false},
        {"when its last client goes", {}, false, true},
        {"when nobody came", {"-wait", "1"}, false, false},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.how);
        int agentPort = freePort();
        std::vector<std::string> args = {"tcp/" + std::to_string(agentPort), "-sockets", sockets,
                                         "-display", server->display(), "-log",
                                         _dir->file("ends.log")};
        args.insert(args.end(), e.extra.begin(), e.extra.end());
        AgentProcess ending(args, {}, _dir->file("ends.out"));
        const std::string socket = unixSocketPath(agentPort, sockets);
        ASSERT_TRUE(waitSocket(socket, ending)) << readFile(_dir->file("ends.out"));
        struct stat info;
        // In the first round the directory did not exist, so its mode is what the agent gave it.
        // The later rounds find it already there and must leave the mode as it is.
        ASSERT_EQ(lstat(sockets.c_str(), &info), 0);
        // Sticky and open to every user, as /tmp/.X11-unix.
        EXPECT_EQ(info.st_mode & 07777, 01777u);
        ASSERT_EQ(lstat(socket.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // The connection lives only for this block; its close is the end this case waits for.
        if (e.client) {
            MessageWindow window(display);
            WireClient wire(WireClient::connectUnix(agentPort, sockets));
            EXPECT_TRUE(wire.setUp(server->display(), uint32_t(window.window())).accepted);
        }
        // Sent only once the socket file has been seen, so there is something for the agent to
        // remove.
        if (e.signal)
            kill(ending.pid(), SIGTERM);
        EXPECT_EQ(ending.waitExit(10000), 0);
        EXPECT_NE(lstat(socket.c_str(), &info), 0) << "its socket is left behind";
    }
}

TEST_F(TransportTest, AnExistingSocketDirectoryIsUsedOnlyWhenNoOtherUserCanTakeSocketsFromIt)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;  // false: not for this user
        bool used;
    } cases[] = {
        {"this user's, closed to others",
         [](const std::string& d) { return mkdir(d.c_str(), 0755) == 0; }, true},
        {"open to all and sticky",
         [](const std::string& d) {
             // mkdir's mode is cut by the umask, which would turn 0777 into 0755 under a umask of
             // 022; chmod sets exactly the bits given.
             return mkdir(d.c_str(), 0) == 0 && chmod(d.c_str(), 01777) == 0;
         },
         true},
        {"open to all, not sticky",
         [](const std::string& d) {
             return mkdir(d.c_str(), 0) == 0 && chmod(d.c_str(), 0777) == 0;
         },
         false},
        {"another user's",
         [](const std::string& d) {
             // Only root can give a directory away, so for other users this returns false before
             // making anything. The mode is the acceptable 01777, which leaves the owner as the
             // one ground for refusal.
             return geteuid() == 0 && mkdir(d.c_str(), 0) == 0 && chmod(d.c_str(), 01777) == 0 &&
                    chown(d.c_str(), 65534, 65534) == 0;
         },
         false},
        {"a link to a directory",
         [&](const std::string& d) {
             // The directory behind the link is this user's and closed to others, so it would be
             // accepted under its own name; only the link is at issue.
             std::string real = d + "-real";
             return mkdir(real.c_str(), 0700) == 0 && symlink(real.c_str(), d.c_str()) == 0;
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sockets = _dir->file("sockets" + std::to_string(n++));
        // A case this user cannot set up is passed over, and the rest still run. A new name for
        // each case keeps one directory's mode and owner from affecting the next.
        if (!c.make(sockets))
            continue;
        int agentPort = freePort();
        AgentProcess started({"tcp/" + std::to_string(agentPort), "-sockets", sockets, "-display",
                              server->display(), "-log", _dir->file("dirs.log")},
                             {}, _dir->file("dirs.out"));
        // Waits for the port and not for the socket file, which in the refused cases never comes.
        ASSERT_TRUE(waitTcp(agentPort, started)) << readFile(_dir->file("dirs.out"));
        // The socket comes just after the port, or not at all: the agent says which.
        for (int i = 0;
             i < 250 &&
             readFile(_dir->file("dirs.log")).find(std::to_string(agentPort) + "\nprivate") ==
                 std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        struct stat info;
        // Looked up only after the log has told that the agent is past this step; a missing file
        // would otherwise not tell a refusal from a slow start.
        bool socket = lstat(unixSocketPath(agentPort, sockets).c_str(), &info) == 0;
        EXPECT_EQ(socket, c.used);
        // Either way it serves its user, by TCP at least.
        MessageWindow window(display);
        // By TCP in the accepted cases as well, so a directory that can be used must not cost the
        // agent its port.
        WireClient wire(WireClient::connectTcp(agentPort));
        EXPECT_TRUE(wire.setUp(server->display(), uint32_t(window.window())).accepted);
    }
}

// Where the socket directory cannot be used (another user's, or open to all
// without being sticky), the agent listens on TCP only, and a client that
// reaches it as the library does comes by TCP with the user's authority.
TEST_F(TransportTest, AClientReachesTheAgentByTCPWhenTheSocketDirectoryCannotBeUsed)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;  // false: not for this user
    } cases[] = {
        {"open to all, not sticky",
         [](const std::string& d) {
             return mkdir(d.c_str(), 0) == 0 && chmod(d.c_str(), 0777) == 0;
         }},
        {"another user's",
         [](const std::string& d) {
             return geteuid() == 0 && mkdir(d.c_str(), 0) == 0 && chmod(d.c_str(), 01777) == 0 &&
                    chown(d.c_str(), 65534, 65534) == 0;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sockets = _dir->file("unusable" + std::to_string(n++));
        if (!c.make(sockets))
            continue;
        int agentPort = freePort();
        AgentProcess started({"tcp/" + std::to_string(agentPort), "-sockets", sockets, "-display",
                              server->display(), "-log", _dir->file("unusable.log")},
                             {}, _dir->file("unusable.out"));
        ASSERT_TRUE(started.waitListening(agentPort)) << readFile(_dir->file("unusable.out"));
        // Given both the port and the directory, and left to choose between them; the tests above
        // name the transport themselves.
        int fd = WireClient::connect(agentPort, sockets);
        ASSERT_GE(fd, 0);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        // The family of the client's own end shows which way was taken: AF_INET for TCP, AF_UNIX
        // for a socket file. The length must hold the buffer's size on entry, and sockaddr_storage
        // has room for either kind.
        ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        EXPECT_EQ(address.ss_family, AF_INET);
        MessageWindow window(display);
        WireClient wire(fd);
        EXPECT_TRUE(wire.setUp(server->display(), uint32_t(window.window())).accepted);
    }
}

TEST_F(TransportTest, TheTCPPortListensOnTheLoopbackInterfaceUnlessAskedOtherwise)
{
    // The fixture's agent, as the library starts it: loopback only.
    EXPECT_EQ(listeningAddresses(port), std::vector<std::string>{"0100007F"});
    int anyPort = freePort();
    AgentProcess everywhere({"tcp/" + std::to_string(anyPort), "-interface", "0.0.0.0", "-display",
                             server->display()},
                            {}, _dir->file("any.out"));
    ASSERT_TRUE(waitTcp(anyPort, everywhere)) << readFile(_dir->file("any.out"));
    EXPECT_EQ(listeningAddresses(anyPort), std::vector<std::string>{"00000000"});
    AgentProcess bad({"tcp/" + std::to_string(freePort()), "-interface", "nowhere"});
    // An interface that is no address ends the agent at once with status 2, so it does not fall
    // back to another one.
    EXPECT_EQ(bad.waitExit(10000), 2);
}

TEST_F(TransportTest, SocketsThisUsersKilledAgentsLeftAreTakenAwayByTheNext)
{
    const std::string sockets = _dir->file("sockets");
    ASSERT_EQ(mkdir(sockets.c_str(), 0700), 0);
    // One left an hour ago, one just now (an agent may be starting with it).
    const std::string old = sockets + "/AGENT_1", recent = sockets + "/AGENT_2";
    ASSERT_TRUE(leaveSocket(old));
    ASSERT_TRUE(leaveSocket(recent));
    // Access and modification times both go back 3600 seconds. Only the first socket is changed,
    // so age is the one difference between the two that matters here.
    timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // Changes the times of the file itself, without opening it or following a link.
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    int agentPort = freePort();
    AgentProcess next({"tcp/" + std::to_string(agentPort), "-sockets", sockets, "-display",
                       server->display()},
                      {}, _dir->file("next.out"));
    // The checks follow as soon as the new agent's socket shows, with no further wait, so the old
    // one has to be gone by the time the agent makes its own.
    ASSERT_TRUE(waitSocket(unixSocketPath(agentPort, sockets), next));
    struct stat info;
    EXPECT_NE(lstat(old.c_str(), &info), 0) << "the old socket stays";
    EXPECT_EQ(lstat(recent.c_str(), &info), 0) << "the recent socket went";
}

}  // namespace
}  // namespace agenttest
