#ifndef DPSAGENT_LISTENER_H
#define DPSAGENT_LISTENER_H

// The sockets clients connect to: a TCP port (on the loopback interface
// unless told otherwise), and the Unix-domain socket
// /tmp/.DPSNX-unix/AGENT_<port>. Only processes of the agent's own user on
// this machine may use the agent (root is no exception): it draws into and
// reads from displays with its user's rights. A socket's peer is known by
// its credentials; a TCP peer must show in the kernel's socket table as the
// user's and prove it in its set-up with the user's authority. The socket
// directory is shared by every user's agents, as the X server's is by its
// displays: sticky and open to all, used only when it belongs to this user
// or root.

#include <sys/types.h>

#include <memory>
#include <string>

namespace dpsagent {

class Listener {
  public:
    // Null with the problem when the listener cannot be made; *inUse tells
    // whether because another socket has the port (or the socket file).
    static std::unique_ptr<Listener> tcp(int port, const std::string& address, std::string* problem,
                                         bool* inUse);
    static std::unique_ptr<Listener> unixDomain(int port, const std::string& directory,
                                                std::string* problem, bool* inUse);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return _fd; }
    const std::string& description() const { return _description; }
    const std::string& path() const { return _path; }  // the socket file, if any

    // What is known of the peer of an accepted connection.
    struct Peer {
        std::string refusal;     // set: it may not use the agent, for this reason
        bool mustProve = false;  // its set-up must carry the user's authority
        uid_t user = uid_t(-1);  // as its credentials or the kernel's table say
        pid_t program = 0;       // the process at the other end, when known
    };
    // Accepts a waiting connection (non-blocking, close-on-exec), or -1. A
    // peer that may not use the agent is still returned, so that the
    // refusal can be said in the set-up reply.
    int accept(Peer* peer);

    static const char* const kUnixDirectory;

  private:
    Listener() = default;

    int _fd = -1;
    bool _unix = false;
    std::string _path;  // the socket file, removed at the end
    std::string _description;
};

}  // namespace dpsagent

#endif
