// Connecting to an agent from a host spec (host, colon, port): this
// machine's agent through its Unix-domain socket, else by TCP. The socket
// directory is trusted as the X server's own is (a directory of this user or
// root, sticky when others may write in it), and the agent at the other end
// of a socket or of a TCP connection on this machine must run as this user
// (root's agent is another user's). A socket that is missing, left over or
// not this user's agent's is passed by for TCP on the loopback interface,
// where agents listen: several users' agents cannot all have the one socket
// directory. Both ways give a starting agent a few seconds to begin
// listening.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

namespace {

const int connectAttempts = 6; // 1 second apart

std::string socketDirectory = DPSCAP_SOCKET_DIR;

void pauseOneSecond()
{
    timespec t = {1, 0};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

void setSendBuffer(int fd)
{
    int size = DPSCAPSendBufferSize();
    if (size > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// The directory holding agents' sockets is trusted as the X server trusts
// its own: a directory (not a link) of this user or root, which others may
// write in only when it is sticky, so that none can replace another's
// socket. 0 trusted, ENOENT when it does not exist (yet), -1 refused (with a
// message when warn).
int checkSocketDirectory(bool warn)
{
    struct stat st;
    if (lstat(socketDirectory.c_str(), &st) < 0)
        return errno == ENOENT ? ENOENT : -1;
    const char *why = nullptr;
    if (!S_ISDIR(st.st_mode))
        why = "is not a directory";
    else if (st.st_uid != geteuid() && st.st_uid != 0)
        why = "belongs to another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        why = "can be written by other users";
    if (!why)
        return 0;
    if (warn) {
        std::string message =
            "DPS NX: not connecting through " + socketDirectory + ": it " + why + ".";
        DPSWarnProc(nullptr, message.c_str());
    }
    return -1;
}

// Whether a user may be trusted as an agent's: this user only. The kernel's
// table gives root a connection whose owner closed it.
bool trustedOwner(uid_t uid)
{
    return uid == geteuid();
}

// The agent at the other end of a Unix-domain connection.
bool trustedSocketPeer(int fd)
{
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && trustedOwner(peer.uid);
}

// The agent at the other end of a TCP connection on this machine.
bool trustedTcpPeer(int fd)
{
    sockaddr_in peer, ours;
    socklen_t peerSize = sizeof peer, oursSize = sizeof ours;
    uid_t owner = 0;
    return getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0 &&
           getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursSize) == 0 &&
           peer.sin_family == AF_INET && DPSCAPTcpPeerOwner(&peer, &ours, &owner) == 0 &&
           trustedOwner(owner);
}

// One try at this machine's socket of port: the connection, or -1 with
// *passBy set when TCP may have the agent instead (no socket, a socket left
// by an agent that ended, one of another user's, a link or anything else
// that is not a socket of this user's, an untrusted directory).
int tryUnix(int port, bool warn, bool *passBy)
{
    *passBy = true;
    int checked = checkSocketDirectory(warn);
    if (checked != 0)
        return -1;
    std::string path = socketDirectory + "/AGENT_" + std::to_string(port);
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    // Only a socket of this user's: another user may have put a link there
    // (to the X server's socket, say) before this user's agent started.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
        if (warn) {
            std::string message = "DPS NX: not connecting through " + path + ": " +
                                  (S_ISSOCK(st.st_mode) ? "its agent does not run as this user."
                                                        : "it is not a socket.");
            DPSWarnProc(nullptr, message.c_str());
        }
        return -1;
    }
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        *passBy = false;
        return -1;
    }
    setSendBuffer(fd);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), length) == 0) {
        if (trustedSocketPeer(fd))
            return fd;
        if (warn) {
            std::string message = "DPS NX: not connecting through " + path +
                                  ": its agent does not run as this user.";
            DPSWarnProc(nullptr, message.c_str());
        }
    }
    close(fd);
    return -1;
}

bool resolve(const std::string &host, in_addr *out)
{
    if (!host.empty() && isdigit(static_cast<unsigned char>(host[0])) &&
        inet_aton(host.c_str(), out))
        return true;
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *out = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Whether an address is one of this machine's.
bool localAddress(in_addr address)
{
    if ((ntohl(address.s_addr) >> 24) == 127)
        return true;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs *a = list; a && !found; a = a->ifa_next)
        found = a->ifa_addr && a->ifa_addr->sa_family == AF_INET &&
                reinterpret_cast<sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr == address.s_addr;
    freeifaddrs(list);
    return found;
}

