#include "Listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dpsagent {

const char* const Listener::kUnixDirectory = "/tmp/.DPSNX-unix";

namespace {

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Only the agent's own user: a root peer is no more trusted than another,
// and the table gives a connection closed by its owner to root.
bool allowedUser(uid_t uid)
{
    return uid == geteuid();
}

// Whether an IPv4 address is one of this machine's.
bool localAddress(in_addr address)
{
    if ((ntohl(address.s_addr) >> 24) == 127)
        return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == address.s_addr)
            found = true;
    freeifaddrs(list);
    return found;
}

// The owner and inode of the local TCP socket at `peer` that is connected
// to `ours`, from the kernel's socket table; false when it is not found.
bool tcpOwner(const sockaddr_in& peer, const sockaddr_in& ours, uid_t* uid, unsigned long* inode)
{
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "%08X:%04X", unsigned(peer.sin_addr.s_addr),
                  unsigned(ntohs(peer.sin_port)));
    std::snprintf(remote, sizeof remote, "%08X:%04X", unsigned(ours.sin_addr.s_addr),
                  unsigned(ntohs(ours.sin_port)));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits;
        long owner = -1, timeout = 0;
        unsigned long node = 0;
        if (!(fields >> slot >> localField >> remoteField >> state >> queues >> timer >>
              retransmits >> owner >> timeout >> node))
            continue;
        if (localField == local && remoteField == remote) {
            *uid = uid_t(owner);
            *inode = node;
            return true;
        }
    }
    return false;
}

// The process that holds the socket of an inode: one of this user's, whose
// descriptors the agent may see. 0 when none is found.
pid_t holderOf(unsigned long inode)
{
    if (inode == 0)
        return 0;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* processes = opendir("/proc");
    if (!processes)
        return 0;
    pid_t found = 0;
    while (dirent* p = readdir(processes)) {
        if (p->d_name[0] < '1' || p->d_name[0] > '9')
            continue;
        std::string fds = std::string("/proc/") + p->d_name + "/fd";
        struct stat info;
        if (stat(fds.c_str(), &info) != 0 || info.st_uid != geteuid())
            continue;
        DIR* d = opendir(fds.c_str());
        if (!d)
            continue;
        while (dirent* e = readdir(d)) {
            char target[64];
            ssize_t n = readlinkat(dirfd(d), e->d_name, target, sizeof target - 1);
            if (n > 0 && size_t(n) == wanted.size() &&
                wanted.compare(0, wanted.size(), target, size_t(n)) == 0) {
                found = pid_t(std::atoi(p->d_name));
                break;
            }
        }
        closedir(d);
        if (found)
            break;
    }
    closedir(processes);
    return found;
}

// Whether nobody listens on a socket file.
bool stale(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    bool refused = connect(probe, reinterpret_cast<sockaddr*>(&address),
                           socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1)) != 0 &&
                   errno == ECONNREFUSED;
    close(probe);
    return refused;
}

// Sockets this user's agents left when they could not take them away (they
// were killed): those nobody has listened on for a while go.
void removeStaleSockets(const std::string& directory)
{
    const time_t kLeftFor = 600;  // longer than any agent takes from bind to listen
    DIR* d = opendir(directory.c_str());
    if (!d)
        return;
    time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, "AGENT_", 6) != 0)
            continue;
        std::string path = directory + "/" + e->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime > kLeftFor && stale(path))
            unlink(path.c_str());
    }
    closedir(d);
}

}  // namespace

std::unique_ptr<Listener> Listener::tcp(int port, const std::string& interface,
                                        std::string* problem, bool* inUse)
{
    *inUse = false;
    std::unique_ptr<Listener> listener(new Listener);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *problem = errnoText("TCP socket");
        return nullptr;
    }
    listener->_fd = fd;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, interface.c_str(), &address.sin_addr) != 1) {
        *problem = "no IPv4 address " + interface;
        return nullptr;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        *inUse = errno == EADDRINUSE;
        *problem = errnoText("TCP port " + std::to_string(port));
        return nullptr;
    }
    listener->_description = "tcp/" + std::to_string(port);
    return listener;
}

std::unique_ptr<Listener> Listener::unixDomain(int port, const std::string& directory,
                                               std::string* problem, bool* inUse)
{
    *inUse = false;
    // Made as the X server makes its socket directory: sticky and open to
    // every user, so that each user's agent can put its socket there and
    // none can take another's away.
    if (mkdir(directory.c_str(), 01777) == 0)
        chmod(directory.c_str(), 01777);
    else if (errno != EEXIST) {
        *problem = errnoText(directory);
        return nullptr;
    }
    // Used only as clients trust it: this user's or root's, and sticky when
    // others may write in it.
    struct stat info;
    if (lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_uid != geteuid() && info.st_uid != 0) ||
        ((info.st_mode & 022) && !(info.st_mode & S_ISVTX))) {
        *problem = directory + " is not a directory of this user or root that others cannot "
                               "take sockets from";
        return nullptr;
    }
    removeStaleSockets(directory);
    std::string path = directory + "/AGENT_" + std::to_string(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        *problem = path + ": name too long";
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);

    // Whatever another user put in its place (a link to another socket,
    // say) is left alone: the agent listens on TCP only then.
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0 &&
        (!S_ISSOCK(existing.st_mode) || existing.st_uid != geteuid())) {
        *problem = path + " is not a socket of this user's";
        return nullptr;
    }
    // A socket file nobody listens on is left over from an agent that died.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        if (connect(probe, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            close(probe);
            *inUse = true;
            *problem = path + " is in use by another agent";
            return nullptr;
        }
        int why = errno;
        close(probe);
        if (why == ECONNREFUSED && lstat(path.c_str(), &existing) == 0 &&
            S_ISSOCK(existing.st_mode) && existing.st_uid == geteuid())
            unlink(path.c_str());
    }

    std::unique_ptr<Listener> listener(new Listener);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *problem = errnoText("Unix-domain socket");
        return nullptr;
    }
    listener->_fd = fd;
    listener->_unix = true;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        *problem = errnoText(path);
        return nullptr;
    }
    listener->_path = path;
    if (listen(fd, 16) != 0) {
        *problem = errnoText(path);
        return nullptr;
    }
    listener->_description = "unix:" + path;
    return listener;
}

Listener::~Listener()
{
    if (_fd >= 0)
        close(_fd);
    if (!_path.empty())
        unlink(_path.c_str());
}

int Listener::accept(Peer* peer)
{
    int fd = accept4(_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    *peer = Peer();
    if (_unix) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            !allowedUser(credentials.uid))
            peer->refusal = "the agent serves only its own user";
        else {
            peer->user = credentials.uid;
            peer->program = credentials.pid;
        }
        return fd;
    }
    peer->mustProve = true;
    sockaddr_in remote{}, ours{};
    socklen_t remoteSize = sizeof remote, oursSize = sizeof ours;
    uid_t owner = 0;
    unsigned long inode = 0;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursSize) != 0 ||
        remote.sin_family != AF_INET || !localAddress(remote.sin_addr))
        peer->refusal = "the agent serves only clients on its own machine";
    else if (!tcpOwner(remote, ours, &owner, &inode) || !allowedUser(owner))
        peer->refusal = "the agent serves only its own user";
    else {
        peer->user = owner;
        peer->program = holderOf(inode);
    }
    return fd;
}

}  // namespace dpsagent
