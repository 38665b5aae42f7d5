// Buffered I/O on the agent connection, after Xlib's own conventions: a
// 2048-byte output buffer written whole, requests counted, replies and
// errors read in 32-byte units. A connection that fails is marked and does
// nothing more; the wait on it then ends with an error. So does one whose
// agent leaves a read unanswered beyond the time limit: an agent that hangs
// must not hang its clients.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DPSCAP.h"
#include "XDPSWire.h"
#include "XDPSLState.h"
#include "XDPSPrivate.h"

using xwire::get16;
using xwire::get32;

namespace {

// Where the last request pointer points after a flush: never a request.
char dummyRequest[4] = {0, 0, 0, 0};

// In milliseconds. It bounds each wait for input here and, through DPSCAPReplyTimeLimit, the wait
// for a sync answer.
int replyTimeLimit = DPSCAP_REPLY_TIME_LIMIT;

// Waits until the agent has sent something, within the time limit.
bool waitForReadable(DPSCAPConnection agent)
{
    pollfd p = {agent->fd, POLLIN, 0};
    for (;;) {
        // Each call to poll starts the full limit again, after a signal as well as after a partial
        // read. The limit therefore bounds the agent's silence, not the whole reply: at 10000 ms,
        // an agent that sends a byte every 9 seconds does not time out.
        int n = poll(&p, 1, replyTimeLimit);
        if (n > 0)
            return true;
        if (n == 0) {
            DPSCAPFail(agent, ETIMEDOUT);
            return false;
        }
        if (errno != EINTR) {
            DPSCAPFail(agent, errno);
            return false;
        }
    }
}

// The 16-bit sequence number of a unit, widened by the requests sent.
unsigned long widen(DPSCAPConnection agent, unsigned int sequence)
{
    // The high bits come from the last request queued; a result beyond that request belongs to the
    // previous 65536. With request 0x20005 and sequence 0xFFFE the first guess is 0x2FFFE, which
    // is too high, so the answer is 0x1FFFE. This holds while fewer than 65536 requests are
    // unanswered.
    unsigned long seq = (agent->request & ~0xFFFFUL) | sequence;
    if (seq > agent->request)
        seq -= 0x10000;
    return seq;
}



// An error the agent sent on its connection, for the X display's handler.
void reportError(DPSCAPConnection agent, const unsigned char *unit)
{
    unsigned long serial = widen(agent, get16(unit + 2));
    // Recorded before the display is tested, since N_XReply uses it to tell whether the error
    // belongs to the request it waits for.
    agent->last_request_read = serial;
    if (!agent->display)
        return;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xerror.type = 0;
    event.xerror.display = agent->display;
    event.xerror.serial = serial;
    event.xerror.error_code = unit[1];
    event.xerror.resourceid = get32(unit + 4);
    event.xerror.minor_code = static_cast<unsigned char>(get16(unit + 8));
    event.xerror.request_code = unit[10];
    // The error is queued rather than handled on the spot, because this code can run in the middle
    // of a write or of a wait for a reply.
    XDPSLDefer(XDPSL_DEFER_ERROR, agent->display, &event, nullptr);
}

// Reads the units that are waiting (at least one): errors are reported; a
// reply nobody asked for is dropped; anything else breaks the connection.
int readUnits(DPSCAPConnection agent, const char *what)
{
    int pending = 0;
    // A failed query counts as nothing pending, so that the probe below finds out the reason.
    if (ioctl(agent->fd, FIONREAD, &pending) < 0)
        pending = 0;
    if (pending <= 0) {
        // Readable with nothing to read: the agent has closed its end.
        char probe;
        // The peek leaves the byte in the socket. If data has arrived since the query, 0 is
        // returned and a later call reads it whole.
        ssize_t n = recv(agent->fd, &probe, 1, MSG_PEEK);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            DPSCAPFail(agent, n == 0 ? EPIPE : errno);
            return -1;
        }
        return 0;
    }
    // Reads whole units, at least one and at most a buffer full: 70 pending bytes give 64, and
    // 5000 give 2048. With only 10 pending, 32 are asked for and N_XRead waits for the rest, so
    // the stream stays aligned on units.
    int length = pending < 32 ? 32 : pending > DPSCAP_BUFFER_SIZE ? DPSCAP_BUFFER_SIZE : pending;
    length &= ~31;
    unsigned char units[DPSCAP_BUFFER_SIZE];
    if (N_XRead(agent, reinterpret_cast<char *>(units), length) < 0)
        return -1;
    for (int i = 0; i < length; i += 32) {
        if (units[i] == 0) {
            reportError(agent, units + i);
        } else if (units[i] != 1) {
            DPSWarnProc(nullptr, what);
            DPSCAPFail(agent, EPROTO);
            return -1;
        }
    }
    return 1;
}

