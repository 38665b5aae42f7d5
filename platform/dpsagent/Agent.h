#ifndef DPSAGENT_AGENT_H
#define DPSAGENT_AGENT_H

// The agent process: listens for clients, sets their connections up, opens
// the displays they name, serves their requests, advertises itself on the
// billboard of its own display, and ends when its clients have gone.

#include "Connection.h"
#include "DisplayLink.h"
#include "Listener.h"
#include "RequestLog.h"
#include "Requests.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dpsagent {

struct AgentOptions {
    std::vector<std::pair<std::string, int>> transports;  // ("tcp" or "unix", port)
    std::string logPath;
    std::string billboardDisplay;  // where to advertise; empty: nowhere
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
    // Returns the process's exit status.
    int run();

  private:
    bool startListening();
    void accept(Listener& listener);
    void setUp(Connection& connection);
    void serve(Connection& connection);
    void closeConnection(int id);
    DisplayLink* link(const std::string& name, std::string* problem);
    void drainDisplays();
    int pollTimeout() const;

    AgentOptions _options;
    RequestLog _log;
    std::vector<std::unique_ptr<Listener>> _listeners;
    std::map<std::string, std::unique_ptr<DisplayLink>> _links;
    std::unique_ptr<Requests> _requests;
    std::map<int, std::unique_ptr<Connection>> _connections;
    int _nextConnection = 1;
    bool _hadClient = false;
    long long _quietSince = 0;  // milliseconds: when the agent last had no client
};

}  // namespace dpsagent

#endif
