#include "ContextProcess.h"

#include "Channel.h"
#include "Context.h"
#include "DisplayLink.h"
#include "Tally.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <deque>
#include <memory>
#include <set>

namespace dpsagent {

namespace {

// How long a context that ran font work waits for input before a spare is made.
const int kSpareAfterMs = 100;

// The process's side of a context: frames from the agent in, questions and
// notes out.
class ContextRunner : public Context::Host {
  public:
    explicit ContextRunner(Channel& channel) : _channel(channel) {}

    std::string ask(const std::string& question, const std::string& argument) override
    {
        return ask(kAsk, Writer().str(question).str(argument).bytes());
    }

    std::string ask(Message type, const std::string& payload) override
    {
        if (!_channel.send(type, payload))
            return std::string();
        for (;;) {
            Frame frame;
            while (_channel.next(&frame)) {
                if (frame.type == kAnswer) {
                    ++answers;
                    Reader in(frame.payload);
                    std::string answer = in.str();
                    return in.ok() ? answer : std::string();
                }
                // The rest waits until the context is free again.
                _waiting.push_back(std::move(frame));
            }
            pollfd p = {_channel.fd(), POLLIN, 0};
            if (poll(&p, 1, -1) < 0 || !_channel.receive())
                _exit(0);
        }
    }

    void tell(Message type, const std::string& payload) override
    {
        if (!_channel.send(type, payload))
            _exit(0);
    }

    // One more input or ready notice has run: counted where the agent looks
    // when asked, or else told. Those a predecessor ran were counted already.
    void ran()
    {
        if (++inputsRun <= countedBefore)
            return;
        if (Tally::counts(id))
            Tally::add(id);
        else
            tell(kDone, std::string());
    }

    uint32_t id = 0;  // the context's, once set up
    uint64_t inputsRun = 0;
    uint64_t countedBefore = 0;  // inputs a predecessor ran and counted
    uint32_t replaying = 0;      // frames still to run again quietly
    // The agent's frames taken, as it numbers them (not the setup, the
    // answers and what a replacement is told first).
    uint64_t framesSeen = 0;
    // Answers taken: a spare made now is answered as this process was
    // from here on, should it replace this one.
    uint64_t answers = 0;

    // The next frame to handle. Input that a reset behind it discards is
    // dropped here (and counted as run).
    bool next(Frame* frame)
    {
        Frame more;
        while (_channel.next(&more))
            _waiting.push_back(std::move(more));
        while (!_waiting.empty()) {
            *frame = std::move(_waiting.front());
            _waiting.pop_front();
            if (frame->type != kSetup && frame->type != kAnswer && frame->type != kTakeOver)
                ++framesSeen;
            if (frame->type != kInput || !resetBehind())
                return true;
            ran();
        }
        return false;
    }

    // A spare forgets what it copied of its channel: it has one of its own.
    void forget() { _waiting.clear(); }

  private:
    bool resetBehind() const
    {
        for (const Frame& frame : _waiting)
            if (frame.type == kResetContext)
                return true;
        return false;
    }

