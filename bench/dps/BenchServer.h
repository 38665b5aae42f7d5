// What the Display PostScript benchmarks stand on: a private Xvfb, an agent
// of their own listening on a free port (or none, for the benchmarks that
// time a program launching its own), and programs run to their end.
#ifndef BENCH_DPS_BENCHSERVER_H
#define BENCH_DPS_BENCHSERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class Server {
  public:
    // Xvfb, then the agent unless withAgent is false; started() tells
    // whether what was asked for runs.
    // `screen` is Xvfb's screen, WIDTHxHEIGHTxDEPTH.
    explicit Server(bool withAgent = true, const std::string& screen = "1024x768x24");
    ~Server();
    bool started() const { return !_display.empty() && (_agent > 0 || !_withAgent); }
    const std::string &display() const { return _display; }
    // DPSNXHOST for a client of this agent.
    std::string agentSpec() const;
    // Waits up to ms until no agent advertises itself on the display (a
    // launched one leaves once its last client has gone); false if one still does.
    bool waitUntilNoAgent(int ms) const;

  private:
    bool _withAgent;
    pid_t _xvfb = -1, _agent = -1;
    int _port = 0;
    std::string _display;
};

// Runs a program to its end, output discarded; false unless it exits 0.
bool runQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});
// Starts a program with its output discarded and the environment changed by
// env; it ends should the benchmark end first. Its pid, or -1.
pid_t spawnQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});
// A TCP port nothing uses at the moment, as the system hands one out.
int freePort();

// The client side of a benchmark, timed as a program: opens the display, maps
// a window of the size, draws the PostScript in a context whose origin is the
// window's bottom left, waits for it and ends. 0 when it drew.
int drawInNewWindow(const char *display, int width, int height, const std::string &postscript);

} // namespace bench

#endif
