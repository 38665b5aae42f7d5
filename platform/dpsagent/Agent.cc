#include "Agent.h"

#include "FontWatch.h"
#include "Tally.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// The interpreters' private directory, removed there too.
std::string& privateDirectory()
{
    static std::string path;
    return path;
}

int onIOError(Display*)
{
    for (const std::string& file : socketFiles())
        unlink(file.c_str());
    std::error_code ignored;
    if (!privateDirectory().empty())
        std::filesystem::remove_all(privateDirectory(), ignored);
    _exit(1);
}

// How long a connection may take to send its set-up, and how long a refused
// one is read from so that its peer gets the reason.
const long long kSetupMs = 10000;
const long long kRefusedMs = 1000;
// Refused connections kept at once; beyond that the oldest is closed.
const size_t kRefusedAtMost = 32;

// A display name's host (the Unix-domain socket's when none or "unix") and
// display number; false when it is not host:number[.screen].
bool splitDisplay(const std::string& name, std::string* host, std::string* number)
{
    size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return false;
    *host = name.substr(0, colon);
    if (*host == "unix")
        host->clear();
    size_t dot = name.find('.', colon);
    *number =
        name.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1);
    auto digits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    return digits(*number) && (dot == std::string::npos || digits(name.substr(dot + 1)));
}

// Whether two names reach the same display the same way, whatever screen
// they name.
bool sameDisplay(const std::string& a, const std::string& b)
{
    std::string hostA, numberA, hostB, numberB;
    if (!splitDisplay(a, &hostA, &numberA) || !splitDisplay(b, &hostB, &numberB))
        return a == b;
    return hostA == hostB && numberA == numberB;
}

}  // namespace

Agent::Agent(AgentOptions options) : _options(std::move(options)) {}

Agent::~Agent()
{
    // Contexts first, then their zygote, the clients, the displays they drew on.
    _requests.reset();
    _contexts.reset();
    _incubator.reset();
    _connections.clear();
    _display.reset();
    _listeners.clear();
    for (const Refused& r : _refused)
        close(r.fd);
    if (_reserveFd >= 0)
        close(_reserveFd);
    if (!_scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_scratch, ignored);
    }
}

bool Agent::makeScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dpsnx-agent-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return false;
    _scratch = pattern;
    privateDirectory() = _scratch;
    return true;
}

