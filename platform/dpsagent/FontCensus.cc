#include "FontCensus.h"

#include "Messages.h"

#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

extern const char dpsAgentCensus[];

namespace dpsagent {

namespace {

// The census answers its own prologue: it has no agent to ask, no shared
// font to look up and nothing to list.
class CensusHost : public Interpreter::Host {
  public:
    explicit CensusHost(RequestLog& log) : _log(log) {}
    void output(const char* bytes, size_t size) override { names.append(bytes, size); }
    void message(const std::string& text) override { _log.line("font census: %s", text.c_str()); }
    void request(const std::string& line, std::string* answer) override
    {
        *answer = line.compare(0, 6, "lookup") == 0 || line.compare(0, 5, "fonts") == 0 ? "0" : "ok";
    }
    void painted(int, int, int, int) override {}
    void rasterChanging() override {}
    void rasterChanged() override {}

    std::string names;

  private:
    RequestLog& _log;
};

}  // namespace

void FontCensus::start(Incubator& incubator, const uint32_t (&tokens)[kTakers])
{
    _incubator = &incubator;
    for (int t = 0; t < kTakers; ++t)
        _tokens[t] = tokens[t];
    if (_taken)
        return;
    if (incubator.failed())
        take(std::string());
    else
        ask(kInBackground);
}

void FontCensus::ask(Taker taker)
{
    if (_taken || _asked[taker] || !_incubator || _incubator->failed())
        return;
    _asked[taker] = true;
    ++_pending;
    _incubator->spawnCensus(_tokens[taker], taker == kInBackground);
    if (taker == kAtOnce)
        _log.line("font census: a question waits for it, asked for at once too");
}

void FontCensus::spawned(Taker taker, pid_t pid, int fd)
{
    if (_taken) {
        // Too late: the other process took it. This one has run nothing.
        if (pid > 0)
            ::kill(pid, SIGKILL);
        if (fd >= 0)
            close(fd);
        return;
    }
    if (fd >= 0) {
        _channel[taker] = std::make_unique<Channel>(fd);
        _pid[taker] = pid;
        _log.line("font census pid=%d%s", int(pid), taker == kInBackground ? " in the background" : "");
    } else if (--_pending == 0) {
        take(std::string());
    }
}

void FontCensus::service(Taker taker)
{
    if (!_channel[taker])
        return;
    bool alive = _channel[taker]->receive();
    Frame frame;
    while (_channel[taker] && _channel[taker]->next(&frame)) {
        if (frame.type != kCensus)
            continue;
        Reader in(frame.payload);
        std::string names = in.str();
        if (in.ok() && !_taken)
            take(names);
    }
    if (!alive && _channel[taker]) {
        _channel[taker].reset();
        _pid[taker] = 0;
        if (!_taken && --_pending == 0)
            take(std::string());
    }
}

void FontCensus::drop(Taker taker)
{
    if (!_channel[taker])
        return;
    // Ended by its pid only while its end has not been seen: a process that
    // has gone may have been reaped, and its pid given to another.
    if (_channel[taker]->receive() && _pid[taker] > 0)
        ::kill(_pid[taker], SIGKILL);
    _channel[taker].reset();
    _pid[taker] = 0;
}

void FontCensus::take(const std::string& names)
{
    _names.clear();
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            _names.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    _taken = true;
    _log.line("font census taken");
    // The other process, if any, has nothing left to do.
    for (int t = 0; t < kTakers; ++t)
        drop(Taker(t));
    std::vector<std::function<void()>> waiting;
    waiting.swap(_waiting);
    for (const auto& then : waiting)
        then();
}

void FontCensus::whenTaken(std::function<void()> then)
{
    if (_taken) {
        then();
        return;
    }
    _waiting.push_back(std::move(then));
    ask(kAtOnce);
}

void FontCensus::run(int channelFd, Interpreter& interpreter, RequestLog& log, bool lowPriority)
{
    // Loading every font takes seconds: in the background, only what the
    // contexts leave of the machine.
    if (lowPriority)
        setpriority(PRIO_PROCESS, 0, 19);
    Channel channel(channelFd);
    CensusHost host(log);
    if (!interpreter.adopt(host))
        _exit(1);
    static const char setup[] = "0 0 0 0 0 { 0 0 0 0 0 0 0 0 0 0 0 0 } 16 16\n";
    interpreter.feed(setup, sizeof setup - 1);
    host.names.clear();
    interpreter.give(dpsAgentCensus, strlen(dpsAgentCensus));
    log.line("font census: %zu bytes of names: %.200s", host.names.size(), host.names.c_str());
    channel.send(kCensus, Writer().str(host.names).bytes());
    _exit(0);
}

}  // namespace dpsagent