// Writes every byte of the vectors (changed as they are written).
void writeVectors(DPSCAPConnection agent, iovec *vec, int count)
{
    // There is no limit until the socket refuses a size; a limit once found holds for the rest of
    // this call.
    size_t limit = SIZE_MAX;
    while (count > 0 && !(agent->flags & DPSCAP_IO_ERROR)) {
        if (vec->iov_len == 0) {
            vec++;
            count--;
            continue;
        }
        // Send no more than the limit in one call, so EMSGSIZE can shrink it.
        iovec vecs[3];
        int used = 0;
        size_t total = 0;
        // Works on copies, cutting the last one at the limit, so the caller's vectors move on only
        // by what was really sent.
        for (int i = 0; i < count && used < 3 && total < limit; i++) {
            vecs[used] = vec[i];
            if (total + vecs[used].iov_len > limit)
                vecs[used].iov_len = limit - total;
            total += vecs[used].iov_len;
            used++;
        }
        msghdr msg;
        memset(&msg, 0, sizeof msg);
        msg.msg_iov = vecs;
        msg.msg_iovlen = size_t(used);
        // Cleared so that a failure that sets no errno can be recognised below and treated as a
        // full socket.
        errno = 0;
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the program.
        ssize_t n = sendmsg(agent->fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == 0) {
                N_XWaitForWritable(agent);
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EMSGSIZE) {
                // Halves the size until the socket accepts it, so 4096 bytes refused are tried
                // again as 2048. A single byte cannot be split, so that case waits instead.
                if (total > 1)
                    limit = total / 2;
                else
                    N_XWaitForWritable(agent);
            } else {
                DPSCAPFail(agent, errno);
            }
            continue;
        }
        size_t done = size_t(n);
        // Steps over the vectors that went out whole, then moves into the one sent in part. If 120
        // bytes of vectors of 100, 50 and 2 were taken, the first is done and the second goes on
        // at offset 20 with 30 left.
        while (count > 0 && done >= vec->iov_len) {
            done -= vec->iov_len;
            vec++;
            count--;
        }
        if (count > 0) {
            vec->iov_base = static_cast<char *>(vec->iov_base) + done;
            vec->iov_len -= done;
        }
    }
}

void resetBuffer(DPSCAPConnection agent)
{
    agent->bufptr = agent->buffer;
    agent->last_req = dummyRequest;
}

} // namespace

void DPSCAPSetReplyTimeLimit(int ms)
{
    replyTimeLimit = ms > 0 ? ms : DPSCAP_REPLY_TIME_LIMIT;
}

int DPSCAPReplyTimeLimit(void)
{
    return replyTimeLimit;
}

void DPSCAPFail(DPSCAPConnection agent, int err)
{
    if (agent->flags & DPSCAP_IO_ERROR)
        return;
    // The flag is set before the warning and the reaping, so a failure raised while they run
    // returns at once and the message appears a single time. The descriptor and buffers stay until
    // DPSCAPCloseAgent.
    agent->flags |= DPSCAP_IO_ERROR;
    std::string name = std::string("agent \"") + (agent->displayName ? agent->displayName : "") +
                       "\"";
    std::string message =
        err == ETIMEDOUT
            ? "DPS NX: " + name + " did not answer within " + std::to_string(replyTimeLimit) +
                  " ms: Display PostScript is given up on this display."
            : "DPS NX: lost the connection to " + name + ": " + strerror(err);
    DPSWarnProc(nullptr, message.c_str());
    DPSCAPReapAgents();
}

// The connection takes over the descriptor, which DPSCAPCloseAgent closes, and keeps its own copy
// of the name.
DPSCAPConnection DPSCAPNewConnection(int fd, const char *fullName)
{
    DPSCAPConnection agent =
        static_cast<DPSCAPConnection>(DPScalloc(1, sizeof(DPSCAPConnectionRec)));
    agent->fd = fd;
    agent->displayName = strdup(fullName ? fullName : "");
    agent->buffer = static_cast<char *>(DPScalloc(DPSCAP_BUFFER_SIZE, 1));
    agent->bufmax = agent->buffer + DPSCAP_BUFFER_SIZE;
    agent->max_request_size = 0;
    resetBuffer(agent);
    return agent;
}

// Output still in the buffer is not sent: a caller that wants it delivered must call N_XFlush
// first. Null is accepted.
void DPSCAPCloseAgent(DPSCAPConnection agent)
{
    if (!agent)
        return;
    if (agent->fd >= 0)
        N_XDisconnectDisplay(agent->fd);
    free(agent->displayName);
    free(agent->buffer);
    free(agent);
    DPSCAPReapAgents();
}

