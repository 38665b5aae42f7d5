#ifndef DPSAGENT_INCUBATOR_H
#define DPSAGENT_INCUBATOR_H

// The agent's side of its zygote: forks it at start-up, asks it for a
// process for each context (and for the font census), and hands on each new
// process's pid and channel. Asks made before the zygote is ready wait.

#include "Channel.h"
#include "Messages.h"
#include "RequestLog.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dpsagent {

class Incubator {
  public:
    explicit Incubator(RequestLog& log) : _log(log) {}
    ~Incubator();
    Incubator(const Incubator&) = delete;
    Incubator& operator=(const Incubator&) = delete;

    // Forks the zygote, whose interpreter keeps its temporary files (if it
    // ever made any) in `scratchDirectory`.
    bool start(const std::string& scratchDirectory, std::string* problem);

    int fd() const { return _channel ? _channel->fd() : -1; }
    bool wantsWrite() const { return _channel && _channel->wantsWrite(); }
    bool ready() const { return _ready; }
    bool failed() const { return _failed; }
    const std::string& problem() const { return _problem; }

    void spawnContext(uint32_t token) { ask(kSpawnContext, token); }
    // The font census's process, at the lowest priority or the usual one.
    void spawnCensus(uint32_t token, bool inBackground) { ask(inBackground ? kSpawnCensus : kSpawnCensusNow, token); }

    // What came from the zygote: `spawned` gets each new process (pid 0 and
    // fd -1 when there is none); `readiness` is told when the zygote is
    // ready or has failed. False once the zygote has gone.
    using Spawned = std::function<void(uint32_t token, pid_t pid, int fd)>;
    bool receive(const Spawned& spawned, const std::function<void()>& readiness);
    bool transmit() { return _channel && _channel->transmit(); }

  private:
    void ask(uint8_t type, uint32_t token);

    RequestLog& _log;
    std::unique_ptr<Channel> _channel;
    pid_t _pid = -1;
    bool _ready = false;
    bool _failed = false;
    std::string _problem;
    std::vector<std::pair<uint8_t, uint32_t>> _waiting;
};

}  // namespace dpsagent

#endif
