#include "FontCensus.h"

#include "Messages.h"

#include <sys/resource.h>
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

void FontCensus::start(Incubator& incubator, uint32_t token)
{
    if (_taken || _channel)
        return;
    if (incubator.failed())
        take(std::string());
    else if (!_asked)
        incubator.spawnCensus(token);
    _asked = true;
}

void FontCensus::spawned(int fd)
{
    if (fd >= 0)
        _channel = std::make_unique<Channel>(fd);
    else
        take(std::string());
}

void FontCensus::service()
{
    if (!_channel)
        return;
    bool alive = _channel->receive();
    Frame frame;
    while (_channel && _channel->next(&frame)) {
        if (frame.type != kCensus)
            continue;
        Reader in(frame.payload);
        std::string names = in.str();
        take(in.ok() ? names : std::string());
    }
    if (!alive && _channel) {
        _channel.reset();
        if (!_taken)
            take(std::string());
    }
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
    std::vector<std::function<void()>> waiting;
    waiting.swap(_waiting);
    for (const auto& then : waiting)
        then();
}

void FontCensus::whenTaken(std::function<void()> then)
{
    if (_taken)
        then();
    else
        _waiting.push_back(std::move(then));
}

void FontCensus::run(int channelFd, Interpreter& interpreter, RequestLog& log)
{
    // Loading every font takes seconds: only what the contexts leave of the machine.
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
