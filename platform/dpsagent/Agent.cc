#include "Agent.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dpsagent {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    char c = 's';
    ssize_t n = write(signalPipe[1], &c, 1);
    (void)n;
}

long long now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The socket files to remove when a display connection breaks and Xlib
// ends the process.
std::vector<std::string>& socketFiles()
{
    static std::vector<std::string> files;
    return files;
}

int onIOError(Display*)
{
    for (const std::string& file : socketFiles())
        unlink(file.c_str());
    _exit(1);
}

}  // namespace

Agent::Agent(AgentOptions options) : _options(std::move(options)) {}

Agent::~Agent()
{
    // Contexts first, then the clients, then the displays they drew on.
    _requests.reset();
    _connections.clear();
    _links.clear();
    _listeners.clear();
}

bool Agent::startListening()
{
    for (const auto& [transport, port] : _options.transports) {
        std::string problem;
        if (transport == "tcp") {
            std::unique_ptr<Listener> tcp = Listener::tcp(port, &problem);
            if (!tcp) {
                std::fprintf(stderr, "dpsnx.agent: %s\n", problem.c_str());
                return false;
            }
            _listeners.push_back(std::move(tcp));
        }
        // The Unix-domain socket of the same port serves clients on this machine.
        std::unique_ptr<Listener> local = Listener::unixDomain(port, &problem);
        if (local) {
            socketFiles().push_back(std::string(Listener::kUnixDirectory) + "/AGENT_" +
                                    std::to_string(port));
            _listeners.push_back(std::move(local));
        } else if (transport == "unix") {
            std::fprintf(stderr, "dpsnx.agent: %s\n", problem.c_str());
            return false;
        } else {
            _log.line("no Unix-domain socket: %s", problem.c_str());
        }
    }
    for (const auto& listener : _listeners)
        _log.line("listening %s", listener->description().c_str());
    return !_listeners.empty();
}

DisplayLink* Agent::link(const std::string& name, std::string* problem)
{
    auto it = _links.find(name);
    if (it != _links.end())
        return it->second.get();
    std::unique_ptr<DisplayLink> opened = DisplayLink::open(name, problem);
    if (!opened)
        return nullptr;
    opened->onError([this](uint64_t owner, const XErrorRecord& error) {
        if (_requests)
            _requests->xError(owner, error);
    });
    DisplayLink* result = opened.get();
    _links[name] = std::move(opened);
    return result;
}

int Agent::run()
{
    if (!_options.logPath.empty() && !_log.open(_options.logPath))
        std::fprintf(stderr, "dpsnx.agent: cannot open the log %s: %s\n", _options.logPath.c_str(),
                     std::strerror(errno));
    XSetErrorHandler(DisplayLink::handleError);
    XSetIOErrorHandler(onIOError);
    if (!startListening())
        return 1;
    _requests = std::make_unique<Requests>(_log);

    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!_options.billboardDisplay.empty()) {
        std::string problem;
        if (DisplayLink* own = link(_options.billboardDisplay, &problem)) {
            const auto& [transport, port] = _options.transports.front();
            own->advertise(transport == "tcp" ? 1 : 0, port, _options.willingness);
            _log.line("advertised on %s window=0x%lx willingness=%d", own->name().c_str(),
                      own->window(), _options.willingness);
        } else {
            _log.line("not advertised: %s", problem.c_str());
        }
    }
    _log.line("started pid=%d", int(getpid()));

    _quietSince = now();
    for (;;) {
        for (auto& [name, display] : _links)
            XFlush(display->display());
        std::vector<pollfd> fds;
        fds.push_back({signalPipe[0], POLLIN, 0});
        for (auto& listener : _listeners)
            fds.push_back({listener->fd(), POLLIN, 0});
        for (auto& [name, display] : _links)
            fds.push_back({display->fd(), POLLIN, 0});
        std::vector<int> ids;
        for (auto& [id, connection] : _connections) {
            short events = POLLIN;
            if (connection->wantsWrite())
                events |= POLLOUT;
            fds.push_back({connection->fd(), events, 0});
            ids.push_back(id);
        }
        int timeout = pollTimeout();
        if (timeout == 0)
            break;
        int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            _log.line("stopping on a signal");
            break;
        }
        size_t at = 1;
        for (auto& listener : _listeners)
            if (fds[at++].revents & POLLIN)
                accept(*listener);
        at += _links.size();
        drainDisplays();
        for (int id : ids) {
            short revents = fds[at++].revents;
            auto it = _connections.find(id);
            if (it == _connections.end())
                continue;
            Connection& connection = *it->second;
            bool alive = true;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                alive = connection.receive();
            if (alive)
                serve(connection);
            // Replies go at once; what does not fit waits for POLLOUT.
            if (alive && (connection.wantsWrite() || (revents & POLLOUT)))
                alive = connection.transmit();
            if (!alive || (connection.state == Connection::State::Closing && connection.drained()))
                closeConnection(id);
        }
        // A RESUME may have freed input that waited.
        drainDisplays();
    }
    _log.line("ending");
    return 0;
}

