#ifndef DPSAGENT_FONTCENSUS_H
#define DPSAGENT_FONTCENSUS_H

// The font census: the names of the fonts Ghostscript draws as themselves,
// which the %font% device lists (with the fonts shared by contexts). It is
// taken once, by a process the zygote forks with a copy of its interpreter,
// which runs census.ps and sends the names back before it ends. That process
// runs at the lowest priority, on what the contexts leave of the machine;
// when a question for the list comes before it has ended, a second one is
// asked for at the usual priority (a busy machine would leave the first
// nothing), and whichever ends first takes the census. Questions wait for it.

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
    // The processes that may take it, each under a token of its own.
    enum Taker { kInBackground, kAtOnce, kTakers };

    // Asks the zygote for the background process (under tokens[kInBackground])
    // once, or, when the zygote has failed, takes an empty census at once.
    // A question that must wait has tokens[kAtOnce]'s process asked for.
    void start(Incubator& incubator, const uint32_t (&tokens)[kTakers]);
    // The process the zygote forked for a taker (fd -1: none).
    void spawned(Taker taker, pid_t pid, int fd);
    // A taker's channel to watch while the census is being taken, or -1.
    int fd(Taker taker) const { return _channel[taker] ? _channel[taker]->fd() : -1; }
    // Reads what a taker's process sent; takes the census when its names
    // came or every process asked for has gone without them.
    void service(Taker taker);

    bool taken() const { return _taken; }
    // Runs `then` once the census is taken (at once when it is).
    void whenTaken(std::function<void()> then);
    // The census's names (none until it is taken).
    const std::vector<std::string>& names() const { return _names; }

    // ---- In the census's process, forked from the zygote ----
    // lowPriority: in the background.
    [[noreturn]] static void run(int channelFd, Interpreter& interpreter, RequestLog& log, bool lowPriority);

  private:
    void ask(Taker taker);
    void take(const std::string& names);
    // Ends a taker's process and forgets its channel.
    void drop(Taker taker);

    RequestLog& _log;
    Incubator* _incubator = nullptr;
    uint32_t _tokens[kTakers] = {};
    std::unique_ptr<Channel> _channel[kTakers];
    pid_t _pid[kTakers] = {};
    bool _asked[kTakers] = {};  // for its process
    int _pending = 0;           // takers asked for that have not answered or gone
    bool _taken = false;
    std::vector<std::string> _names;
    std::vector<std::function<void()>> _waiting;
};

}  // namespace dpsagent

#endif
