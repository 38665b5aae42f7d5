// The scripted agent (fake_dpsnx_agent) as a child process of a test, with
// its request log in a temporary directory.
#ifndef TESTS_DPS_AGENTPROCESS_H
#define TESTS_DPS_AGENTPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace agenttest {

// This machine's host name, as the library takes it.
std::string hostName();
// The scripted agent's executable (from the test's environment).
std::string fakeAgentPath();

class AgentProcess {
  public:
    // Starts fake_dpsnx_agent tcp/PORT --log LOG and the extra arguments;
    // waits until it listens unless the arguments delay that.
    explicit AgentProcess(int port, const std::vector<std::string> &extra = {}, bool wait = true);
    ~AgentProcess();
    AgentProcess(const AgentProcess &) = delete;
    AgentProcess &operator=(const AgentProcess &) = delete;

    pid_t pid() const { return _pid; }
    int port() const { return _port; }
    const std::string &logPath() const { return _log; }
    std::vector<std::string> log() const;
    // Lines logged after the mark.
    void mark() { _mark = log().size(); }
    std::vector<std::string> logSinceMark() const;
    // Waits up to ms for a line that starts with prefix.
    bool waitFor(const std::string &prefix, int ms = 10000) const;
    void kill();

  private:
    pid_t _pid = -1;
    int _port;
    std::string _dir;
    std::string _log;
    size_t _mark = 0;
};

// Ends the agents that a log names ("pid=N" on their start line), which the
// library launched in sessions of their own: SIGTERM, then SIGKILL for one
// that is still there after a few seconds. Only processes whose command line
// still names an agent are signalled.
void endLoggedAgents(const std::string &logPath);

// Sockets of another user, nobody, held until the object goes: TCP ports
// (of every interface) listened on, or only bound (invisible in the
// kernel's table of listeners, as a port is while its taker starts), and a
// Unix-domain socket listened on. Only root can make them.
class NobodysSockets {
  public:
    struct Port {
        int port;
        bool listening;
    };
    explicit NobodysSockets(const std::vector<Port> &ports, const std::string &path = "");
    ~NobodysSockets();
    NobodysSockets(const NobodysSockets &) = delete;
    NobodysSockets &operator=(const NobodysSockets &) = delete;
    // Whether every one was made.
    bool ready() const { return _ready; }

  private:
    pid_t _pid = -1;
    int _hold = -1;
    bool _ready = false;
};

// The lines that start with prefix.
std::vector<std::string> linesStarting(const std::vector<std::string> &lines,
                                       const std::string &prefix);

} // namespace agenttest

#endif