char *DPSCAPStartRequest(DPSCAPConnection agent, unsigned int length)
{
    // The returned pointer stays good only until the next flush, after which the same bytes are
    // used again. On a broken connection the flush just empties the buffer, so requests can still
    // be built and are dropped.
    if (agent->bufptr + length > agent->bufmax)
        N_XFlush(agent);
    if (agent->bufptr + length > agent->bufmax) {
        // Longer than the whole buffer: requests built here never are.
        DPSCantHappen();
        return agent->buffer;
    }
    char *request = agent->bufptr;
    memset(request, 0, length);
    agent->bufptr += length;
    agent->last_req = request;
    agent->request++;
    return request;
}

void DPSCAPWrite(DPSCAPConnection agent, const char *buf, unsigned int length, int pad,
                 int newRequest)
{
    // With pad 1 the length is rounded up to a multiple of four, so 5 bytes take 8.
    unsigned int padded = pad == 1 ? (length + 3) & ~3U : length;
    if (agent->bufptr + padded > agent->bufmax)
        N_XFlush(agent);
    if (agent->bufptr + padded > agent->bufmax) {
        // Data larger than the whole buffer is sent directly from the caller's memory.
        N_XSend(agent, buf, long(length));
        return;
    }
    // Only the value 2 starts and counts a new request; with other values the bytes continue the
    // one before.
    if (newRequest == 2) {
        agent->last_req = agent->bufptr;
        agent->request++;
    }
    memcpy(agent->bufptr, buf, length);
    memset(agent->bufptr + length, 0, padded - length);
    agent->bufptr += padded;
}

void N_XFlush(DPSCAPConnection agent)
{
    if (agent->flags & DPSCAP_IO_ERROR) {
        // Emptying the buffer even when nothing can be sent keeps later requests from running out
        // of room.
        resetBuffer(agent);
        return;
    }
    iovec vec = {agent->buffer, size_t(agent->bufptr - agent->buffer)};
    writeVectors(agent, &vec, 1);
    resetBuffer(agent);
}

void N_XSend(DPSCAPConnection agent, const char *buf, long length)
{
    static char pad[3] = {0, 0, 0};
    if (!(agent->flags & DPSCAP_IO_ERROR)) {
        // The buffered bytes go first, so the order of the stream is kept, then the caller's data
        // without a copy, then padding to a multiple of four. For a length of 5, -length & 3 gives
        // 3; for 8 it gives 0.
        iovec vec[3] = {{agent->buffer, size_t(agent->bufptr - agent->buffer)},
                        {const_cast<char *>(buf), size_t(length)},
                        {pad, size_t(-length & 3)}};
        writeVectors(agent, vec, 3);
    }
    resetBuffer(agent);
}

void NXProcData(DPSCAPConnection agent, const char *buf, long length)
{
    // The data is always padded and is not counted as a request. With 2040 bytes buffered, 10 more
    // need 12, which passes 2048, so N_XSend writes out the buffer and the data together.
    long padded = (length + 3) & ~3L;
    if (agent->bufptr + padded <= agent->bufmax) {
        memcpy(agent->bufptr, buf, size_t(length));
        memset(agent->bufptr + length, 0, size_t(padded - length));
        agent->bufptr += padded;
    } else {
        N_XSend(agent, buf, length);
    }
}

// Returns 0 only when all the bytes have arrived; on -1 the buffer may be partly filled. The
// socket does not block, so an empty one leads to waitForReadable and its time limit.
int N_XRead(DPSCAPConnection agent, char *buf, long length)
{
    while (length > 0) {
        if (agent->flags & DPSCAP_IO_ERROR)
            return -1;
        errno = 0;
        ssize_t n = read(agent->fd, buf, size_t(length));
        if (n > 0) {
            buf += n;
            length -= n;
        } else if (n == 0) {
            DPSCAPFail(agent, EPIPE);
            return -1;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == 0) {
            if (!waitForReadable(agent))
                return -1;
        } else if (errno != EINTR) {
            DPSCAPFail(agent, errno);
            return -1;
        }
    }
    return 0;
}

void N_XReadPad(DPSCAPConnection agent, char *buf, long length)
{
    if (N_XRead(agent, buf, length) < 0)
        return;
    char pad[4];
    // The count of padding bytes that follow the data: a length of 6 leaves 2. They must be taken
    // too, or the next read would start in the middle of a word.
    long extra = -length & 3;
    if (extra)
        N_XRead(agent, pad, extra);
}

static void discard(DPSCAPConnection agent, unsigned long bytes)
{
    char scratch[DPSCAP_BUFFER_SIZE];
    while (bytes > 0 && !(agent->flags & DPSCAP_IO_ERROR)) {
        unsigned long n = bytes < sizeof scratch ? bytes : sizeof scratch;
        if (N_XRead(agent, scratch, long(n)) < 0)
            return;
        bytes -= n;
    }
}