int Agent::pollTimeout() const
{
    if (!_connections.empty())
        return -1;
    long long limit;
    if (!_hadClient)
        limit = _options.firstClientSeconds < 0 ? -1 : _options.firstClientSeconds * 1000LL;
    else
        limit = _options.idleSeconds < 0 ? -1 : _options.idleSeconds * 1000LL;
    if (limit < 0)
        return -1;
    long long left = _quietSince + limit - now();
    return left <= 0 ? 0 : int(std::min(left, 60000LL));
}

void Agent::drainDisplays()
{
    bool resumed = false;
    for (auto& [name, display] : _links) {
        DisplayLink* current = display.get();
        current->drain([&](uint32_t cxid, uint32_t number) {
            _requests->resumed(*current, cxid, number);
            resumed = true;
        });
    }
    if (!resumed)
        return;
    for (auto& [id, connection] : _connections)
        if (connection->stalled && !_requests->process(*connection))
            connection->state = Connection::State::Closing;
    for (auto& [id, connection] : _connections)
        connection->transmit();
}

void Agent::accept(Listener& listener)
{
    for (;;) {
        std::string refusal;
        int fd = listener.accept(&refusal);
        if (fd < 0)
            return;
        int id = _nextConnection++;
        _connections[id] = std::make_unique<Connection>(id, fd, refusal);
        _log.line("connection conn=%d on %s%s%s", id, listener.description().c_str(),
                  refusal.empty() ? "" : ": ", refusal.c_str());
    }
}

void Agent::serve(Connection& connection)
{
    if (connection.state == Connection::State::AwaitingSetup)
        setUp(connection);
    if (connection.state == Connection::State::Open && !connection.stalled &&
        !_requests->process(connection))
        connection.state = Connection::State::Closing;
}

void Agent::setUp(Connection& connection)
{
    SetupRequest setup;
    size_t used = 0;
    std::string problem;
    std::string& input = connection.input();
    switch (parseSetup(reinterpret_cast<const uint8_t*>(input.data()), input.size(), &setup, &used,
                       &problem)) {
    case SetupParse::NeedMore:
        return;
    case SetupParse::Malformed:
        _log.line("setup conn=%d malformed: %s", connection.id(), problem.c_str());
        connection.state = Connection::State::Closing;
        input.clear();
        return;
    case SetupParse::Done:
        break;
    }
    input.erase(0, used);
    connection.order = setup.order;
    connection.clientWindow = setup.clientWindow;
    connection.sequence = 1;  // the set-up message counts as the first request
    std::string refusal = connection.refusal;
    if (refusal.empty() && setup.agentVersion < 3)
        refusal = "agent protocol version " + std::to_string(setup.agentVersion) +
                  " is older than 3\n";
    if (refusal.empty() && setup.displayName.empty())
        refusal = "no display named\n";
    DisplayLink* display = nullptr;
    if (refusal.empty()) {
        display = link(setup.displayName, &problem);
        if (!display)
            refusal = problem + "\n";
    }
    if (!refusal.empty()) {
        if (refusal.back() != '\n')
            refusal += '\n';
        _log.line("setup refused conn=%d display=%s order=%c reason=%.*s", connection.id(),
                  setup.displayName.c_str(), setup.order.bigEndian ? 'B' : 'l',
                  int(refusal.size() - 1), refusal.c_str());
        connection.queue(setupRefused(setup.order, refusal));
        connection.state = Connection::State::Closing;
        input.clear();
        return;
    }
    connection.link = display;
    connection.state = Connection::State::Open;
    // From now on the agent ends when its clients have gone.
    _hadClient = true;
    connection.queue(setupAccepted(setup.order, Requests::kDpsVersion, Requests::kAgentVersion,
                                   Requests::kNumberFormat, Requests::kFloatFormat,
                                   uint32_t(display->window())));
    _log.line("setup accepted conn=%d display=%s order=%c version=%d/%u window=0x%x agent=0x%lx",
              connection.id(), setup.displayName.c_str(), setup.order.bigEndian ? 'B' : 'l',
              setup.agentVersion, setup.dpsVersion, setup.clientWindow, display->window());
}

void Agent::closeConnection(int id)
{
    auto it = _connections.find(id);
    if (it == _connections.end())
        return;
    _log.line("closed conn=%d", id);
    _requests->closed(*it->second);
    _connections.erase(it);
    if (_connections.empty())
        _quietSince = now();
}

}  // namespace dpsagent
