#ifndef DPSAGENT_LISTENER_H
#define DPSAGENT_LISTENER_H

// The sockets clients connect to: a TCP port (on the loopback interface
// unless told otherwise), and the Unix-domain socket
// /tmp/.DPSNX-unix/AGENT_<port>. Only processes of the agent's own user (or
// root) on this machine may use the agent: it draws into and reads from
// displays with its user's rights. The socket directory is shared by every
// user's agents, as the X server's is by its displays: sticky and open to
// all, used only when it belongs to this user or root.

#include <memory>
#include <string>

namespace dpsagent {

class Listener {
  public:
    static std::unique_ptr<Listener> tcp(int port, const std::string& address, std::string* problem);
    static std::unique_ptr<Listener> unixDomain(int port, const std::string& directory,
                                                std::string* problem);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return _fd; }
    const std::string& description() const { return _description; }
    const std::string& path() const { return _path; }  // the socket file, if any

    // Accepts a waiting connection (non-blocking, close-on-exec), or -1.
    // *refusal is set when the peer may not use the agent; the connection is
    // still returned, so that the refusal can be said in the set-up reply.
    int accept(std::string* refusal);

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
