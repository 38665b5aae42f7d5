/*
 * Forks the zygote and talks to it over a socket pair, matching each answer to its ask by a token.
 * Asks queue until the zygote reports ready; receive then posts them in order, and hands each new
 * process to the caller. If the channel ends first, the queued asks are answered with no process.
 */
#include "Incubator.h"

#include "Messages.h"
#include "Zygote.h"

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dpsagent {

Incubator::~Incubator()
{
    _channel.reset();
    if (_pid > 0) {
        // Its contexts die with it.
        kill(_pid, SIGKILL);
        // Reaps the child, which would otherwise stay a zombie for as long as this process runs.
        waitpid(_pid, nullptr, 0);
    }
}

bool Incubator::start(const std::string& scratchDirectory, std::string* problem)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *problem = std::string("no channel for the zygote: ") + std::strerror(errno);
        return false;
    }
    _pid = fork();
    if (_pid < 0) {
        *problem = std::string("no zygote: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (_pid == 0) {
        close(pair[0]);
        Zygote::run(pair[1], _log, scratchDirectory);
    }
    // The zygote's end must not stay open here, or its death would not show as end of file on the
    // other.
    close(pair[1]);
    _channel = std::make_unique<Channel>(pair[0]);
    _log.line("zygote pid=%d", int(_pid));
    return true;
}

void Incubator::ask(uint8_t type, uint32_t token)
{
    if (!_ready) {
        _waiting.push_back({type, token});
        return;
    }
    if (_channel)
        _channel->post(type, Writer().u32(token).bytes());
}

bool Incubator::receive(const Spawned& spawned, const std::function<void()>& readiness)
{
    if (!_channel)
        return false;
    // The result is only acted on after the loop, so that frames which arrived before the channel
    // closed are still handled.
    bool alive = _channel->receive();
    Frame frame;
    while (_channel->next(&frame)) {
        Reader in(frame.payload);
        switch (frame.type) {
        case kZygoteReady:
            _ready = true;
            _log.line("zygote ready");
            for (const auto& [type, token] : _waiting)
                _channel->post(type, Writer().u32(token).bytes());
            _waiting.clear();
            readiness();
            break;
        case kZygoteFailed:
            _failed = true;
            _problem = in.str(4096);
            _log.line("zygote failed: %s", _problem.c_str());
            readiness();
            break;
        case kSpawned: {
            uint32_t token = in.u32();
            pid_t pid = pid_t(in.u32());
            int fd = pid > 0 ? _channel->takeFd() : -1;
            // Both fields must have been read whole. A descriptor that came with a short frame has
            // no owner, so it is closed here.
            if (in.ok())
                spawned(token, fd >= 0 ? pid : 0, fd);
            else if (fd >= 0)
                close(fd);
            break;
        }
        default:
            break;
        }
    }
    if (!alive && !_failed) {
        _failed = true;
        _problem = "the zygote has gone";
        for (const auto& [type, token] : _waiting)
            spawned(token, 0, -1);
        _waiting.clear();
        readiness();
    }
    return alive;
}

}  // namespace dpsagent