// The argument extra counts the 4-byte words wanted after the fixed 32 bytes, so rep needs room
// for 32 + 4 * extra bytes. Returns 1 with the reply, or 0 when the request failed or the
// connection broke.
Status N_XReply(DPSCAPConnection agent, xReply *rep, int extra, Bool discardRest)
{
    N_XFlush(agent);
    // After the flush this is the last request queued, the one whose answer is awaited.
    unsigned long request = agent->request;
    for (;;) {
        unsigned char *unit = reinterpret_cast<unsigned char *>(rep);
        if (N_XRead(agent, reinterpret_cast<char *>(unit), 32) < 0)
            return 0;
        if (unit[0] == 0) {
            reportError(agent, unit);
            // Only an error for the awaited request ends the wait. One for an earlier request is
            // reported, and reading goes on.
            if (agent->last_request_read == request)
                return 0;
            continue;
        }
        if (unit[0] != 1) {
            DPSWarnProc(nullptr, "N_XReply read bogus X event");
            DPSCAPFail(agent, EPROTO);
            return 0;
        }
        agent->last_request_read = widen(agent, get16(unit + 2));
        unsigned long length = get32(unit + 4);
        char *data = reinterpret_cast<char *>(unit) + 32;
        if (extra > 0) {
            unsigned long asked = (unsigned long)extra;
            if (length == asked) {
                N_XRead(agent, data, long(asked * 4));
            } else if (length > asked) {
                // Without discardRest the words beyond those asked for stay in the stream, and the
                // caller has to read them before the next reply.
                N_XRead(agent, data, long(asked * 4));
                if (discardRest)
                    discard(agent, (length - asked) * 4);
            } else {
                N_XRead(agent, data, long(length * 4));
                // A reply shorter than asked for breaks the connection, after the words it does
                // have are read.
                DPSCAPFail(agent, EPROTO);
                return 0;
            }
        } else if (discardRest) {
            discard(agent, length * 4);
        }
        // The results of the reads above are not tested one by one, since a failed read sets this
        // flag.
        return (agent->flags & DPSCAP_IO_ERROR) ? 0 : 1;
    }
}

int N_XWaitForWritable(DPSCAPConnection agent)
{
    // While the agent cannot take more, take what it sends, so that neither
    // side blocks on a full socket.
    for (;;) {
        if (agent->flags & DPSCAP_IO_ERROR)
            return -1;
        pollfd p = {agent->fd, POLLIN | POLLOUT, 0};
        int n = poll(&p, 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            DPSCAPFail(agent, errno);
            return -1;
        }
        // A hang-up or socket error also goes to readUnits, whose probe finds the reason and marks
        // the connection as failed.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            if (readUnits(agent, "N_XWaitForWritable read bogus X event") < 0)
                return -1;
        }
        if (p.revents & POLLOUT)
            return 0;
    }
}

int N_XWaitForReadable(DPSCAPConnection agent)
{
    return waitForReadable(agent) ? 0 : -1;
}

int DPSCAPPollInput(DPSCAPConnection agent)
{
    if (agent->flags & DPSCAP_IO_ERROR)
        return -1;
    pollfd p = {agent->fd, POLLIN, 0};
    // The zero timeout makes this a look without waiting; a failed poll counts as nothing to read.
    if (poll(&p, 1, 0) <= 0 || !p.revents)
        return 0;
    return readUnits(agent, "DPS NX: agent sent something other than an error or a reply");
}

int N_XDisconnectDisplay(int fd)
{
    close(fd);
    return 0;
}

int N_XGetHostname(char *buf, int size)
{
    if (size <= 0)
        return 0;
    utsname name;
    if (uname(&name) < 0) {
        buf[0] = '\0';
        return 0;
    }
    strncpy(buf, name.nodename, size_t(size - 1));
    // strncpy leaves out the final null when the name fills the space, so it is written here. A
    // longer name is cut, and the cut length is returned.
    buf[size - 1] = '\0';
    return int(strlen(buf));
}

int N_XUnknownWireEvent(DPSCAPConnection agent, XEvent *, xEvent *wire)
{
    char message[80];
    // The type is read as an unsigned byte because the top bit marks events made by SendEvent: a
    // sent ClientMessage, type 33, shows as 161 and not as a negative number.
    snprintf(message, sizeof message, "NX: unhandled wire event %d, agent = %lx",
             wire ? reinterpret_cast<unsigned char *>(wire)[0] : 0,
             (unsigned long)(uintptr_t)agent);
    DPSWarnProc(nullptr, message);
    return 0;
}

int N_XUnknownNativeEvent(DPSCAPConnection agent, XEvent *event, xEvent *)
{
    char message[80];
    snprintf(message, sizeof message, "NX: unhandled native event %d, agent = %lx",
             event ? event->type : 0, (unsigned long)(uintptr_t)agent);
    DPSWarnProc(nullptr, message);
    return 0;
}
