#ifndef DPSAGENT_AGENT_H
#define DPSAGENT_AGENT_H

// The agent process: listens for clients (at once, before anything slower),
// starts its zygote, sets the clients' connections up, serves their
// requests on the one display it serves (where it advertises itself on the
// billboard), and ends when its clients have gone or on a signal. It never
// runs PostScript itself, so no context can hold it up.

#include "AgentContexts.h"
#include "Authority.h"
#include "Connection.h"
#include "DisplayLink.h"
#include "FontRegistry.h"
#include "Incubator.h"
#include "Listener.h"
#include "RequestLog.h"
#include "Requests.h"

#include <poll.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dpsagent {

struct AgentOptions {
    std::vector<std::pair<std::string, int>> transports;  // ("tcp" or "unix", port)
    std::string socketDirectory = Listener::kUnixDirectory;  // of the Unix-domain sockets
    std::string interface = "127.0.0.1";  // the address the TCP port listens on
    std::string logPath;
    // The display it serves and advertises on, as the program that started
    // it names it; empty: none (every set-up is refused).
    std::string display;
    int willingness = 10;
    int firstClientSeconds = 60;   // end when no client came by then
    int idleSeconds = 0;           // end this long after the last client left; < 0: never
};

class Agent {
  public:
    explicit Agent(AgentOptions options);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Serves until the clients have gone or a signal asks it to stop.
    // Returns the process's exit status: 0, 1 when it could not start, or
    // kPortTaken when another socket had its port (or its socket file) by
    // the time it bound it, so that whoever launched it tries another.
    int run();
    static const int kPortTaken = 75;

  private:
    // A connection refused at once: its reason is written, and what the
    // peer still sends is read for a moment so that it gets the reason.
    struct Refused {
        int fd;
        long long until;
    };

    // False when it cannot listen as asked; *inUse tells whether because
    // another socket had the port.
    // The descriptors one turn of the loop waits on, and where each kind's
    // begin.
    struct Waits {
        std::vector<pollfd> fds;
        size_t listenersAt = 0, incubatorAt = 0, watchesAt = 0, displayAt = 0, connectionsAt = 0,
               refusedAt = 0;
        std::vector<AgentContexts::Watch> watches;
        std::vector<int> connections;  // their ids, in the order of their descriptors
    };

    // Everything before the loop: the log, the signals, the authority, the
    // listeners, the zygote, the display. False, with the exit status, when
    // the agent cannot start.
    bool start(int* status);
    // One turn of the loop: waits for what comes and serves it; false once
    // the agent is to end.
    bool turn();
    void gather(Waits* waits);
    // What came on a client's connection, and what goes back.
    void tend(int id, short revents);
    bool startListening(bool* inUse);
    bool makeScratchDirectory();
    void accept(Listener& listener);
    void refuse(int fd, const std::string& reason);
    void drainRefused(int fd, short revents);
    void setUp(Connection& connection);
    void serve(Connection& connection);
    void closeConnection(int id);
    // Its display, opened on first use.
    DisplayLink* link(std::string* problem);
    // Reads the X events of the displays whose connection is `readable`, and
    // those Xlib has queued meanwhile.
    void drainDisplays(const std::set<int>& readable);
    int pollTimeout() const;
    void expire();

    AgentOptions _options;
    RequestLog _log;
    Authority _authority;  // what TCP peers must prove
    std::string _scratch;  // the interpreters' private directory, removed at the end
    std::vector<std::unique_ptr<Listener>> _listeners;
    int _reserveFd = -1;   // given up for a moment when descriptors run out
    std::vector<Refused> _refused;
    std::unique_ptr<DisplayLink> _display;
    std::unique_ptr<Incubator> _incubator;
    FontRegistry _fonts;
    std::unique_ptr<AgentContexts> _contexts;
    std::unique_ptr<Requests> _requests;  // read from the connections, done by the contexts
    std::map<int, std::unique_ptr<Connection>> _connections;
    int _nextConnection = 1;
    bool _hadClient = false;
    long long _quietSince = 0;  // milliseconds: when the agent last had no client
};

}  // namespace dpsagent

#endif
