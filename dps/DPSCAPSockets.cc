// What the kernel's socket tables say about this machine's TCP sockets: who
// owns the far end of a connection to an agent on this machine, who listens
// on an agent's port, and whether a launched agent has begun to listen on
// its port.
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DPSCAP.h"

namespace {

// One line of /proc/net/tcp or /proc/net/tcp6: addresses as the kernel
// prints them (hex digits of the address as it lies in memory, then the port).
struct SocketEntry {
    std::string localAddress, remoteAddress;
    unsigned localPort = 0, remotePort = 0;
    unsigned state = 0;
    unsigned long uid = 0;
    unsigned long inode = 0;
};

const unsigned listenState = 0x0A;

bool splitEndpoint(const char *text, std::string *address, unsigned *port)
{
    const char *colon = strchr(text, ':');
    if (!colon)
        return false;
    address->assign(text, size_t(colon - text));
    char *end = nullptr;
    unsigned long value = strtoul(colon + 1, &end, 16);
    if (end == colon + 1 || value > 0xFFFF)
        return false;
    *port = unsigned(value);
    return true;
}

// Every entry of one table; none when it cannot be read.
std::vector<SocketEntry> readTable(const char *path)
{
    std::vector<SocketEntry> entries;
    FILE *table = fopen(path, "re");
    if (!table)
        return entries;
    char line[512];
    bool heading = true;
    while (fgets(line, sizeof line, table)) {
        if (heading) {
            heading = false;
            continue;
        }
        char local[64], remote[64];
        unsigned state = 0;
        unsigned long uid = 0, inode = 0;
        // slot: local remote state tx:rx timer:when retransmits uid timeout inode
        if (sscanf(line, " %*s %63s %63s %x %*s %*s %*s %lu %*s %lu", local, remote, &state, &uid,
                   &inode) != 5)
            continue;
        SocketEntry e;
        if (!splitEndpoint(local, &e.localAddress, &e.localPort) ||
            !splitEndpoint(remote, &e.remoteAddress, &e.remotePort))
            continue;
        e.state = state;
        e.uid = uid;
        e.inode = inode;
        entries.push_back(e);
    }
    fclose(table);
    return entries;
}

std::string addressText(const in_addr &address)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", unsigned(address.s_addr));
    return text;
}

// Whether the process holds the socket of one of the inodes.
bool holdsSocket(pid_t pid, const std::vector<unsigned long> &inodes)
{
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *fds = opendir(dir.c_str());
    if (!fds)
        return false;
    bool found = false;
    while (dirent *e = readdir(fds)) {
        if (e->d_name[0] == '.')
            continue;
        char target[64];
        ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (sscanf(target, "socket:[%lu]", &inode) != 1)
            continue;
        for (unsigned long wanted : inodes)
            found = found || inode == wanted;
        if (found)
            break;
    }
    closedir(fds);
    return found;
}

} // namespace

int DPSCAPTcpPeerOwner(const struct sockaddr_in *peer, const struct sockaddr_in *ours, uid_t *uid)
{
    std::string peerAddress = addressText(peer->sin_addr), ourAddress = addressText(ours->sin_addr);
    unsigned peerPort = ntohs(peer->sin_port), ourPort = ntohs(ours->sin_port);
    for (const SocketEntry &e : readTable("/proc/net/tcp")) {
        if (e.localAddress == peerAddress && e.localPort == peerPort &&
            e.remoteAddress == ourAddress && e.remotePort == ourPort) {
            *uid = uid_t(e.uid);
            return 0;
        }
    }
    return -1;
}

int DPSCAPListenerOwner(int port, uid_t *uid)
{
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"})
        for (const SocketEntry &e : readTable(path))
            if (e.state == listenState && e.localPort == unsigned(port)) {
                *uid = uid_t(e.uid);
                return 0;
            }
    return -1;
}

int DPSCAPPortListener(int port, pid_t pid)
{
    std::vector<unsigned long> inodes;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"})
        for (const SocketEntry &e : readTable(path))
            if (e.state == listenState && e.localPort == unsigned(port))
                inodes.push_back(e.inode);
    if (inodes.empty())
        return DPSCAP_PORT_FREE;
    return pid > 0 && holdsSocket(pid, inodes) ? DPSCAP_PORT_OURS : DPSCAP_PORT_TAKEN;
}
