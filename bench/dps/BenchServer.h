// What both Display PostScript benchmarks stand on: a private Xvfb, an agent
// of their own listening on a free port, and programs run to their end.
#ifndef BENCH_DPS_BENCHSERVER_H
#define BENCH_DPS_BENCHSERVER_H

#include "BenchDisplay.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class Server {
  public:
    Server();  // Xvfb, then the agent; started() tells whether both run
    ~Server();
    bool started() const { return !_display.empty() && _agent > 0; }
    const std::string &display() const { return _display; }
    // DPSNXHOST for a client of this agent.
    std::string agentSpec() const;

  private:
    PrivateDisplay _xserver;
    pid_t _agent = -1;
    int _port = 0;
    std::string _display;
};

// Runs a program to its end, output discarded; false unless it exits 0.
bool runQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});

} // namespace bench

#endif
