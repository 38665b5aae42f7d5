/*
 * Turns a byte stream over a socket into typed frames, with a buffer in each direction. Outgoing
 * frames gather in _out through post or hold and leave through transmit as far as the socket takes
 * them; send bypasses that buffer and waits instead. Incoming bytes are gathered by receive and
 * cut into frames by next, so a caller runs receive first and then next until it returns false.
 * Descriptors queue separately in arrival order, and takeFd hands them out. A failed write or a
 * malformed length sets _broken, which stops further queuing until replace installs a new socket.
 */
#include "Channel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dpsagent {

namespace {

std::string frameBytes(uint8_t type, const std::string& payload)
{
    // The length counts the type byte but not itself: a 3-byte payload gives length 4 and 8 bytes
    // in all, low byte first.
    uint32_t length = uint32_t(payload.size() + 1);
    std::string bytes(5, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char(length >> (8 * i));
    bytes[4] = char(type);
    return bytes + payload;
}

bool waitFor(int fd, short events)
{
    pollfd p = {fd, events, 0};
    for (;;) {
        int n = poll(&p, 1, -1);
        // A hang-up alone still counts as ready; the write that follows then reports the error.
        if (n > 0)
            return !(p.revents & (POLLERR | POLLNVAL));
        if (n < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

Channel::Channel(int fd) : _fd(fd)
{
    fcntl(_fd, F_SETFL, fcntl(_fd, F_GETFL) | O_NONBLOCK);
}

Channel::~Channel()
{
    // Descriptors nobody took still belong to the channel, so they are closed with it.
    for (int fd : _fds)
        close(fd);
    close(_fd);
}

bool Channel::post(uint8_t type, const std::string& payload)
{
    if (_broken)
        return false;
    _out += frameBytes(type, payload);
    return transmit();
}

void Channel::hold(uint8_t type, const std::string& payload)
{
    if (!_broken)
        _out += frameBytes(type, payload);
}

bool Channel::transmit()
{
    while (!_out.empty() && !_broken) {
        ssize_t n = ::send(_fd, _out.data(), _out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // After a partial write only the unsent tail stays, so the next call resumes in
            // mid-frame.
            _out.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket is not a failure: the rest stays in _out, and wantsWrite tells the caller
        // to watch for writability.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        _broken = true;
    }
    return !_broken;
}

bool Channel::send(uint8_t type, const std::string& payload, int passFd)
{
    std::string bytes = frameBytes(type, payload);
    size_t sent = 0;
    while (sent < bytes.size()) {
        iovec part = {&bytes[sent], bytes.size() - sent};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        // The descriptor goes with the first bytes only; attaching it again after a partial write
        // would give the peer a second copy.
        if (passFd >= 0 && sent == 0) {
            std::memset(control, 0, sizeof control);
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &passFd, sizeof(int));
        }
        ssize_t n = sendmsg(_fd, &message, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The constructor made the socket non-blocking, so waiting for room has to be done here.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(_fd, POLLOUT))
            continue;
        _broken = true;
        return false;
    }
    return true;
}

bool Channel::receive()
{
    char buffer[65536];
    for (;;) {
        iovec part = {buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Room for four descriptors per read, each made close-on-exec by the flag below.
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = recvmsg(_fd, &message, MSG_CMSG_CLOEXEC);
        if (n > 0) {
            for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h))
                if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_RIGHTS) {
                    size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t i = 0; i < count; ++i) {
                        int fd;
                        std::memcpy(&fd, CMSG_DATA(h) + i * sizeof(int), sizeof fd);
                        _fds.push_back(fd);
                    }
                }
            _in.append(buffer, size_t(n));
            // A short read took all there was: no second call to learn it.
            if (size_t(n) < sizeof buffer)
                return true;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool Channel::next(Frame* frame)
{
    size_t have = _in.size() - _inUsed;
    if (have < 5)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(_in.data()) + _inUsed;
    uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // Checked before waiting for the body, so a bad length never makes the buffer grow towards it.
    // Zero is impossible because the type byte is counted.
    if (length == 0 || length > kMaxFrame) {
        // Not a frame of ours: nothing after it can be trusted.
        _in.clear();
        _inUsed = 0;
        _broken = true;
        return false;
    }
    if (have - 4 < length)
        return false;
    frame->type = p[4];
    frame->payload.assign(reinterpret_cast<const char*>(p) + 5, length - 1);
    _inUsed += 4 + length;
    // Used bytes are dropped only once they pass 64 KiB and fill over half the buffer, which
    // spares moving the remainder after every frame.
    if (_inUsed > 65536 && _inUsed * 2 > _in.size()) {
        _in.erase(0, _inUsed);
        _inUsed = 0;
    }
    return true;
}

// Takes ownership of fd. Both buffers are emptied because a part-sent or part-read frame would put
// the new stream out of step.
void Channel::replace(int fd)
{
    for (int passed : _fds)
        close(passed);
    _fds.clear();
    close(_fd);
    _fd = fd;
    fcntl(_fd, F_SETFL, fcntl(_fd, F_GETFL) | O_NONBLOCK);
    _out.clear();
    _in.clear();
    _inUsed = 0;
    _broken = false;
}

// Ownership passes to the caller, who must close the descriptor.
int Channel::takeFd()
{
    if (_fds.empty())
        return -1;
    int fd = _fds.front();
    _fds.pop_front();
    return fd;
}

}  // namespace dpsagent
