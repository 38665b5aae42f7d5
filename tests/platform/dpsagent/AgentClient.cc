/*
 * Drives a display agent from outside, as its clients would. AgentProcess starts and reaps the
 * program, WireClient speaks its socket protocol in either byte order, MessageWindow collects what
 * it sends as X client messages, and Sequence builds binary object sequences to feed it. The usual
 * path is a port from freePort(), waitListening(), a connection, then setUp() before any request,
 * because setUp() starts the count from which request() numbers the rest. Timed waits are measured
 * against deadlines taken from nowMs().
 */
#include "AgentClient.h"

#include "Harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace agenttest {

namespace {

// Reads the steady clock, so a change of the system time neither stretches nor cuts a deadline.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int freePort()
{
    // Ports handed out in this process are not handed out again, though
    // they may still be free.
    static std::vector<int> given;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Binding to port 0 makes the kernel choose a free port, and getsockname tells which. The
        // socket is closed again before the port is handed out.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof address;
        int port = -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        struct stat info;
        // The agent's socket file must be absent as well. lstat does not follow links, so even a
        // link that leads nowhere rules the port out.
        if (port > 0 && std::find(given.begin(), given.end(), port) == given.end() &&
            lstat(unixSocketPath(port).c_str(), &info) != 0) {
            given.push_back(port);
            return port;
        }
    }
    return -1;
}

std::string unixSocketPath(int port, const std::string& directory)
{
    // Port 7000 in /tmp gives /tmp/AGENT_7000.
    return directory + "/AGENT_" + std::to_string(port);
}