bool Agent::startListening(bool* inUse)
{
    for (const auto& [transport, port] : _options.transports) {
        std::string problem;
        if (transport == "tcp") {
            std::unique_ptr<Listener> tcp =
                Listener::tcp(port, _options.interface, &problem, inUse);
            if (!tcp) {
                std::fprintf(stderr, "dpsnx.agent: %s\n", problem.c_str());
                return false;
            }
            _listeners.push_back(std::move(tcp));
        }
        // The Unix-domain socket of the same port serves clients on this machine.
        bool socketInUse = false;
        std::unique_ptr<Listener> local =
            Listener::unixDomain(port, _options.socketDirectory, &problem, &socketInUse);
        if (local) {
            socketFiles().push_back(local->path());
            _listeners.push_back(std::move(local));
        } else if (transport == "unix") {
            *inUse = socketInUse;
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

DisplayLink* Agent::link(std::string* problem)
{
    if (_display)
        return _display.get();
    if (_options.display.empty()) {
        *problem = "the agent serves no display";
        return nullptr;
    }
    _display = DisplayLink::open(_options.display, problem);
    if (!_display)
        return nullptr;
    // The agent's own requests are messages: one to a window that has gone
    // is not answered by another.
    _display->onError([this](const XErrorRecord& e) {
        _log.line("X error code=%d major=%d minor=%d resource=0x%lx", e.code, e.major, e.minor,
                  e.resource);
    });
    return _display.get();
}

int Agent::run()
{
    int status = 0;
    if (!start(&status))
        return status;
    _quietSince = now();
    while (turn()) {
    }
    _log.line("ending");
    return 0;
}

bool Agent::start(int* status)
{
    *status = 1;
    if (!_options.logPath.empty() && !_log.open(_options.logPath))
        std::fprintf(stderr, "dpsnx.agent: cannot open the log %s: %s\n", _options.logPath.c_str(),
                     std::strerror(errno));
    // As many descriptors as allowed, and one in reserve for when they run out.
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    _reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);
    // A signal that comes from now on ends the agent as any other does,
    // taking its socket file and its private directory away with it.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Made before the agent listens, so that a client that finds it
    // listening finds the secret too.
    std::string problem;
    if (_authority.load(Authority::defaultPath(), &problem))
        _log.line("authority in %s", Authority::kFileName);
    else
        _log.line("no authority: %s; TCP clients are refused", problem.c_str());
    // Clients may connect from now on, whatever comes next takes.
    bool inUse = false;
    if (!startListening(&inUse)) {
        _log.line(inUse ? "its port is taken" : "not listening");
        *status = inUse ? kPortTaken : 1;
        return false;
    }
    if (makeScratchDirectory())
        _log.line("private directory %s", _scratch.c_str());
    else
        _log.line("no private directory: %s", std::strerror(errno));
    // Before the zygote is forked, so that every context's process shares it.
    if (!Tally::map())
        _log.line("no tally: contexts report every batch");
    if (!FontWatch::map())
        _log.line("no font watch: font work runs as long as it likes");
    _incubator = std::make_unique<Incubator>(_log);
    if (!_incubator->start(_scratch, &problem))
        _log.line("%s", problem.c_str());
    _contexts = std::make_unique<AgentContexts>(_log, *_incubator, _fonts);
    _requests = std::make_unique<Requests>(_log, *_contexts);
    // The zygote is forked: from here on the X connections are the agent's.
    XSetErrorHandler(DisplayLink::handleError);
    XSetIOErrorHandler(onIOError);
    if (!_options.display.empty()) {
        if (DisplayLink* own = link(&problem)) {
            const auto& [transport, port] = _options.transports.front();
            own->advertise(transport == "tcp" ? 1 : 0, port, _options.willingness);
            _log.line("advertised on %s window=0x%lx willingness=%d", own->name().c_str(),
                      own->window(), _options.willingness);
        } else {
            _log.line("not advertised: %s", problem.c_str());
        }
    }
    _log.line("started pid=%d", int(getpid()));
    *status = 0;
    return true;
}

void Agent::gather(Waits* waits)
{
    std::vector<pollfd>& fds = waits->fds;
    fds.push_back({signalPipe[0], POLLIN, 0});
    waits->listenersAt = fds.size();
    for (auto& listener : _listeners)
        fds.push_back({listener->fd(), POLLIN, 0});
    waits->incubatorAt = fds.size();
    fds.push_back({_incubator->fd(), short(POLLIN | (_incubator->wantsWrite() ? POLLOUT : 0)), 0});
    _contexts->watches(&waits->watches);
    waits->watchesAt = fds.size();
    for (const AgentContexts::Watch& w : waits->watches)
        fds.push_back({w.fd, short(POLLIN | (w.write ? POLLOUT : 0)), 0});
    waits->displayAt = fds.size();
    if (_display)
        fds.push_back({_display->fd(), POLLIN, 0});
    waits->connectionsAt = fds.size();
    for (auto& [id, connection] : _connections) {
        short events = POLLIN;
        if (connection->wantsWrite())
            events |= POLLOUT;
        fds.push_back({connection->fd(), events, 0});
        waits->connections.push_back(id);
    }
    waits->refusedAt = fds.size();
    for (const Refused& r : _refused)
        fds.push_back({r.fd, POLLIN, 0});
}

bool Agent::turn()
{
    // A RESUME read meanwhile may free input that waited; what serving it
    // asked of the X server goes out before the loop sleeps.
    drainDisplays({});
    if (_display)
        _display->flush();
    Waits waits;
    gather(&waits);
    std::vector<pollfd>& fds = waits.fds;
    int timeout = pollTimeout();
    if (timeout == 0)
        return false;
    // Events Xlib has read already (during a flush, or with a reply) wait in
    // its queue, not on the socket: they are taken at once.
    if (_display && XQLength(_display->display()) > 0)
        timeout = 0;
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR)
        return false;
    if (fds[0].revents & POLLIN) {
        _log.line("stopping on a signal");
        return false;
    }
    // What the processes said comes before what clients ask next.
    short incubator = fds[waits.incubatorAt].revents;
    if (incubator & (POLLIN | POLLHUP | POLLERR))
        _incubator->receive(
            [this](uint32_t token, pid_t pid, int fd) { _contexts->spawned(token, pid, fd); },
            [this] { _contexts->zygoteReadiness(); });
    if (incubator & POLLOUT)
        _incubator->transmit();
    for (size_t i = 0; i < waits.watches.size(); ++i)
        if (fds[waits.watchesAt + i].revents)
            _contexts->service(waits.watches[i].token, fds[waits.watchesAt + i].revents);
    for (size_t i = 0; i < _listeners.size(); ++i)
        if (fds[waits.listenersAt + i].revents & POLLIN)
            accept(*_listeners[i]);
    std::set<int> readable;
    for (size_t i = waits.displayAt; i < waits.connectionsAt; ++i)
        if (fds[i].revents)
            readable.insert(fds[i].fd);
    drainDisplays(readable);
    for (size_t i = 0; i < waits.connections.size(); ++i)
        tend(waits.connections[i], fds[waits.connectionsAt + i].revents);
    for (size_t i = waits.refusedAt; i < fds.size(); ++i)
        if (fds[i].revents)
            drainRefused(fds[i].fd, fds[i].revents);
    expire();
    _contexts->expire();
    return true;
}

void Agent::tend(int id, short revents)
{
    auto it = _connections.find(id);
    if (it == _connections.end())
        return;
    Connection& connection = *it->second;
    bool alive = true;
    bool input = revents & (POLLIN | POLLHUP | POLLERR);
    if (input)
        alive = connection.receive();
    // Only new input has requests to run: a connection that waits at a
    // pause goes on when its RESUME comes (drainDisplays).
    if (alive && input)
        serve(connection);
    // Replies go at once; what does not fit waits for POLLOUT.
    if (alive && (connection.wantsWrite() || (revents & POLLOUT)))
        alive = connection.transmit();
    if (!alive || (connection.state == Connection::State::Closing && connection.drained()))
        closeConnection(id);
}

int Agent::pollTimeout() const
{
    long long limit = -1;
    long long at = now();
    auto sooner = [&](long long deadline) {
        long long left = std::max(0LL, deadline - at);
        limit = limit < 0 ? left : std::min(limit, left);
    };
    for (const Refused& r : _refused)
        sooner(r.until);
    for (const auto& [id, connection] : _connections)
        if (connection->state == Connection::State::AwaitingSetup)
            sooner(connection->openedAt + kSetupMs);
    if (_connections.empty()) {
        long long quiet;
        if (!_hadClient)
            quiet = _options.firstClientSeconds < 0 ? -1 : _options.firstClientSeconds * 1000LL;
        else
            quiet = _options.idleSeconds < 0 ? -1 : _options.idleSeconds * 1000LL;
        if (quiet >= 0) {
            long long left = _quietSince + quiet - at;
            if (left <= 0)
                return 0;
            sooner(at + left);
        }
    }
    int work = _contexts ? _contexts->nextExpiry() : -1;
    if (work >= 0)
        sooner(at + work);
    // A refused connection's deadline may come first: the loop goes on then.
    return limit < 0 ? -1 : int(std::min(std::max(limit, 1LL), 60000LL));
}

void Agent::expire()
{
    long long at = now();
    for (size_t i = _refused.size(); i-- > 0;)
        if (_refused[i].until <= at) {
            close(_refused[i].fd);
            _refused.erase(_refused.begin() + long(i));
        }
    std::vector<int> late;
    for (const auto& [id, connection] : _connections)
        if (connection->state == Connection::State::AwaitingSetup &&
            connection->openedAt + kSetupMs <= at)
            late.push_back(id);
    for (int id : late) {
        _log.line("connection conn=%d sent no set-up", id);
        closeConnection(id);
    }
}

void Agent::drainDisplays(const std::set<int>& readable)
{
    bool resumed = false;
    DisplayLink* current = _display.get();
    // Asking Xlib for events that nobody sent costs a read of the socket.
    if (current && (readable.count(current->fd()) || XQLength(current->display()) > 0))
        current->drain([&](uint32_t cxid, uint32_t number) {
            _contexts->resumed(*current, cxid, number);
            resumed = true;
        });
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
        Listener::Peer peer;
        int fd = listener.accept(&peer);
        if (fd < 0) {
            if ((errno == EMFILE || errno == ENFILE) && _reserveFd >= 0) {
                // Out of descriptors: the one in reserve lets the waiting
                // connection be taken and closed, so that it does not wake
                // the loop again and again.
                // (Linux says EMFILE before it looks for a connection.)
                close(_reserveFd);
                int taken = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
                if (taken >= 0)
                    close(taken);
                _reserveFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (taken < 0)
                    return;
                _log.line("out of descriptors: a connection on %s closed",
                          listener.description().c_str());
                continue;
            }
            return;
        }
        if (!peer.refusal.empty()) {
            refuse(fd, peer.refusal);
            _log.line("connection on %s refused: %s", listener.description().c_str(),
                      peer.refusal.c_str());
            continue;
        }
        int id = _nextConnection++;
        auto connection = std::make_unique<Connection>(id, fd, std::string());
        connection->openedAt = now();
        connection->mustProve = peer.mustProve;
        connection->user = peer.user;
        connection->program = peer.program;
        _connections[id] = std::move(connection);
        _log.line("connection conn=%d on %s", id, listener.description().c_str());
    }
}

