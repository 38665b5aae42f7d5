/*
 * Accepts loopback connections and plays the server's side of the X protocol over them from one
 * thread. That thread polls the listener, a wake pipe and the clients, gathers bytes per
 * connection, cuts them into requests, logs each one and then answers it. Test threads touch only
 * the request log and the event queue, both under the mutex; connections and atoms belong to the
 * server thread until the destructor has joined it. The input callback runs on the server thread,
 * so it has to be set before a client sends input.
 */
#include "FakeXServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace fakex {

namespace {

// These four helpers copy in the host's byte order, which suits a client on the same machine. The
// string must already reach past the offset, since nothing grows it.
void put16(std::string &s, size_t at, uint16_t v)
{
    memcpy(&s[at], &v, 2);
}

void put32(std::string &s, size_t at, uint32_t v)
{
    memcpy(&s[at], &v, 4);
}

uint16_t get16(const std::string &s, size_t at)
{
    uint16_t v;
    memcpy(&v, s.data() + at, 2);
    return v;
}

uint32_t get32(const std::string &s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

// Rounds up to a multiple of four with zero bytes: 15 bytes become 16, and 16 stay 16.
std::string padded(const std::string &s)
{
    return s + std::string((4 - s.size() % 4) % 4, '\0');
}

// These ids lie below the resource-id base given to clients, so they cannot collide with ids a
// client makes up.
const uint32_t rootWindow = 0x100;
const uint32_t defaultColormap = 0x101;
const uint32_t rootVisual = 0x102;

// The success reply of the connection set-up: one 24-bit TrueColor screen.
std::string setupReply(int maxRequestUnits)
{
    std::string vendor = padded("Fake DPS server");
    std::string body(32, '\0');
    put32(body, 0, 1);          // release
    put32(body, 4, 0x00200000); // resource-id base
    put32(body, 8, 0x001FFFFF); // resource-id mask
    put32(body, 12, 0);
    put16(body, 16, uint16_t(strlen("Fake DPS server")));
    put16(body, 18, uint16_t(maxRequestUnits));
    body[20] = 1; // screens
    body[21] = 2; // formats
    body[22] = 0; // LSBFirst
    body[23] = 0;
    body[24] = 32;
    body[25] = 32;
    body[26] = 8;
    body[27] = char(255);
    body += vendor;
    std::string formats(16, '\0');
    // Each format is depth, bits per pixel and scanline pad: depth 1 uses 1 bit, depth 24 uses 32.
    formats[0] = 1, formats[1] = 1, formats[2] = 32;
    formats[8] = 24, formats[9] = 32, formats[10] = 32;
    body += formats;
    std::string screen(40, '\0');
    put32(screen, 0, rootWindow);
    put32(screen, 4, defaultColormap);
    put32(screen, 8, 0xFFFFFF);
    put32(screen, 12, 0);
    put16(screen, 20, 640);
    put16(screen, 22, 480);
    put16(screen, 24, 200);
    put16(screen, 26, 150);
    put16(screen, 28, 1);
    put16(screen, 30, 1);
    put32(screen, 32, rootVisual);
    screen[38] = 24; // root depth
    screen[39] = 2;  // depths
    body += screen;
    std::string depth24(8, '\0');
    depth24[0] = 24;
    put16(depth24, 2, 1);
    std::string visual(24, '\0');
    put32(visual, 0, rootVisual);
    visual[4] = 4; // TrueColor
    visual[5] = 8;
    put16(visual, 6, 256);
    put32(visual, 8, 0xFF0000);
    put32(visual, 12, 0xFF00);
    put32(visual, 16, 0xFF);
    body += depth24 + visual;
    std::string depth1(8, '\0');
    depth1[0] = 1;
    body += depth1;
    std::string head(8, '\0');
    head[0] = 1;
    put16(head, 2, 11);
    put16(head, 4, 0);
    // The length counts four-byte units after the 8-byte head. Here 32 + 16 + 16 + 40 + 32 + 8 =
    // 144 bytes, so 36; each appended part must keep to a multiple of four.
    put16(head, 6, uint16_t(body.size() / 4));
    return head + body;
}

// The zero left at offset 4 says that no data follows the 32 bytes; a reply with more must set it.
// The sequence is cut to 16 bits, so request 65537 is answered as 1.
std::string emptyReply(unsigned sequence)
{
    std::string r(32, '\0');
    r[0] = 1;
    put16(r, 2, uint16_t(sequence));
    return r;
}

std::string error(unsigned sequence, int code, int major, int minor)
{
    std::string e(32, '\0');
    e[0] = 0;
    e[1] = char(code);
    put16(e, 2, uint16_t(sequence));
    put16(e, 8, uint16_t(minor));
    e[10] = char(major);
    return e;
}

} // namespace

// The index is the position in the connection list and the number tests use. Input may hold part
// of a request between reads.
struct Server::Connection {
    int fd = -1;
    int index = 0;
    bool setUp = false;
    unsigned sequence = 0;
    std::string in;
};

Server::Server(Options options) : _options(std::move(options))
{
    // A failure here or below leaves the port at zero, which is how started() reports it, and no
    // thread runs.
    if (pipe(_wake) != 0)
        return;
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Display numbers well above any real server's.
    for (int n = 150; n < 400; n++) {
        sockaddr_in addr;
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(6000 + n));
        // A display number already in use makes bind fail, and the next one is tried.
        if (bind(_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            _port = 6000 + n;
            break;
        }
    }
    if (!_port || listen(_listen, 8) != 0) {
        _port = 0;
        return;
    }
    _thread = std::thread([this] { run(); });
}

Server::~Server()
{
    // Set before the wake byte is written, so the woken loop sees it and ends without waiting out
    // its poll timeout.
    _stop = true;
    if (_wake[1] >= 0) {
        char c = 0;
        ssize_t ignored = ::write(_wake[1], &c, 1);
        (void)ignored;
    }
    if (_thread.joinable())
        _thread.join();
    // Only after the join, because the thread uses these connections without a lock.
    for (Connection *c : _connections) {
        close(c->fd);
        delete c;
    }
    if (_listen >= 0)
        close(_listen);
    for (int fd : _wake)
        if (fd >= 0)
            close(fd);
}

std::string Server::display() const
{
    // Port 6150 gives display 150, the usual X mapping of TCP ports.
    return "127.0.0.1:" + std::to_string(_port - 6000);
}

std::vector<Request> Server::requests() const
{
    // Returns a copy, as the server thread may append at any moment.
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::vector<Request> Server::dpsRequests() const
{
    std::vector<Request> out;
    for (const Request &r : requests())
        if (r.major == DPS_MAJOR)
            out.push_back(r);
    return out;
}

void Server::clearRequests()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _requests.clear();
}

// Only queues the event and wakes the loop. The server thread does the sending, so the event
// cannot land in the middle of a reply, and it knows the current sequence number.
void Server::sendEvent(int connection, const unsigned char event[32])
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pendingEvents.emplace_back(connection, std::string(reinterpret_cast<const char *>(event), 32));
    }
    char c = 1;
    ssize_t ignored = ::write(_wake[1], &c, 1);
    (void)ignored;
}