// Whether a host is this machine: none, its own name, or a name of one of
// its addresses.
bool thisMachine(const std::string &host)
{
    char name[256];
    N_XGetHostname(name, sizeof name);
    in_addr address;
    return host.empty() || host == name || host == "localhost" ||
           (resolve(host, &address) && localAddress(address));
}

// One try at a TCP connection; -1 with *refused set when nobody listens yet.
int tryTcp(const sockaddr_in &addr, bool *refused)
{
    *refused = false;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setSendBuffer(fd);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    *refused = errno == ECONNREFUSED;
    close(fd);
    return -1;
}

// An agent on another machine, by TCP.
int connectTcp(const std::string &host, int port)
{
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (!resolve(host, &addr.sin_addr))
        return -1;
    for (int attempt = 0; attempt < connectAttempts; attempt++) {
        if (attempt > 0)
            pauseOneSecond();
        bool refused = false;
        int fd = tryTcp(addr, &refused);
        if (fd >= 0 || !refused)
            return fd;
    }
    return -1;
}

// The agent at the other end of a TCP connection on this machine runs as
// this user, as its socket's credentials would have shown.
bool trustedLocalPeer(int fd, int port)
{
    bool trusted = trustedTcpPeer(fd);
    if (!trusted) {
        std::string message = "DPS NX: not connecting to the agent on TCP port " +
                              std::to_string(port) + ": it does not run as this user.";
        DPSWarnProc(nullptr, message.c_str());
    }
    return trusted;
}

// This machine's agent on port: through its socket when the socket is
// there and this user's agent's (unless only TCP is asked for), else by TCP
// on the loopback interface; the agent may still be starting.
int connectLocal(int port, bool socketFirst)
{
    sockaddr_in loopback;
    memset(&loopback, 0, sizeof loopback);
    loopback.sin_family = AF_INET;
    loopback.sin_port = htons(static_cast<uint16_t>(port));
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < connectAttempts; attempt++) {
        if (attempt > 0)
            pauseOneSecond();
        if (socketFirst) {
            bool passBy = false;
            int fd = tryUnix(port, attempt == 0, &passBy);
            if (fd >= 0)
                return fd;
            if (!passBy)
                return -1;
        }
        bool refused = false;
        int fd = tryTcp(loopback, &refused);
        if (fd >= 0) {
            if (trustedLocalPeer(fd, port))
                return fd;
            close(fd);
            return -1;
        }
        if (!refused)
            return -1;
    }
    return -1;
}

} // namespace

int DPSCAPOwnAgentPeer(int fd)
{
    sockaddr_storage address;
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_UNIX)
        return trustedSocketPeer(fd);
    if (address.ss_family != AF_INET)
        return 0;
    sockaddr_in peer;
    socklen_t peerSize = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0 &&
           localAddress(peer.sin_addr) && trustedTcpPeer(fd);
}

void DPSCAPSetSocketDirectory(const char *dir)
{
    socketDirectory = dir ? dir : DPSCAP_SOCKET_DIR;
}

const char *DPSCAPSocketDirectory(void)
{
    return socketDirectory.c_str();
}

int DPSCAPConnect(const char *hostSpec, char **fullName, int *portOut)
{
    if (!hostSpec)
        return -1;
    const char *colon = strchr(hostSpec, ':');
    if (!colon || colon[1] == ':')
        return -1; // no port, or the DECnet form
    std::string host(hostSpec, size_t(colon - hostSpec));
    const char *digits = colon + 1;
    const char *p = digits;
    while (isdigit(static_cast<unsigned char>(*p)))
        p++;
    if (p == digits || (*p != '\0' && *p != '.') || p - digits > 5)
        return -1;
    int port = atoi(digits);
    if (port > 65535)
        return -1;
    if (port == 0) {
        if (servent *service = getservbyname("dpsnx", "tcp"))
            port = ntohs(static_cast<uint16_t>(service->s_port));
        else if (getservbyname("dpsnx", nullptr))
            DPSWarnProc(nullptr, "Services database specifies a protocol other than tcp.  Using "
                                 "default port.\n");
    }
    if (port == 0)
        port = DPSCAP_DEFAULT_PORT;

    bool unixSocket = host.empty() || host == "unix";
    int fd = unixSocket || thisMachine(host) ? connectLocal(port, unixSocket)
                                             : connectTcp(host, port);
    if (fd < 0)
        return -1;
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (fullName)
        *fullName = strdup((host + ":" + std::to_string(port)).c_str());
    if (portOut)
        *portOut = port;
    return fd;
}
