#ifndef DPSAGENT_FONTCENSUS_H
#define DPSAGENT_FONTCENSUS_H

// The font census: the names of the fonts Ghostscript draws as themselves,
// which the %font% device lists (with the fonts shared by contexts). It is
// taken once, by a process the zygote forks with a copy of its interpreter,
// which runs census.ps and sends the names back before it ends. Questions
// for the list that come before it is taken wait for it.

#include "Channel.h"
#include "Incubator.h"
#include "Interpreter.h"
#include "RequestLog.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dpsagent {

class FontCensus {
  public:
    explicit FontCensus(RequestLog& log) : _log(log) {}

    // ---- In the agent ----
    // Asks the zygote for the census's process (under `token`) once, or,
    // when the zygote has failed, takes an empty census at once.
    void start(Incubator& incubator, uint32_t token);
    // The process the zygote forked (fd -1: none).
    void spawned(int fd);
    // The channel to watch while the census is being taken, or -1.
    int fd() const { return _channel ? _channel->fd() : -1; }
    // Reads what the process sent; takes the census when its names came or
    // the process has gone without them.
    void service();

    bool taken() const { return _taken; }
    // Runs `then` once the census is taken (at once when it is).
    void whenTaken(std::function<void()> then);
    // The census's names (none until it is taken).
    const std::vector<std::string>& names() const { return _names; }

    // ---- In the census's process, forked from the zygote ----
    [[noreturn]] static void run(int channelFd, Interpreter& interpreter, RequestLog& log);

  private:
    void take(const std::string& names);

    RequestLog& _log;
    std::unique_ptr<Channel> _channel;
    bool _asked = false;  // for its process
    bool _taken = false;
    std::vector<std::string> _names;
    std::vector<std::function<void()>> _waiting;
};

}  // namespace dpsagent

#endif
