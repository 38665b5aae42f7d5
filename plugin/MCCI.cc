// The Common Client Interface client: connections, requests and replies.

#include "MCCI.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>

// Talks to a browser over one non-blocking TCP socket for each connection. MCCIConnect makes the
// record and MCCIDisconnect must release it; between them requests go out through WriteAll and
// replies come in through ReadReply. Each public call that exchanges data turns the shared time
// limit into one absolute deadline and hands it down to WaitFor, so a series of short waits cannot
// add up to more than the limit. Once the peer closes or a socket error clears connected, later
// requests return MCCI_NOTCONNECTED without touching the socket.
struct MCCIConnection {
  int fd;
  bool connected;
  MCCIDisconnectProc callback;
  void *data;
};

namespace {

// Shared by all connections; a change takes effect from the next call that computes a deadline.
int sTimeLimit = MCCI_DEFAULT_TIME_LIMIT;

// A reply line longer than this is cut; only its code is read.
const size_t kMaxReply = 1024;

// The monotonic clock keeps deadlines steady when the wall clock is set. 12 s and 345678901 ns
// give 12345.
long long NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, long long deadline) {
  for (;;) {
    // Worked out afresh on each pass, so a signal that interrupts poll does not restart the full
    // wait.
    long long left = deadline - NowMs();
    if (left <= 0) return false;
    struct pollfd p = {fd, events, 0};
    int n = poll(&p, 1, (int)left);
    // An error or hang-up on the socket also counts as ready; the caller's next socket call then
    // reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// One attempt on one address, without blocking past the deadline.
int ConnectTo(const struct addrinfo *ai, long long deadline) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
    // A socket turns writable when the connection attempt ends either way, so SO_ERROR has to tell
    // success from refusal.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
  }
  close(fd);
  return -1;
}

// The whole of text, or false once the browser stops taking it.
bool WriteAll(MCCIPort port, const char *text, size_t length, long long deadline) {
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole viewer.
    ssize_t n = send(port->fd, text, length, MSG_NOSIGNAL);
    if (n > 0) {
      text += n;
      length -= (size_t)n;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(port->fd, POLLOUT, deadline)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      port->connected = false;
      return false;
    }
  }
  return true;
}

// One reply line, without its line end; false when none came in time.
bool ReadReply(MCCIPort port, long long deadline, std::string *line) {
  line->clear();
  for (;;) {
    char c;
    // Reading a byte at a time leaves whatever follows the line end in the socket for the next
    // call.
    ssize_t n = recv(port->fd, &c, 1, 0);
    if (n == 1) {
      if (c == '\n') break;
      // Bytes past the limit are dropped but still read, so the next reply starts at its own first
      // byte.
      if (line->size() < kMaxReply) *line += c;
    } else if (n == 0) {
      port->connected = false;
      return false;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(port->fd, POLLIN, deadline)) return false;
    } else if (errno != EINTR) {
      port->connected = false;
      return false;
    }
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool IsSuccess(const std::string &reply) { return !reply.empty() && reply[0] == '2'; }

// A URL goes into the request line between angle brackets: bytes that
// would end the line or the brackets early are written %-escaped, so a
// link's text cannot add a request of its own.
std::string Escaped(const char *url) {
  // A line feed (0x0A) becomes "%0A". A percent sign passes unchanged, so a URL that is already
  // escaped is not escaped twice, and so do bytes from 0x80 up.
  std::string out;
  for (const unsigned char *p = (const unsigned char *)url; *p != '\0'; p++) {
    if (*p < 0x20 || *p == 0x7f || *p == '<' || *p == '>') {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", *p);
      out += hex;
    } else {
      out += (char)*p;
    }
  }
  return out;
}

std::string OutputClause(int output) { return output == MCCI_OUTPUT_CURRENT ? " OUTPUT CURRENT" : ""; }

}  // namespace

void MCCIInitialize(void) { sTimeLimit = MCCI_DEFAULT_TIME_LIMIT; }

void MCCISetTimeLimit(int milliseconds) {
  sTimeLimit = milliseconds > 0 ? milliseconds : MCCI_DEFAULT_TIME_LIMIT;
}

MCCIPort MCCIConnect(const char *host, int port, MCCIDisconnectProc callback, void *data) {
  if (host == NULL || host[0] == '\0' || port <= 0 || port > 65535) return NULL;
  // One deadline covers every address tried and the greeting, so a slow first address leaves less
  // time for the rest.
  long long deadline = NowMs() + sTimeLimit;
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[16];
  snprintf(service, sizeof service, "%d", port);
  struct addrinfo *found = NULL;
  if (getaddrinfo(host, service, &hints, &found) != 0) return NULL;
  int fd = -1;
  for (struct addrinfo *ai = found; ai != NULL && fd < 0; ai = ai->ai_next)
    fd = ConnectTo(ai, deadline);
  freeaddrinfo(found);
  if (fd < 0) return NULL;

  MCCIPort conn = new (std::nothrow) MCCIConnection{fd, true, callback, data};
  if (conn == NULL) {
    close(fd);
    return NULL;
  }
  std::string greeting;
  // The callback does not run for a connection that fails here, since the caller never received
  // it.
  if (!ReadReply(conn, deadline, &greeting) || !IsSuccess(greeting)) {
    close(fd);
    delete conn;
    return NULL;
  }
  return conn;
}

int MCCIIsConnected(MCCIPort port) { return port != NULL && port->connected; }

int MCCINBGet(MCCIPort port, const char *url, int output, int, const char *) {
  if (!MCCIIsConnected(port)) return MCCI_NOTCONNECTED;
  if (url == NULL) return MCCI_FAIL;
  std::string request;
  try {
    request = "GET URL <" + Escaped(url) + ">" + OutputClause(output) + "\r\n";
  } catch (const std::bad_alloc &) {
    return MCCI_OUTOFMEMORY;
  }
  long long deadline = NowMs() + sTimeLimit;
  return WriteAll(port, request.data(), request.size(), deadline) ? MCCI_OK : MCCI_FAIL;
}

int MCCIPost(MCCIPort port, const char *url, const char *contentType, const char *data,
             size_t length, int output) {
  if (!MCCIIsConnected(port)) return MCCI_NOTCONNECTED;
  if (url == NULL || contentType == NULL || (data == NULL && length > 0)) return MCCI_FAIL;
  std::string request;
  try {
    // The type is escaped like the URL because it shares the request line. The length counts the
    // bytes of data alone, which follow the header line directly.
    request = "POST <" + Escaped(url) + "> " + Escaped(contentType) + OutputClause(output) +
              "\r\nContent-Length: " + std::to_string(length) + " \r\n";
    // Appending by length keeps zero bytes in the data; null data gets here only with length 0.
    request.append(data != NULL ? data : "", length);
  } catch (const std::bad_alloc &) {
    return MCCI_OUTOFMEMORY;
  }
  long long deadline = NowMs() + sTimeLimit;
  if (!WriteAll(port, request.data(), request.size(), deadline)) return MCCI_FAIL;
  std::string reply;
  if (!ReadReply(port, deadline, &reply)) return MCCI_NOTCONNECTED;
  return IsSuccess(reply) ? MCCI_OK : MCCI_REQUEST_FAIL;
}

int MCCIDisconnect(MCCIPort port) {
  if (port == NULL) return MCCI_FAIL;
  bool live = port->connected;
  close(port->fd);
  // The record is still allocated during the callback but its descriptor is closed, so the
  // callback may not send on it or keep the pointer.
  if (live && port->callback != NULL) port->callback(port, port->data);
  delete port;
  return live ? MCCI_OK : MCCI_NOTCONNECTED;
}