std::string agentProgram()
{
    // DPS_AGENT names another program to test; without it the one in the build directory is used.
    if (const char* agent = std::getenv("DPS_AGENT"))
        return agent;
    const char* build = std::getenv("QEN_BINARY_DIR");
    return std::string(build ? build : ".") + "/catalog/dpsnx.agent";
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The agent process ----

AgentProcess::AgentProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& outputFile,
                           int fileLimit, const std::string& user, const std::string& program)
{
    harness::UserIds ids;
    // An unknown user starts no process at all.
    if (!user.empty() && !harness::lookUpUser(user, &ids))
        return;
    std::vector<std::string> argv = {program.empty() ? agentProgram() : program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = harness::childEnvironment(env);
    // The pointers lead into the strings of argv and environment, so neither may change before
    // execve. They are built ahead of the fork, which spares the child these allocations.
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(&a[0]);
    argp.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Taken before the fork, since getpid() in the child would give the child's own number.
    pid_t self = getpid();
    _pid = fork();
    if (_pid == 0) {
        // A test that dies takes its agent with it.
        harness::endWithParent(self);
        // Opened before the change of user, so the file needs to be writable only for the user
        // running the test. O_APPEND keeps what an earlier agent wrote there.
        int out = open(outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, 1);
        dup2(out, 2);
        if (fileLimit > 0) {
            // Sets the soft and the hard limit together, so an agent without privileges cannot
            // raise it again.
            rlimit files = {rlim_t(fileLimit), rlim_t(fileLimit)};
            setrlimit(RLIMIT_NOFILE, &files);
        }
        // The last step before execve, because the new user may lack the rights the steps above
        // need. Exit status 126 marks a failure here, 127 one of execve itself.
        if (!user.empty() && !harness::becomeUser(ids))
            _exit(126);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
}

// Asks with SIGTERM first, which lets the agent clean up, and uses SIGKILL only after 5 s. The
// last waitpid leaves no zombie behind.
AgentProcess::~AgentProcess()
{
    if (!running())
        return;
    kill(_pid, SIGTERM);
    if (waitExit(5000) < 0 && running()) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

// Does not only ask: this is where the child is reaped and _status is filled in. Once _status is
// set, waitpid is not called again, as the pid may then belong to another process.
bool AgentProcess::running()
{
    if (_pid <= 0 || _status >= 0)
        return false;
    int status = 0;
    pid_t done = waitpid(_pid, &status, WNOHANG);
    if (done == _pid) {
        // Uses the shell's convention for a death by signal: SIGTERM, number 15, gives 143.
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

int AgentProcess::waitExit(int ms)
{
    long long end = nowMs() + ms;
    while (running() && nowMs() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asks once more after the loop, so an exit during the last sleep is seen and a wait of 0 ms
    // still makes one check.
    return running() ? -1 : _status;
}

bool AgentProcess::waitListening(int port, int ms)
{
    long long end = nowMs() + ms;
    // Stops early when the agent has exited. The trial connection is closed without a byte sent,
    // so the agent sees one client come and go before the test's own.
    while (nowMs() < end && running()) {
        int fd = WireClient::connect(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// ---- The agent connection ----

WireClient::WireClient(int fd, bool bigEndian) : _fd(fd), _big(bigEndian) {}

// The client owns the descriptor it was given and closes it here.
WireClient::~WireClient()
{
    if (_fd >= 0)
        close(_fd);
}

int WireClient::connectUnix(int port, const std::string& directory)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = unixSocketPath(port, directory);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The length the library gives: the path's and two more.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(path.size() + 2)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int WireClient::connectTcp(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    int on = 1;
    // Sends small requests at once instead of holding them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

namespace {

// A directory others cannot take sockets from: this user's or root's, not a
// link, sticky when others may write in it.
bool trustedDirectory(const std::string& directory)
{
    struct stat info;
    // /tmp owned by root with mode 1777 passes; with mode 0777 it would not, as without the sticky
    // bit others could replace a socket in it.
    return lstat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_uid == geteuid() || info.st_uid == 0) &&
           (!(info.st_mode & (S_IWGRP | S_IWOTH)) || (info.st_mode & S_ISVTX));
}

// The owner the kernel's table gives the TCP socket at `local` connected to
// `remote`, or -1 when it lists none.
long tableOwner(const sockaddr_in& local, const sockaddr_in& remote)
{
    char localField[32], remoteField[32];
    std::snprintf(localField, sizeof localField, "%08X:%04X", unsigned(local.sin_addr.s_addr),
                  unsigned(ntohs(local.sin_port)));
    std::snprintf(remoteField, sizeof remoteField, "%08X:%04X", unsigned(remote.sin_addr.s_addr),
                  unsigned(ntohs(remote.sin_port)));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column headings.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, at, to, state, queues, timer, retransmits;
        long owner = -1;
        // The owner is the eighth field. Each pair joined by a colon, such as the two queue sizes,
        // reads as one field.
        if (fields >> slot >> at >> to >> state >> queues >> timer >> retransmits >> owner &&
            at == localField && to == remoteField)
            return owner;
    }
    return -1;
}

// The owner the kernel's table gives the far end of a TCP connection.
long peerOwner(int fd)
{
    sockaddr_in peer{}, own{};
    socklen_t peerSize = sizeof peer, ownSize = sizeof own;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0)
        return -1;
    // The far end has a row of its own in which its address is the local one, hence the exchanged
    // order.
    return tableOwner(peer, own);
}

}  // namespace

long loopbackOwner(int localPort, int remotePort)
{
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    local.sin_addr.s_addr = remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(uint16_t(localPort));
    remote.sin_port = htons(uint16_t(remotePort));
    return tableOwner(local, remote);
}

// Tries the Unix socket first and falls back to TCP. Either way the connection is kept only when
// the far end belongs to this user, so an agent of somebody else on the same port counts as no
// agent and gives -1.
int WireClient::connect(int port, const std::string& directory)
{
    const std::string path = unixSocketPath(port, directory);
    struct stat info;
    if (trustedDirectory(directory) && lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        info.st_uid == geteuid()) {
        int fd = connectUnix(port, directory);
        // The file's owner was checked before connecting; the kernel's record of the peer tells
        // who really holds the other end.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
            peer.uid == geteuid())
            return fd;
        if (fd >= 0)
            close(fd);
    }
    int fd = connectTcp(port);
    if (fd >= 0 && peerOwner(fd) == long(geteuid()))
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// The bytes 12 34 (hex) give 0x1234 in big-endian order and 0x3412 in little-endian order.
uint16_t WireClient::get16(const unsigned char* p) const
{
    return _big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t WireClient::get32(const unsigned char* p) const
{
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more moved up by 24
    // would reach the sign bit.
    return _big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void WireClient::store32(std::string& out, uint32_t v) const
{
    // The shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian, whatever the
    // order of the machine.
    for (int i = 0; i < 4; ++i)
        out += char(_big ? v >> (24 - 8 * i) : v >> (8 * i));
}

uint32_t WireClient::put32(uint32_t v) const
{
    return v;
}

void WireClient::send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the test program. After an error the rest is dropped without notice, and the test sees
        // it by the answer that does not come.
        ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void WireClient::raw(const std::string& bytes)
{
    send(bytes);
}

bool WireClient::readExactly(void* buffer, size_t size, int ms)
{
    char* p = static_cast<char*>(buffer);
    // One deadline covers the whole buffer, however many pieces it comes in. A size of 0 succeeds
    // at once, which setUp() uses when there is no padding to read.
    long long end = nowMs() + ms;
    while (size > 0) {
        pollfd fd = {_fd, POLLIN, 0};
        long long left = end - nowMs();
        if (left <= 0 || poll(&fd, 1, int(left)) <= 0)
            return false;
        ssize_t n = ::read(_fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Bytes still on their way are read and dropped until the end of the connection shows. A read
// error, such as a reset, counts as closed too; running out of time does not.
bool WireClient::closedWithin(int ms)
{
    long long end = nowMs() + ms;
    char c;
    while (nowMs() < end) {
        pollfd fd = {_fd, POLLIN, 0};
        if (poll(&fd, 1, int(end - nowMs())) <= 0)
            return false;
        ssize_t n = ::read(_fd, &c, 1);
        if (n == 0)
            return true;
        if (n < 0)
            return true;
    }
    return false;
}

std::string WireClient::userAuthority(const std::string& home)
{
    const char* variable = std::getenv("HOME");
    // A folder passed in goes before HOME.
    std::string folder = !home.empty() ? home : variable ? variable : "";
    if (folder.empty())
        return "";
    // As the library reads it: the user's own file, 32 hex digits and a newline.
    int fd = open((folder + "/.DPSNXauthority").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "";
    // Larger than the 33 bytes expected, so a file that is too long shows by its count and is
    // refused rather than cut.
    char text[40];
    ssize_t n = ::read(fd, text, sizeof text);
    close(fd);
    if (n != 33)
        return "";
    std::string bytes;
    // Two hex digits make one byte, so 0a becomes 10.
    for (int i = 0; i < 16; ++i)
        bytes += char(std::stoi(std::string(text + 2 * i, 2), nullptr, 16));
    return bytes;
}

std::string WireClient::setupBytes(const std::string& display, uint32_t clientWindow,
                                   int agentVersion)
{
    // An authority that was offered goes before the user's file. The resize to exactly 16 bytes
    // matters for the substr calls below, which would throw on a shorter string.
    std::string authority = _offered ? _authority : userAuthority();
    authority.resize(16, '\0');
    std::string message;
    message += _big ? 'B' : 'l';
    message += char(agentVersion);
    // The authority has no field of its own: its 16 bytes fill the gaps between the others in
    // pieces of 2, 4 and 10. With them the fixed part is 28 bytes long, and the display name
    // follows.
    message += authority.substr(0, 2);
    store32(message, 9);
    message += authority.substr(2, 4);
    // The length goes out as two bytes in the chosen order: for ":0" they are 0 2 in big-endian
    // and 2 0 in little-endian.
    message += char(_big ? display.size() >> 8 : display.size() & 0xff);
    message += char(_big ? display.size() & 0xff : display.size() >> 8);
    message += authority.substr(6, 10);
    store32(message, clientWindow);
    message += display;
    // Fills up to a multiple of four: ":0" gets two zero bytes, ":0.0" none, as the outer % 4
    // turns 4 into 0.
    message += std::string((4 - display.size() % 4) % 4, '\0');
    return message;
}

WireClient::Setup WireClient::setUp(const std::string& display, uint32_t clientWindow,
                                    int agentVersion)
{
    send(setupBytes(display, clientWindow, agentVersion));
    // The setup counts as number 1, so the first request() returns 2.
    _sequence = 1;

    Setup setup;
    unsigned char head[4];
    if (!readExactly(head, 4, 10000))
        return setup;
    // Set as soon as the first four bytes are in, so a test can tell a refusal from silence.
    setup.answered = true;
    // A first byte of 0 means refused, and the second is then the length of the reason. The
    // padding after the reason is read too, so that no part of this answer is left in the stream.
    if (head[0] == 0) {
        unsigned char skipped[8];
        readExactly(skipped, 8, 5000);
        std::string reason(size_t(head[1]), '\0');
        readExactly(&reason[0], reason.size(), 5000);
        char pad[4];
        readExactly(pad, (4 - reason.size() % 4) % 4, 5000);
        setup.reason = reason;
        return setup;
    }
    unsigned char rest[20];
    if (!readExactly(rest, 20, 5000))
        return setup;
    setup.accepted = true;
    setup.dpsVersion = get32(rest);
    setup.agentVersion = get32(rest + 4);
    setup.numberFormat = get32(rest + 8);
    uint32_t nameLength = get32(rest + 12);
    setup.agentWindow = get32(rest + 16);
    // The name comes padded to a multiple of four, so 5 characters take 8 bytes. All are read,
    // then the padding is cut off.
    std::string name((nameLength + 3) & ~3u, '\0');
    readExactly(&name[0], name.size(), 5000);
    setup.floatFormat = name.substr(0, nameLength);
    return setup;
}

std::string WireClient::requestBytes(uint8_t major, uint8_t minor,
                                     const std::vector<uint32_t>& words,
                                     const std::string& tail) const
{
    std::string body;
    for (uint32_t w : words)
        store32(body, w);
    body += tail;
    body += std::string((4 - body.size() % 4) % 4, '\0');
    // The length counts units of four bytes and includes the header. Two words and a tail of 3
    // bytes make a body of 12 with padding, so 4 units.
    size_t units = (4 + body.size()) / 4;
    std::string message;
    message += char(major);
    message += char(minor);
    message += char(_big ? units >> 8 : units & 0xff);
    message += char(_big ? units & 0xff : units >> 8);
    return message + body;
}

uint16_t WireClient::request(uint8_t major, uint8_t minor, const std::vector<uint32_t>& words,
                             const std::string& tail)
{
    send(requestBytes(major, minor, words, tail));
    // The number returned is the one to look for in Unit::sequence; both have 16 bits and wrap
    // alike.
    return ++_sequence;
}

uint16_t WireClient::createContext(uint32_t cxid, uint32_t sxid, uint32_t drawable, uint32_t gc,
                                   int x, int y, const Colors& colors)
{
    std::vector<uint32_t> words = {cxid, sxid, drawable, gc};
    // x and y are two 16-bit fields that share a word, and x must come first on the wire in both
    // orders. For x 1 and y 2 the word is 0x00010002 in big-endian and 0x00020001 in
    // little-endian. The casts keep the sign bits of a negative y out of the half that holds x.
    uint32_t packed = _big ? (uint32_t(uint16_t(x)) << 16 | uint16_t(y))
                           : (uint32_t(uint16_t(y)) << 16 | uint16_t(x));
    words.push_back(packed);
    words.push_back(0);  // event mask
    words.push_back(colors.colormap);
    for (uint32_t c : colors.cube)
        words.push_back(c);
    for (uint32_t r : colors.ramp)
        words.push_back(r);
    words.push_back(0);  // actual
    return request(125, 2, words);
}

uint16_t WireClient::giveInput(uint32_t cxid, const std::string& bytes)
{
    // The true length goes along as a word because the tail is padded: 5 bytes of input travel as
    // 8, and only this word tells where they end.
    return request(125, 4, {uint32_t(bytes.size()), cxid}, bytes);
}

uint16_t WireClient::getStatus(uint32_t cxid)
{
    return request(125, 5, {cxid, 0});
}

uint16_t WireClient::notifyContext(uint32_t cxid, int kind)
{
    std::string tail(4, '\0');
    // A single byte at the front of the word, so it needs no byte order.
    tail[0] = char(kind);
    return request(125, 8, {cxid}, tail);
}

uint16_t WireClient::capNotify(uint32_t cxid, uint32_t note, uint32_t data)
{
    return request(126, 2, {cxid, note, data, 0});
}

uint16_t WireClient::changeGC(uint32_t gc, uint32_t mask, const std::vector<uint32_t>& values)
{
    std::vector<uint32_t> words = {gc, mask};
    // As in the X protocol, whose ChangeGC has opcode 56, the values must stand in the order of
    // the mask's bits from the lowest up, one for each bit set.
    words.insert(words.end(), values.begin(), values.end());
    return request(56, 0, words);
}

// Errors, replies and events share a first part of 32 bytes, so that much is always read before
// the first byte tells which it is. On a timeout the unit comes back without received set.
Unit WireClient::read(int ms)
{
    Unit unit;
    unsigned char buffer[32];
    if (!readExactly(buffer, 32, ms))
        return unit;
    unit.received = true;
    unit.error = buffer[0] == 0;
    unit.code = buffer[1];
    unit.sequence = get16(buffer + 2);
    // An error is complete with its 32 bytes; anything else may have more behind it.
    if (unit.error) {
        unit.resource = get32(buffer + 4);
        unit.minor = get16(buffer + 8);
        unit.major = buffer[10];
        return unit;
    }
    for (int i = 0; i < 6; ++i)
        unit.words[i] = get32(buffer + 8 + 4 * i);
    // The word at offset 4 counts units of four bytes: 3 means 12 more bytes. They must be read
    // now, or the next read() would start in the middle of them.
    uint32_t extra = get32(buffer + 4) * 4;
    unit.extra.resize(extra);
    if (extra)
        readExactly(&unit.extra[0], extra, ms);
    return unit;
}

// ---- Messages ----

MessageWindow::MessageWindow(Display* display) : _display(display)
{
    _window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Makes sure the server has the window before its number goes to the agent, which uses another
    // connection.
    XSync(display, False);
}

MessageWindow::~MessageWindow()
{
    XDestroyWindow(_display, _window);
    XSync(_display, False);
}

bool MessageWindow::next(Message* message, int ms)
{
    static const std::string prefix = "_VOREL_DPSCAP_TYPE_";
    long long end = nowMs() + ms;
    for (;;) {
        while (XPending(_display) > 0) {
            XEvent event;
            XNextEvent(_display, &event);
            // Other events of this display are taken off the queue and lost, so a test cannot wait
            // for them elsewhere at the same time.
            if (event.type != ClientMessage || event.xclient.window != _window)
                continue;
            char* name = XGetAtomName(_display, event.xclient.message_type);
            std::string type = name ? name : "";
            if (name)
                XFree(name);
            // Only names with the prefix count, and the rest of the name becomes the type:
            // _VOREL_DPSCAP_TYPE_RESUME is RESUME.
            if (type.compare(0, prefix.size(), prefix) != 0)
                continue;
            message->type = type.substr(prefix.size());
            // Xlib hands 32-bit data over as long, which may be wider and sign-extended; the cast
            // brings back the 32 bits sent.
            for (int i = 0; i < 5; ++i)
                message->l[i] = uint32_t(event.xclient.data.l[i]);
            message->output.clear();
            if (message->type == "PSOUTPUT" || message->type == "PSOUTPUT_WITH_LEN") {
                // The bytes arrive in this client's (little-endian) order.
                unsigned char bytes[16];
                // Takes the 16 bytes out of words 1 to 4, lowest byte first. Word 0 holds the
                // context, by which outputUntil() selects.
                for (int w = 0; w < 4; ++w)
                    for (int b = 0; b < 4; ++b)
                        bytes[4 * w + b] = static_cast<unsigned char>(message->l[w + 1] >> (8 * b));
                // PSOUTPUT always fills all 16 bytes. The other type keeps its count in the last
                // byte, so 3 there means the first three bytes; the limit of 15 keeps the count
                // byte itself out of the text.
                size_t count = message->type == "PSOUTPUT" ? 16 : std::min<size_t>(bytes[15], 15);
                message->output.assign(reinterpret_cast<char*>(bytes), count);
            }
            return true;
        }
        long long left = end - nowMs();
        if (left <= 0)
            return false;
        pollfd fd = {ConnectionNumber(_display), POLLIN, 0};
        // Waits in slices of at most 100 ms and then asks XPending again, until the deadline has
        // passed.
        poll(&fd, 1, int(std::min(left, 100LL)));
    }
}

std::vector<MessageWindow::Message> MessageWindow::until(
    const std::function<bool(const Message&)>& done, int ms)
{
    std::vector<Message> messages;
    long long end = nowMs() + ms;
    Message message;
    while (nowMs() < end && next(&message, int(end - nowMs()))) {
        // The message that satisfies done is part of the result. When time runs out, the result
        // holds what came until then.
        messages.push_back(message);
        if (done(message))
            break;
    }
    return messages;
}

std::string MessageWindow::outputUntil(uint32_t cxid, const std::string& text, int ms)
{
    std::string output;
    long long end = nowMs() + ms;
    Message message;
    // Searches all the output so far, not the single message, because a text longer than 16 bytes
    // arrives in pieces. Messages of other contexts and types are used up on the way.
    while (output.find(text) == std::string::npos && nowMs() < end &&
           next(&message, int(end - nowMs())))
        if (!message.output.empty() && message.l[0] == cxid)
            output += message.output;
    return output;
}

void MessageWindow::resume(Window agentWindow, uint32_t cxid, uint32_t number)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = agentWindow;
    event.xclient.message_type = XInternAtom(_display, "_VOREL_DPSCAP_TYPE_RESUME", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(cxid);
    event.xclient.data.l[1] = long(number);
    // With an empty event mask the server delivers the event to the client that created the
    // window, which needs to select nothing.
    XSendEvent(_display, agentWindow, False, 0, &event);
    XFlush(_display);
}

Pixels capture(Display* display, Drawable drawable, int width, int height)
{
    Pixels pixels;
    XImage* image =
        XGetImage(display, drawable, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.width = width;
    pixels.height = height;
    // Row by row from the top, so the pixel at x, y is values[y * width + x]. The mask keeps the
    // low 24 bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.values.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// ---- Binary object sequences ----

Sequence& Sequence::integer(int32_t v, uint8_t tag)
{
    // The fields are type, tag, length, value, text and elements. The types are those of
    // PostScript binary object sequences: 1 integer, 2 real, 3 name, 4 boolean, 5 string, 9 array,
    // with 0x80 added for an executable object.
    _objects.push_back({1, tag, 0, uint32_t(v), {}, {}});
    return *this;
}

Sequence& Sequence::real(float v)
{
    uint32_t bits;
    // Copies the bits of the number; a cast would convert it to an integer.
    std::memcpy(&bits, &v, 4);
    _objects.push_back({2, 0, 0, bits, {}, {}});
    return *this;
}

Sequence& Sequence::boolean(bool v)
{
    _objects.push_back({4, 0, 0, v ? 1u : 0u, {}, {}});
    return *this;
}

Sequence& Sequence::systemName(uint32_t index, bool executable)
{
    // The length field tells the two kinds of name index apart: 0xFFFF for the system name table,
    // 0 for the user's, as in userName().
    _objects.push_back({uint8_t(executable ? 0x83 : 3), 0, 0xFFFF, index, {}, {}});
    return *this;
}

Sequence& Sequence::userName(uint32_t index, bool executable)
{
    _objects.push_back({uint8_t(executable ? 0x83 : 3), 0, 0, index, {}, {}});
    return *this;
}

Sequence& Sequence::string(const std::string& text)
{
    // The value stays 0 until bytes() knows where the text will lie.
    _objects.push_back({5, 0, uint16_t(text.size()), 0, text, {}});
    return *this;
}

Sequence& Sequence::array(const std::function<void(Sequence&)>& inner, bool executable)
{
    Sequence elements;
    // The callback fills a sequence of its own, whose objects then become the array's elements.
    // Arrays can be nested this way to any depth.
    inner(elements);
    Object array{uint8_t(executable ? 0x89 : 9), 0, uint16_t(elements._objects.size()), 0, {}, {}};
    array.elements = elements._objects;
    _objects.push_back(array);
    return *this;
}

std::string Sequence::bytes() const
{
    // Lists of objects in breadth-first order, then the text of strings.
    std::vector<const std::vector<Object>*> lists = {&_objects};
    // The addresses of the objects serve as keys, which holds because no list of objects changes
    // during the call.
    std::map<const Object*, uint32_t> arrayOffsets;
    uint32_t next = uint32_t(8 * _objects.size());
    // Goes by index because the loop adds to lists while it runs. For an integer and an array of
    // two, the top level takes 16 bytes, so the elements start at 16 and next ends at 32, where
    // the text of strings begins.
    for (size_t i = 0; i < lists.size(); ++i)
        for (const Object& o : *lists[i])
            if ((o.type & 0x7f) == 9) {
                arrayOffsets[&o] = next;
                next += uint32_t(8 * o.elements.size());
                lists.push_back(&o.elements);
            }
    std::string objects, text;
    // High byte first whatever order the connection uses, as the token type 128 in the header
    // demands.
    auto put32 = [](std::string& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out += char(v >> (8 * i));
    };
    for (const auto* list : lists)
        for (const Object& o : *list) {
            uint32_t value = o.value;
            if ((o.type & 0x7f) == 9)
                value = arrayOffsets[&o];
            else if (!o.text.empty() || (o.type & 0x7f) == 5) {
                // Text is laid end to end behind the last object. Offsets count from the first
                // object, not from the header, so the choice of header below does not move them.
                value = next + uint32_t(text.size());
                text += o.text;
            }
            objects += char(o.type);
            objects += char(o.tag);
            objects += char(o.length >> 8);
            objects += char(o.length & 0xff);
            put32(objects, value);
        }
    size_t total = 4 + objects.size() + text.size();
    std::string header;
    // The short header has one byte for the number of top-level objects and two for the total
    // length, header included: a single integer gives 128, 1, 0, 12. Beyond either limit the long
    // form is used, marked by a 0 in place of the count; it is four bytes longer, and the total
    // grows with it.
    if (_objects.size() <= 255 && total <= 0xFFFF) {
        header += char(128);
        header += char(_objects.size());
        header += char(total >> 8);
        header += char(total & 0xff);
    } else {
        total += 4;
        header += char(128);
        header += char(0);
        header += char(_objects.size() >> 8);
        header += char(_objects.size() & 0xff);
        put32(header, uint32_t(total));
    }
    return header + objects + text;
}

}  // namespace agenttest
