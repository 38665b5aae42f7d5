// Connecting to an agent from a host spec (host, colon, port): through its
// Unix-domain socket on this machine, else by TCP. Both connectors give a
// starting agent a few seconds to begin listening. When the socket directory
// cannot be trusted, an agent on this machine is reached by TCP instead, and
// only when its end of the connection belongs to this user or root.
#include <arpa/inet.h>
#include <fcntl.h>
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

// The directory holding agents' sockets is trusted only when nobody but its
// owner (this user or root) can put a socket there. 0 trusted, ENOENT when
// it does not exist yet, -1 refused (with a message).
int checkSocketDirectory()
{
    struct stat st;
    if (lstat(socketDirectory.c_str(), &st) < 0)
        return errno == ENOENT ? ENOENT : -1;
    const char *why = nullptr;
    if (!S_ISDIR(st.st_mode))
        why = "is not a directory";
    else if (st.st_uid != geteuid() && st.st_uid != 0)
        why = "belongs to another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        why = "can be written by other users";
    if (!why)
        return 0;
    std::string message =
        "DPS NX: not connecting through " + socketDirectory + ": it " + why + ".";
    DPSWarnProc(nullptr, message.c_str());
    return -1;
}

// The directory of agents' sockets is not to be trusted.
const int untrustedDirectory = -2;

int connectUnix(int port)
{
    std::string path = socketDirectory + "/AGENT_" + std::to_string(port);
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    for (int attempt = 0; attempt < connectAttempts; attempt++) {
        if (attempt > 0)
            pauseOneSecond();
        int checked = checkSocketDirectory();
        if (checked == ENOENT)
            continue;
        if (checked < 0)
            return untrustedDirectory;
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        setSendBuffer(fd);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), length) == 0)
            return fd;
        int err = errno;
        close(fd);
        if (err != ENOENT)
            return -1;
    }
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

int connectTcp(std::string host, int port)
{
    if (host.empty()) {
        char name[256];
        N_XGetHostname(name, sizeof name);
        host = name;
    }
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (!resolve(host, &addr.sin_addr))
        return -1;
    for (int attempt = 0; attempt < connectAttempts; attempt++) {
        if (attempt > 0)
            pauseOneSecond();
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setSendBuffer(fd);
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return fd;
        int err = errno;
        close(fd);
        if (err != ECONNREFUSED)
            return -1;
    }
    return -1;
}

// The agent at the other end of a TCP connection on this machine runs as
// this user or as root, as the socket directory would have vouched for.
bool trustedLocalPeer(int fd, int port)
{
    sockaddr_in peer, ours;
    socklen_t peerSize = sizeof peer, oursSize = sizeof ours;
    uid_t owner = 0;
    bool trusted = getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0 &&
                   getsockname(fd, reinterpret_cast<sockaddr *>(&ours), &oursSize) == 0 &&
                   peer.sin_family == AF_INET && DPSCAPTcpPeerOwner(&peer, &ours, &owner) == 0 &&
                   (owner == geteuid() || owner == 0);
    if (!trusted) {
        std::string message = "DPS NX: not connecting to the agent on TCP port " +
                              std::to_string(port) + ": it does not run as this user.";
        DPSWarnProc(nullptr, message.c_str());
    }
    return trusted;
}

// This machine's agent on port, by TCP when its socket cannot be used.
int connectLocalTcp(int port)
{
    int fd = connectTcp("", port);
    if (fd >= 0 && !trustedLocalPeer(fd, port)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void DPSCAPSetSocketDirectory(const char *dir)
{
    socketDirectory = dir ? dir : DPSCAP_SOCKET_DIR;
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
    int fd = unixSocket ? connectUnix(port) : connectTcp(host, port);
    if (fd == untrustedDirectory)
        fd = connectLocalTcp(port);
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
