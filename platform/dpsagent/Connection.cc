/*
 * Moves bytes between one client's socket and two in-memory buffers, one filled by receive() and
 * one emptied by transmit().
 */
#include "Connection.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace dpsagent {

Connection::Connection(int id, int fd, std::string refusalText)
    : refusal(std::move(refusalText)), _id(id), _fd(fd)
{
}

Connection::~Connection()
{
    close(_fd);
}

bool Connection::receive()
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(_fd, buffer, sizeof buffer);
        if (n > 0) {
            _input.append(buffer, size_t(n));
            // A short read means the socket is empty for now, which saves a read that would only
            // say EAGAIN.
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

bool Connection::transmit()
{
    while (!_output.empty()) {
        // MSG_NOSIGNAL makes a vanished peer an error here, not a SIGPIPE.
        ssize_t n = send(_fd, _output.data(), _output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            _output.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace dpsagent