    Channel& _channel;
    std::deque<Frame> _waiting;
};

// Handles one frame from the agent.
void handle(const Frame& frame, Context& context, DisplayLink& link, ContextRunner& runner,
            RequestLog& log)
{
    Reader in(frame.payload);
    switch (frame.type) {
    case kInput: {
        SinkInfo sink = readSink(in);
        std::string bytes = in.str();
        if (in.ok())
            context.giveInput(sink, bytes);
        runner.ran();
        log.line("context %u: ran %zu bytes", context.id(), bytes.size());
        break;
    }
    case kNotifyReady: {
        SinkInfo sink = readSink(in);
        uint32_t values[4];
        for (uint32_t& v : values)
            v = in.u32();
        if (in.ok())
            context.notifyReady(sink, values);
        runner.ran();
        break;
    }
    case kFence: {
        uint32_t token = in.u32();
        // Everything sent so far is in the server, messages for its errors too.
        XSync(link.display(), False);
        context.reportErrors();
        XSync(link.display(), False);
        runner.tell(kFenced, Writer().u32(token).bytes());
        break;
    }
    case kStatusMask: {
        uint32_t enable = in.u32(), disable = in.u32(), next = in.u32();
        if (in.ok())
            context.setStatusMask(enable, disable, next);
        break;
    }
    case kInterrupt:
        context.interrupt();
        break;
    case kResetContext:
        context.reset();
        break;
    case kGCChange: {
        GCShadow shadow = readShadow(in);
        if (in.ok())
            link.changeGC(shadow);
        break;
    }
    case kGCFree: {
        uint32_t gc = in.u32();
        if (in.ok())
            link.freeGC(gc);
        break;
    }
    case kUserName: {
        uint32_t index = in.u32();
        std::string name = in.str(4096);
        if (in.ok())
            context.defineName(index, name);
        break;
    }
    case kSink: {
        SinkInfo sink = readSink(in);
        if (in.ok())
            context.setSink(sink);
        break;
    }
    case kTakeOver: {
        // This process replaces one whose font work ran too long: it runs
        // what that one ran again, quietly, up to that work, which it gives up.
        uint64_t ran = in.u32();
        ran |= uint64_t(in.u32()) << 32;
        uint64_t seen = in.u32();
        seen |= uint64_t(in.u32()) << 32;
        uint32_t frames = in.u32();
        uint32_t count = in.u32();
        std::set<uint64_t> giveUp;
        for (uint32_t i = 0; i < count && in.ok() && i < 1u << 16; ++i) {
            uint64_t work = in.u32();
            giveUp.insert(work | uint64_t(in.u32()) << 32);
        }
        if (!in.ok())
            break;
        runner.countedBefore = ran;
        runner.framesSeen = seen;
        runner.replaying = frames;
        if (frames > 0)
            context.replay(giveUp);
        return;
    }
    default:
        break;
    }
    // Past what its predecessor ran, whatever it gave up, it is the context.
    if (runner.replaying > 0 && --runner.replaying == 0)
        context.endReplay();
}

// A copy of the context's process, made while it waits for input, that can
// take its place: the agent ends a process whose font work runs too long,
// and its spare runs again, quietly, only what came after it was made. The
// spare keeps nothing of its parent's connections: it waits on a channel of
// its own, whose other end goes to the agent, and opens its own display
// connection once it takes over. True in the spare, once it has.
bool becomeSpare(Channel& channel, ContextRunner& runner, Context& context, DisplayLink& link,
                 RequestLog& log, bool* made)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid > 0) {
        *made = true;
        close(pair[1]);
        uint64_t seen = runner.framesSeen, work = context.fontWork(), asked = runner.answers;
        if (!channel.send(kSpare, Writer().u32(uint32_t(pid)).u32(uint32_t(seen)).u32(uint32_t(seen >> 32))
                                      .u32(uint32_t(work)).u32(uint32_t(work >> 32))
                                      .u32(uint32_t(asked)).u32(uint32_t(asked >> 32)).bytes(),
                          pair[0]))
            _exit(0);
        close(pair[0]);
        return false;
    }
    pid_t parent = getppid();
    close(pair[0]);
    close(ConnectionNumber(link.display()));
    channel.replace(pair[1]);
    runner.forget();
    // Its parent may go at any time: it is the agent's, through its channel.
    for (;;) {
        Frame frame;
        while (runner.next(&frame)) {
            if (frame.type != kTakeOver)
                continue;
            std::string problem;
            if (!link.reopen(&problem) || !context.reconnected()) {
                runner.tell(kFailed, Writer().str(problem.empty() ? "no pipe for the prologue" : problem).bytes());
                _exit(1);
            }
            // It ends with the zygote, as the process it replaces did, once
            // that one has gone and the zygote has become its parent.
            for (int waited = 0; getppid() == parent && waited < 5000; ++waited)
                usleep(1000);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() == parent || getppid() == 1)
                _exit(0);
            handle(frame, context, link, runner, log);
            log.line("context %u: a spare takes over", context.id());
            return true;
        }
        pollfd p = {channel.fd(), POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            _exit(0);
        if (!channel.receive())
            _exit(0);
    }
}

int onIOError(Display*)
{
    // The display has gone: so has everything this context drew for.
    _exit(1);
}

}  // namespace

void ContextProcess::runContext(int channelFd, Interpreter& interpreter, RequestLog& log)
{
    Channel channel(channelFd);
    ContextRunner runner(channel);
    Frame frame;
    while (!runner.next(&frame)) {
        pollfd p = {channel.fd(), POLLIN, 0};
        if (poll(&p, 1, -1) < 0 || !channel.receive())
            _exit(0);
    }
    Reader in(frame.payload);
    ContextSetup setup = readSetup(in);
    if (frame.type != kSetup || !in.ok()) {
        runner.tell(kFailed, Writer().str("no setup").bytes());
        _exit(1);
    }
    runner.id = setup.id;
    std::string problem;
    XSetErrorHandler(DisplayLink::handleError);
    XSetIOErrorHandler(onIOError);
    std::unique_ptr<DisplayLink> link = DisplayLink::open(setup.display, &problem);
    if (!link) {
        runner.tell(kFailed, Writer().str(problem).bytes());
        _exit(1);
    }
    Context context(runner, interpreter, *link, log);
    if (!context.start(setup, &problem)) {
        runner.tell(kFailed, Writer().str(problem).bytes());
        _exit(1);
    }
    runner.tell(kStarted, std::string());
    // Spares it made and let go are not waited for.
    signal(SIGCHLD, SIG_IGN);
    uint64_t spareAt = 0;    // frames seen when the last spare was made
    bool haveSpare = false;  // one made since it started or took over
    for (;;) {
        while (runner.next(&frame)) {
            handle(frame, context, *link, runner, log);
            if (context.zombie()) {
                runner.tell(kStatus, Writer().u32(kZombie).bytes());
                _exit(0);
            }
        }
        context.reportErrors();
        link->flush();
        // A context that ran font work gets a spare as soon as it waits for
        // input, and a new one once it has waited a moment after more came,
        // so that a replacement has little to run again.
        bool spareDue = context.didFontWork() && !context.replaying() &&
                        (!haveSpare || runner.framesSeen != spareAt);
        pollfd fds[2] = {{channel.fd(), POLLIN, 0}, {ConnectionNumber(link->display()), POLLIN, 0}};
        int ready = poll(fds, 2, !spareDue ? -1 : haveSpare ? kSpareAfterMs : 0);
        if (ready == 0 && spareDue) {
            spareAt = runner.framesSeen;
            haveSpare = false;
            while (becomeSpare(channel, runner, context, *link, log, &haveSpare)) {
                // This copy took over. Before it runs anything, it makes a
                // spare of itself: font work that runs too long again finds one.
                spareAt = runner.framesSeen;
            }
            continue;
        }
        if (ready < 0)
            continue;
        if (fds[1].revents)
            link->drain([](uint32_t, uint32_t) {});
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !channel.receive())
            _exit(0);
    }
}

}  // namespace dpsagent