void Server::write(Connection &c, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(c.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void Server::run()
{
    while (!_stop) {
        std::vector<pollfd> fds;
        fds.push_back({_listen, POLLIN, 0});
        fds.push_back({_wake[0], POLLIN, 0});
        // Slot i + 2 belongs to connection i. A connection accepted in this pass has no slot until
        // the next one, so the loop below is bounded by the slots.
        for (Connection *c : _connections)
            fds.push_back({c->fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 200) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int fd = accept(_listen, nullptr, nullptr);
            if (fd >= 0) {
                Connection *c = new Connection;
                c->fd = fd;
                c->index = int(_connections.size());
                _connections.push_back(c);
            }
        }
        if (fds[1].revents & POLLIN) {
            char buf[64];
            ssize_t ignored = read(_wake[0], buf, sizeof buf);
            (void)ignored;
        }
        for (size_t i = 2; i < fds.size(); i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            Connection &c = *_connections[i - 2];
            char buf[65536];
            ssize_t n = read(c.fd, buf, sizeof buf);
            // A closed connection keeps its place in the list, so the indexes of the others stay
            // valid.
            if (n <= 0) {
                c.in.clear();
                continue;
            }
            c.in.append(buf, size_t(n));
            handle(c);
        }
        std::vector<std::pair<int, std::string>> events;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Swapped out so that the lock is not held while sending.
            events.swap(_pendingEvents);
        }
        for (auto &e : events) {
            // An event for a connection that does not exist is dropped; the cast makes a negative
            // index fail too.
            if (size_t(e.first) >= _connections.size())
                continue;
            Connection &c = *_connections[size_t(e.first)];
            put16(e.second, 2, uint16_t(c.sequence));
            write(c, e.second);
        }
    }
}

void Server::handle(Connection &c)
{
    if (!c.setUp) {
        if (c.in.size() < 12)
            return;
        size_t nameLength = get16(c.in, 6), dataLength = get16(c.in, 8);
        // Both authorization fields are padded separately: an 18-byte name and 16 bytes of data
        // make 12 + 20 + 16 = 48. Their contents are ignored.
        size_t total = 12 + padded(std::string(nameLength, ' ')).size() +
                       padded(std::string(dataLength, ' ')).size();
        if (c.in.size() < total)
            return;
        c.in.erase(0, total);
        c.setUp = true;
        write(c, setupReply(_options.maxRequestUnits));
    }
    // One read can bring several requests or a fraction of one; an incomplete rest waits for more
    // input.
    while (c.in.size() >= 4) {
        size_t length = size_t(get16(c.in, 2)) * 4;
        if (length == 0)
            length = 4; // big requests are never enabled here
        if (c.in.size() < length)
            return;
        Request r;
        r.connection = c.index;
        // The set-up is not counted, so the first request is number 1, as Xlib counts.
        r.sequence = ++c.sequence;
        r.major = static_cast<unsigned char>(c.in[0]);
        r.minor = static_cast<unsigned char>(c.in[1]);
        r.bytes = c.in.substr(0, length);
        c.in.erase(0, length);
        {
            // Logged before it is answered, so a client that has its reply can already find the
            // request in the log.
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back(r);
        }
        reply(c, r);
    }
}

void Server::reply(Connection &c, const Request &r)
{
    const std::string &b = r.bytes;
    switch (r.major) {
    case 98: { // QueryExtension
        std::string name = b.substr(8, get16(b, 4));
        std::string rep = emptyReply(r.sequence);
        // Otherwise the reply stays all zero after its header, which tells the client the
        // extension is absent.
        if (!_options.extensionName.empty() && name == _options.extensionName) {
            rep[8] = 1;
            rep[9] = char(DPS_MAJOR);
            rep[10] = char(DPS_FIRST_EVENT);
            rep[11] = char(DPS_FIRST_ERROR);
        }
        write(c, rep);
        return;
    }
    case 16: { // InternAtom
        std::string name = b.substr(8, get16(b, 4));
        uint32_t atom = 0;
        for (size_t i = 0; i < _atoms.size(); i++)
            if (_atoms[i] == name)
                atom = uint32_t(100 + i);
        if (!atom) {
            _atoms.push_back(name);
            // Atoms are numbered from 100 in order of first use, above the predefined ones, and
            // are shared by all connections: the first name gets 100, the second 101.
            atom = uint32_t(100 + _atoms.size() - 1);
        }
        std::string rep = emptyReply(r.sequence);
        put32(rep, 8, atom);
        write(c, rep);
        return;
    }
    case 20: // GetProperty: never any
    // XSync waits for this reply, so it must come even though its content does not matter.
    case 43: // GetInputFocus
        write(c, emptyReply(r.sequence));
        return;
    case DPS_MAJOR:
        break;
    default:
        return;
    }

    switch (r.minor) {
    case 1: { // Init
        uint32_t version = get32(b, 4);
        bool accepted = (version == 9 && _options.acceptVersion9) ||
                        (version == 8 && _options.acceptVersion8);
        if (!accepted) {
            write(c, error(r.sequence, _options.initError, DPS_MAJOR, 1));
            return;
        }
        std::string name = "IEEE";
        std::string rep = emptyReply(r.sequence);
        put32(rep, 4, uint32_t(padded(name).size() / 4));
        put32(rep, 8, version);
        put32(rep, 12, 128);
        // The malformed variant claims 200 bytes of name while the reply still carries only four.
        put32(rep, 16, _options.malformedInit ? 200 : uint32_t(name.size()));
        write(c, rep + padded(name));
        return;
    }
    case 2:
    case 13: { // CreateContext: the server's id is the XID's low bits
        std::string rep = emptyReply(r.sequence);
        // XID 0x00200003 gives context id 3.
        put32(rep, 8, get32(b, 4) & 0xFFFF);
        write(c, rep);
        return;
    }
    case 4: // GiveInput
        if (onInput) {
            // The count at offset 4 cuts off the request's padding. The mutex is not held here, so
            // the callback may call requests() or sendEvent(). Each event is taken by value
            // because its sequence number is patched.
            for (std::string e : onInput(c.index, get32(b, 8), b.substr(12, get32(b, 4)))) {
                put16(e, 2, uint16_t(c.sequence));
                write(c, e);
            }
        }
        return;
    case 5: { // GetStatus
        std::string rep = emptyReply(r.sequence);
        rep[1] = 2;
        write(c, rep);
        return;
    }
    case 10: { // XIDFromContext
        std::string rep = emptyReply(r.sequence);
        // Context id 3 gives 0x00200103; the space XID after it is the same for every context.
        put32(rep, 8, 0x00200100 + get32(b, 4));
        put32(rep, 12, 0x00200200);
        write(c, rep);
        return;
    }
    default:
        return;
    }
}

} // namespace fakex