void Agent::refuse(int fd, const std::string& reason)
{
    // The refusal has no number in the client's byte order: it can go before
    // the set-up is read.
    std::string reply = setupRefused(WireOrder{}, reason + "\n");
    ssize_t n = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    (void)n;
    shutdown(fd, SHUT_WR);
    if (_refused.size() >= kRefusedAtMost) {
        close(_refused.front().fd);
        _refused.erase(_refused.begin());
    }
    _refused.push_back({fd, now() + kRefusedMs});
}

void Agent::drainRefused(int fd, short revents)
{
    for (size_t i = 0; i < _refused.size(); ++i) {
        if (_refused[i].fd != fd)
            continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0 || (revents & (POLLHUP | POLLERR))) {
            close(fd);
            _refused.erase(_refused.begin() + long(i));
        }
        return;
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
    // A TCP peer proves here that it is the agent's user; what it sent with
    // its set-up is dropped with it when it does not.
    if (refusal.empty() && connection.mustProve && !_authority.matches(setup.authority))
        refusal = "the set-up does not carry the authority of the agent's user\n";
    if (refusal.empty() && setup.agentVersion < 3)
        refusal = "agent protocol version " + std::to_string(setup.agentVersion) +
                  " is older than 3\n";
    if (refusal.empty() && setup.displayName.empty())
        refusal = "no display named\n";
    // Only the display it serves, opened by its own name: a name another
    // user may answer for (localhost:N for :N, say) is never opened.
    if (refusal.empty() && !sameDisplay(setup.displayName, _options.display))
        refusal = _options.display.empty() ? "the agent serves no display\n"
                                           : "the agent serves only the display " +
                                                 _options.display + "\n";
    DisplayLink* display = nullptr;
    if (refusal.empty()) {
        display = link(&problem);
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
    _contexts->closed(*it->second);
    _connections.erase(it);
    if (_connections.empty())
        _quietSince = now();
}

}  // namespace dpsagent
