/*
 * Keeps the agent's record of contexts, each run by an interpreter process of its own, and carries
 * frames between clients and those processes. Requests find a context by display and XID and hand
 * a frame to post(), which sends it, or queues it until spawned() brings the process's channel.
 * What the processes send back comes in through service() and handle(), which update counts,
 * fonts, names and syncs. Posted frames and given answers are also logged, so that when expire()
 * finds font work running too long, replace() can have a spare or a new process run the input
 * again. A context whose process has ended stays as a zombie until destroy() removes its record.
 */
#include "AgentContexts.h"

#include "FontData.h"
#include "FontWatch.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace dpsagent {

// The class gives the value; this definition gives it storage, which is needed where it is bound
// to a reference.
const size_t AgentContexts::kContextsPerClient;

namespace {

// A replacement runs a context's input again: more than this, and there is none.
const size_t kMaxLog = 16u << 20;

}  // namespace

AgentContexts::AgentContexts(RequestLog& log, Incubator& incubator, FontRegistry& fonts)
    : _log(log), _incubator(incubator), _fonts(fonts), _census(log)
{
}

// Ends the processes without telling clients: gone() is not called, so no status messages go out.
AgentContexts::~AgentContexts()
{
    for (auto& [id, context] : _contexts)
        kill(context);
}

// XIDs are looked up per display, so a connection can name a context that another connection on
// the same display created. The result may be a zombie, which callers that care must test for;
// null means the XID names nothing.
AgentContexts::Context* AgentContexts::contextByXid(Connection& connection, uint32_t xid)
{
    auto it = _contextXids.find({connection.link, xid});
    return it == _contextXids.end() ? nullptr : contextById(it->second);
}

AgentContexts::Context* AgentContexts::contextById(uint32_t id)
{
    auto it = _contexts.find(id);
    return it == _contexts.end() ? nullptr : &it->second;
}

// Searches by the identity of the space, since a space does not know its XID. Gives 0 when the
// name is gone but a context still holds the space, as after the space's creator has closed.
uint32_t AgentContexts::spaceXid(DisplayLink* link, const Space& space) const
{
    for (const auto& [key, entry] : _spaces)
        if (key.first == link && entry.space.get() == &space)
            return key.second;
    return 0;
}

// The client that last sent input, or asked to be notified, is the one the context's output and
// status go to, under the XID that this client uses for it.
void AgentContexts::answerTo(Context& context, Connection& connection, uint32_t xid)
{
    context.sink = &connection;
    context.sinkXid = xid;
}

SinkInfo AgentContexts::sinkOf(const Context& context) const
{
    SinkInfo sink;
    if (context.sink) {
        sink.window = context.sink->clientWindow;
        sink.bigEndian = context.sink->order.bigEndian;
        sink.cxid = context.sinkXid;
    }
    return sink;
}

// The way in for frames to a context that is already set up. A zombie takes nothing, so its counts
// and log stay as they were. Passing `from` marks the context as touched, which makes that
// connection's next sync wait for it; frames the agent sends on its own account pass null.
void AgentContexts::post(Context& context, uint8_t type, const std::string& payload,
                         Connection* from)
{
    if (context.zombie)
        return;
    if (from)
        from->touched.insert(context.id);
    // The setup and the answers are kept apart from the log: a new process gets the setup first,
    // and answers are given again when it asks again. While a replacement is awaited there is no
    // channel and nothing is queued in `waiting`, because spawned() sends the log itself.
    if (type != kSetup && type != kAnswer)
        record(context, type, payload);
    // A GC's copy takes a change only when it next draws, for input that
    // follows: the change need not wake the process before that input.
    if (context.channel && (type == kGCChange || type == kGCFree))
        context.channel->hold(type, payload);
    else if (context.channel)
        context.channel->post(type, payload);
    else if (!context.replacing)
        context.waiting.push_back({type, payload});
}

void AgentContexts::record(Context& context, uint8_t type, const std::string& payload)
{
    // Counted even when nothing is logged, since takeSpare() compares this total with the number
    // of frames a spare says it has seen.
    ++context.framesPosted;
    if (!context.logged)
        return;
    // A frame costs its payload and 8 bytes more, so a 100-byte payload counts as 108. takeSpare()
    // must subtract the same sum when it drops the frame.
    context.logBytes += payload.size() + 8;
    if (context.logBytes > kMaxLog) {
        forgetLog(context);
        return;
    }
    context.log.push_back({type, payload});
}

// Gives up running this input again, but not the context: its process goes on and frames still
// reach it. From here replace() would end the context, until takeSpare() gets a spare that has
// seen all the frames posted and starts a new log.
void AgentContexts::forgetLog(Context& context)
{
    context.log.clear();
    context.answers.clear();
    context.answered = 0;
    context.logBytes = 0;
    context.logged = false;
    _log.line("context %u: too much input to run again", context.id);
}

void AgentContexts::giveAnswer(Context& context, const std::string& question,
                               const std::string& argument, const std::string& answer)
{
    // Answers share the log's size limit. One that goes over it makes the log be forgotten, but is
    // still sent below, because the process is waiting for it.
    if (context.logged) {
        Context::Answered given{question, argument, answer};
        context.logBytes += given.bytes();
        if (context.logBytes > kMaxLog) {
            forgetLog(context);
        } else {
            context.answers.push_back(std::move(given));
            ++context.answered;
        }
    }
    post(context, kAnswer, Writer().str(answer).bytes(), nullptr);
}

// GCs belong to the display and not to one client, so contexts of other connections on it get the
// frame too. Each living one counts as touched by `from`, whose next sync then waits for them as
// well.
void AgentContexts::broadcast(DisplayLink* link, uint8_t type, const std::string& payload,
                         Connection* from)
{
    for (auto& [id, context] : _contexts)
        if (context.link == link)
            post(context, type, payload, from);
}

// ---- What the requests ask ----

bool AgentContexts::paused(Connection& connection, uint32_t cxid)
{
    Context* context = contextByXid(connection, cxid);
    return context && context->paused();
}

// Everything that can refuse the request comes before the first change to the tables, so a refused
// context leaves neither a record nor a new space behind.
RequestError AgentContexts::createContext(Connection& connection, uint32_t cxid, uint32_t sxid,
                                          ContextSetup setup, uint32_t* created)
{
    DisplayLink* link = connection.link;
    if (_contextXids.count({link, cxid}))
        return {kBadIDChoice, cxid};
    if (_incubator.failed())
        return {kBadAlloc, cxid};
    // Each context is an interpreter process of its own: one client program
    // may have only so many at once, over all its connections, so that it
    // cannot take the machine from the others.
    size_t live = 0;
    // Zombies do not count, as they have no process. With two connections of one program holding 3
    // and 2 live contexts, either one finds 5. When the program's pid is not known (not above 0),
    // only the connection's own contexts count.
    for (const auto& [id, context] : _contexts)
        live += !context.zombie && context.creator &&
                (context.creator == &connection ||
                 (connection.program > 0 && context.creator->program == connection.program));
    if (live >= kContextsPerClient) {
        _log.line("context refused: the client program (pid %d) has %zu contexts",
                  int(connection.program), live);
        return {kBadAlloc, cxid};
    }
    // The raster covers the screen, or the drawable when it is larger.
    Display* display = link->display();
    int width = DisplayWidth(display, DefaultScreen(display));
    int height = DisplayHeight(display, DefaultScreen(display));
    if (setup.drawable) {
        // XGetGeometry waits for the server's reply, so an error about a drawable that does not
        // exist has arrived by the time the trap is asked.
        DisplayLink::Trap trap(*link);
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(display, setup.drawable, &root, &x, &y, &w, &h, &border, &depth);
        if (trap.failed())
            return {kBadDrawable, setup.drawable};
        // The drawable may be on another screen than the default one; its root window tells which.
        // Each side is then taken by itself: a 3000x500 pixmap on a 1920x1080 screen gives a
        // raster of 3000x1080.
        for (int s = 0; s < ScreenCount(display); ++s)
            if (RootWindow(display, s) == root) {
                width = DisplayWidth(display, s);
                height = DisplayHeight(display, s);
            }
        width = std::max(width, int(w));
        height = std::max(height, int(h));
    }
    // An sxid not yet known makes a new space under that name, so a later context that gives the
    // same sxid shares it.
    std::shared_ptr<Space> space;
    auto existing = _spaces.find({link, sxid});
    if (existing != _spaces.end()) {
        space = existing->second.space;
    } else {
        space = std::make_shared<Space>();
        space->id = _nextSpaceId++;
        _spaces[{link, sxid}] = SpaceEntry{space, &connection};
    }
    // The id is also the token by which spawned() and service() tell contexts from the font
    // census, so counting starts again at 1 on reaching the census's token. It never hands out 0
    // here, which contextFromXID() returns for no context.
    uint32_t id = _nextContextId++;
    if (_nextContextId == kCensusTokens[FontCensus::kAtOnce])
        _nextContextId = 1;
    Context& context = _contexts[id];
    context.id = id;
    context.link = link;
    context.space = space;
    context.creator = context.sink = &connection;
    context.creatorXid = context.sinkXid = cxid;
    context.mask = statusMaskBit(kZombie);
    _contextXids[{link, cxid}] = id;
    setup.id = id;
    setup.display = link->name();
    setup.width = width;
    setup.height = height;
    setup.sink = sinkOf(context);
    setup.statusMask = context.mask;
    // The names and GC copies as they stand now. Later ones reach the context as kUserName,
    // kGCChange and kGCFree frames.
    setup.names = space->userNames;
    setup.shadows = link->shadows();
    Writer payload;
    payload << setup;
    // The process starts once the zygote has forked it; what comes meanwhile waits.
    context.setup = payload.bytes();
    // The setup must be the first thing the process reads, so it is queued before any input can
    // be. The copy in context.setup stays unchanged for a replacement, which gets later changes
    // from the log.
    context.waiting.push_back({kSetup, payload.bytes()});
    _incubator.spawnContext(id);
    *created = id;
    return {};
}

// Remembers the creator, so that closed() can drop the name with its connection.
RequestError AgentContexts::createSpace(Connection& connection, uint32_t sxid)
{
    if (_spaces.count({connection.link, sxid}))
        return {kBadIDChoice, sxid};
    auto space = std::make_shared<Space>();
    space->id = _nextSpaceId++;
    _spaces[{connection.link, sxid}] = SpaceEntry{space, &connection};
    return {};
}

// The sink goes in front of the input in the same frame, so the process changes where it answers
// exactly at this input and not for what was sent before it. Input for a zombie is dropped without
// an error.
RequestError AgentContexts::giveInput(Connection& connection, uint32_t cxid,
                                      const std::string& input)
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    answerTo(*context, connection, cxid);
    Writer payload;
    payload << sinkOf(*context);
    payload.str(input);
    // A zombie drops the frame, so no kDone would ever come to match the count.
    if (!context->zombie)
        ++context->sent;
    post(*context, kInput, payload.bytes(), &connection);
    return {};
}

RequestError AgentContexts::getStatus(Connection& connection, uint32_t cxid, int* status)
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    *status = context->status();
    return {};
}

// Drops the name first and then ends the contexts in the space; the local pointer keeps the space
// alive for the comparison. The ids are gathered before the loop that destroys them, because
// destroy() erases from the map being walked.
RequestError AgentContexts::destroySpace(Connection& connection, uint32_t sxid)
{
    auto it = _spaces.find({connection.link, sxid});
    if (it == _spaces.end())
        return {kBadSpace, sxid};
    std::shared_ptr<Space> space = it->second.space;
    _spaces.erase(it);
    std::vector<uint32_t> doomed;
    for (auto& [id, context] : _contexts)
        if (context.space == space)
            doomed.push_back(id);
    for (uint32_t id : doomed)
        destroy(id);
    return {};
}

RequestError AgentContexts::reset(Connection& connection, uint32_t cxid)
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    post(*context, kResetContext, std::string(), &connection);
    return {};
}

RequestError AgentContexts::notifyContext(Connection& connection, uint32_t cxid, uint8_t kind)
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    switch (kind) {
    // The caller becomes the sink first, so that it is the one told of the end. The record stays
    // as a zombie, and its XID still answers getStatus().
    case 0:
        answerTo(*context, connection, cxid);
        kill(*context);
        gone(*context, true);
        return {};
    case 1:
        post(*context, kInterrupt, std::string(), &connection);
        return {};
    case 2:
        return {};  // contexts here never freeze
    default:
        return {kBadValue, kind};
    }
}

// Gives an existing context a second XID on this display. The alias is noted in `adopted`, so
// closed() removes the name while the context lives on with its creator.
RequestError AgentContexts::createContextFromID(Connection& connection, uint32_t id, uint32_t cxid,
                                                uint32_t* sxid)
{
    // Only a context of the same user on the same display: its number is
    // no secret.
    Context* context = contextById(id);
    if (!context || !context->creator || context->link != connection.link ||
        context->creator->user != connection.user)
        return {kBadContext, id};
    if (_contextXids.count({connection.link, cxid}))
        return {kBadIDChoice, cxid};
    _contextXids[{connection.link, cxid}] = id;
    connection.adopted.insert(cxid);
    *sxid = spaceXid(connection.link, *context->space);
    return {};
}

// Reports the XID the creator uses, not an alias given by createContextFromID(). Both results are
// 0 when the id names no context on this display.
void AgentContexts::xidFromContext(Connection& connection, uint32_t id, uint32_t* cxid,
                                   uint32_t* sxid)
{
    Context* context = contextById(id);
    if (!context || !context->creator || context->creator->link != connection.link) {
        *cxid = *sxid = 0;
        return;
    }
    *cxid = context->creatorXid;
    *sxid = spaceXid(connection.link, *context->space);
}

uint32_t AgentContexts::contextFromXID(Connection& connection, uint32_t cxid)
{
    Context* context = contextByXid(connection, cxid);
    return context ? context->id : 0;
}

RequestError AgentContexts::setStatusMask(Connection& connection, uint32_t cxid, uint32_t enable,
                                          uint32_t disable, uint32_t next)
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    // Disabling wins over enabling: with mask 2, enable 4 and disable 6 the result is 0. The agent
    // keeps its own copy because gone() must decide whether to report a zombie when there is no
    // process left to do it.
    context->mask = (context->mask | enable) & ~disable;
    context->nextMask |= next;
    post(*context, kStatusMask, Writer().u32(enable).u32(disable).u32(next).bytes(), &connection);
    return {};
}

RequestError AgentContexts::notifyWhenReady(Connection& connection, uint32_t cxid,
                                            const uint32_t values[4])
{
    Context* context = contextByXid(connection, cxid);
    if (!context)
        return {kBadContext, cxid};
    answerTo(*context, connection, cxid);
    // The context's process tells the client once the input before this has run.
    Writer payload;
    payload << sinkOf(*context);
    for (int i = 0; i < 4; ++i)
        payload.u32(values[i]);
    // Counted in `sent` like input, as the request takes its turn behind the input before it.
    if (!context->zombie)
        ++context->sent;
    post(*context, kNotifyReady, payload.bytes(), &connection);
    return {};
}

void AgentContexts::gcFreed(Connection& connection, uint32_t gc)
{
    freeGC(connection, gc);
}

void AgentContexts::pause(Connection& connection, uint32_t cxid, uint32_t number)
{
    if (Context* context = contextByXid(connection, cxid))
        context->pausedAt = number;
}

// The link's copy serves contexts created later, through their setup; the broadcast serves those
// that exist now.
void AgentContexts::changeGC(Connection& connection, const GCShadow& shadow)
{
    connection.link->changeGC(shadow);
    Writer payload;
    payload << shadow;
    broadcast(connection.link, kGCChange, payload.bytes(), &connection);
}

void AgentContexts::freeGC(Connection& connection, uint32_t gc)
{
    connection.link->freeGC(gc);
    broadcast(connection.link, kGCFree, Writer().u32(gc).bytes(), &connection);
}

// ---- Syncs ----

void AgentContexts::sync(Connection& connection, uint32_t number)
{
    // A sync is answered once each touched context has returned a fence token, which shows that it
    // has got past everything posted before it.
    SyncWait wait;
    wait.number = number;
    // Every context this client sent anything to since its last sync puts
    // it into the X server first.
    for (uint32_t id : connection.touched) {
        // The set holds ids, not pointers, since a context may have been destroyed after this
        // client sent to it.
        Context* context = contextById(id);
        if (!context || context->zombie)
            continue;
        uint32_t token = _nextFence++;
        // Remembers whose fence it is, so that gone() can drop it if the process ends before
        // returning it.
        _fences[token] = id;
        wait.fences.insert(token);
        post(*context, kFence, Writer().u32(token).bytes(), nullptr);
    }
    connection.touched.clear();
    _syncs[&connection].push_back(std::move(wait));
    // With no living context touched there is nothing to wait for, and the sync is answered here
    // at once unless an earlier one is still waiting.
    finishSyncs();
}

void AgentContexts::fenced(uint32_t token)
{
    _fences.erase(token);
    for (auto& [connection, waits] : _syncs)
        for (SyncWait& wait : waits)
            wait.fences.erase(token);
    finishSyncs();
}

void AgentContexts::finishSyncs()
{
    // If sync 7 waits for token 21 and sync 8 for nothing, 8 stays queued until 21 is erased, and
    // then both go out, 7 first.
    for (auto& [connection, waits] : _syncs) {
        // In the order they were asked for.
        while (!waits.empty() && waits.front().fences.empty()) {
            uint32_t words[5] = {waits.front().number, 0, 0, 0, 0};
            connection->link->send(connection->clientWindow, DisplayLink::Sync, words);
            connection->link->flush();
            _log.line("message conn=%d SYNC data=%u", connection->id(), waits.front().number);
            waits.pop_front();
        }
    }
}

// ---- The processes ----

void AgentContexts::spawned(uint32_t token, pid_t pid, int fd)
{
    // Census tokens are tested first; what is left must be a context id.
    for (int t = 0; t < FontCensus::kTakers; ++t)
        if (token == kCensusTokens[t]) {
            _census.spawned(FontCensus::Taker(t), pid, fd);
            return;
        }
    Context* context = contextById(token);
    // The context may have been destroyed or ended while the fork was under way. Its new process
    // then belongs to nobody and is ended here. The test on pid matters, as kill() with 0 or -1
    // would signal a whole group of processes or more.
    if (!context || context->zombie) {
        if (pid > 0)
            ::kill(pid, SIGKILL);
        if (fd >= 0)
            close(fd);
        return;
    }
    if (fd < 0) {
        _log.line("context %u: no process", token);
        context->replacing = false;
        gone(*context, true);
        return;
    }
    context->pid = pid;
    context->channel = std::make_unique<Channel>(fd);
    if (context->replacing) {
        // It runs its predecessor's input again, up to the font work that
        // ran too long; what came since follows, as it came.
        context->replacing = false;
        // These frames go straight to the channel. Through post() the log would be recorded a
        // second time and framesPosted would no longer agree with it.
        context->channel->post(kSetup, context->setup);
        context->channel->post(kTakeOver, context->takeOver);
        context->takeOver.clear();
        for (auto& [type, payload] : context->log)
            context->channel->post(type, payload);
        _log.line("context %u pid=%d replaces its process, %zu frames to run again", token,
                  int(pid), context->log.size());
        return;
    }
    // The setup is at the front, followed by what came in order. Those frames were recorded when
    // they were queued, so they are not recorded again here.
    for (auto& [type, payload] : context->waiting)
        context->channel->post(type, payload);
    context->waiting.clear();
    _log.line("context %u pid=%d", token, int(pid));
}

void AgentContexts::zygoteReadiness()
{
    // No process will come for a context still without a channel, whether new or being replaced,
    // so its client is told that it has ended.
    if (_incubator.failed()) {
        std::vector<uint32_t> waiting;
        for (auto& [id, context] : _contexts)
            if (!context.channel && !context.zombie)
                waiting.push_back(id);
        for (uint32_t id : waiting)
            gone(_contexts[id], true);
    }
    _census.start(_incubator, kCensusTokens);
}

// Lists the descriptors to wait on, each with the token to pass to service(). A context still
// waiting for its process has none; write readiness is asked for when its channel has output left
// to send.
void AgentContexts::watches(std::vector<Watch>* out) const
{
    for (int t = 0; t < FontCensus::kTakers; ++t)
        if (_census.fd(FontCensus::Taker(t)) >= 0)
            out->push_back({_census.fd(FontCensus::Taker(t)), false, kCensusTokens[t]});
    for (const auto& [id, context] : _contexts)
        if (context.channel)
            out->push_back({context.channel->fd(), context.channel->wantsWrite(), id});
}

void AgentContexts::service(uint32_t token, short revents)
{
    for (int t = 0; t < FontCensus::kTakers; ++t)
        if (token == kCensusTokens[t]) {
            _census.service(FontCensus::Taker(t));
            return;
        }
    Context* context = contextById(token);
    if (!context || !context->channel)
        return;
    bool alive = true;
    // The data is read before an end of the connection is acted on, so frames sent just before the
    // process exited are still handled below.
    if (revents & (POLLIN | POLLHUP | POLLERR))
        alive = context->channel->receive();
    // transmit() stands first so that it runs even when receive() has already failed.
    if (revents & POLLOUT)
        alive = context->channel->transmit() && alive;
    Frame frame;
    // The channel is tested on every pass, since a frame such as kFailed makes handle() close it.
    while (context->channel && context->channel->next(&frame))
        handle(*context, frame);
    // For a process that announced its own end with kStatus the context is a zombie by now, so
    // gone() sends no second report.
    if (!alive && context->channel) {
        context->channel.reset();
        context->pid = 0;
        gone(*context, true);
    }
}

// Handles what the processes have already sent, without waiting for more. Hang-ups and errors are
// reported by poll() even though only POLLIN is asked for.
void AgentContexts::catchUp()
{
    std::vector<Watch> all;
    watches(&all);
    std::vector<pollfd> fds;
    for (const Watch& watch : all)
        fds.push_back({watch.fd, POLLIN, 0});
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < all.size(); ++i)
        if (fds[i].revents)
            service(all[i].token, fds[i].revents);
}

void AgentContexts::handle(Context& context, const Frame& frame)
{
    Reader in(frame.payload);
    switch (frame.type) {
    case kStarted:
        _log.line("context %u started", context.id);
        break;
    case kFailed: {
        std::string problem = in.str(4096);
        _log.line("context %u did not start: %s", context.id, problem.c_str());
        kill(context);
        gone(context, true);
        break;
    }
    case kStatus:
        // It quit, and said so itself; its process ends on its own.
        if (in.u32() == kZombie) {
            // Forgetting the pid keeps kill() and expire() away from a process that is already
            // ending. Fences it still owes are dropped by gone() when its channel closes.
            context.zombie = true;
            context.pid = 0;
            finishSyncs();
        }
        break;
    case kDone:
        ++context.done;
        break;
    case kSpare:
        takeSpare(context, frame);
        break;
    case kFenced: {
        uint32_t token = in.u32();
        if (in.ok())
            fenced(token);
        break;
    }
    case kDefineName: {
        uint32_t index = in.u32();
        std::string name = in.str(4096);
        if (!in.ok())
            break;
        // Kept for contexts created later in this space. The living ones get it through post(), so
        // it also lands in their logs and comes at the same place when their input is run again.
        context.space->userNames[index] = name;
        for (auto& [id, other] : _contexts)
            if (id != context.id && other.space == context.space)
                post(other, kUserName, frame.payload, nullptr);
        break;
    }
    case kShareFont: {
        // Fonts as data, each with its names, shared all together or none
        // (what does not read as a font, a name the registry does not take,
        // its bound): the context waits for the verdict.
        std::vector<SharedFontData> fonts;
        uint32_t count = in.u32();
        // Once `ok` is false both loops stop and nothing is shared. If the second of three fonts
        // does not read as one, the first two are logged as not shared and the third is not read.
        bool ok = in.ok() && count <= 1024;
        for (uint32_t f = 0; ok && f < count; ++f) {
            SharedFontData font;
            uint32_t names = in.u32();
            ok = in.ok() && names <= 1024;
            for (uint32_t i = 0; ok && i < names; ++i) {
                font.names.push_back(in.str(4096));
                ok = in.ok();
            }
            font.data = in.str();
            ok = ok && in.ok() && fontDataValid(font.data);
            fonts.push_back(std::move(font));
        }
        ok = ok && _fonts.share(fonts);
        for (const SharedFontData& font : fonts)
            for (const std::string& name : font.names)
                _log.line("%s font %.200s from context %u (%zu bytes)",
                          ok ? "shared" : "not shared", name.c_str(), context.id, font.data.size());
        _log.line("shared fonts hold %zu bytes", _fonts.bytes());
        // Not remembered as an answer: a replacement that runs this input again sends the fonts
        // again and gets a new verdict.
        post(context, kAnswer, Writer().str(ok ? "ok" : "refused").bytes(), nullptr);
        break;
    }
    case kUnshareFont: {
        std::string name = in.str(4096);
        if (in.ok())
            _fonts.unshare(name);
        break;
    }
    case kAsk: {
        std::string question = in.str(64);
        std::string argument = in.str(4096);
        if (in.ok())
            answer(context, question, argument);
        break;
    }
    default:
        break;
    }
}

void AgentContexts::answer(Context& context, const std::string& question,
                           const std::string& argument)
{
    // `answered` is the place of the next answer to give again. In normal running it equals the
    // number of answers, so this is skipped; replace() sets it to 0. With three answers kept and
    // `answered` at 1, a question that matches the second gets that answer and moves it to 2.
    if (context.logged && context.answered < context.answers.size()) {
        // A replacement running its predecessor's input again: the fonts
        // shared since may not change what that input did.
        const Context::Answered& before = context.answers[context.answered];
        if (before.question == question && before.argument == argument) {
            ++context.answered;
            post(context, kAnswer, Writer().str(before.answer).bytes(), nullptr);
            return;
        }
        // It went another way: what its predecessor was told holds no more.
        while (context.answers.size() > context.answered) {
            context.logBytes -= context.answers.back().bytes();
            context.answers.pop_back();
        }
    }
    if (question == "lookup") {
        giveAnswer(context, question, argument, _fonts.data(argument));
    } else if (question == "fonts") {
        // The census may not be taken yet: the context waits for its answer.
        uint32_t id = context.id, incarnation = context.incarnation;
        // The callback holds the id and not the reference, because the context may have been
        // destroyed before the census is done.
        _census.whenTaken([this, id, incarnation, question, argument] {
            // A process that replaced the asking one asks again itself.
            Context* asking = contextById(id);
            if (asking && asking->incarnation == incarnation)
                giveAnswer(*asking, question, argument, _fonts.names(argument, _census.names()));
        });
    } else {
        // A question not known here still gets an empty answer, so that the process does not wait
        // for good.
        giveAnswer(context, question, argument, "");
    }
}

// ---- Font work that runs too long ----

void AgentContexts::expire()
{
    long long now = FontWatch::now();
    std::vector<uint32_t> late;
    for (const auto& [id, context] : _contexts) {
        long long since = FontWatch::since(id);
        if (context.pid > 0 && since > 0 && now - since >= kFontWorkMs)
            late.push_back(id);
    }
    for (uint32_t id : late) {
        Context& context = _contexts[id];
        // Stopped first, so that work which ends just now is not taken for
        // work that did not.
        ::kill(context.pid, SIGSTOP);
        // Read again now that the process stands still: the work seen above may have ended between
        // that reading and the stop.
        long long since = FontWatch::since(id);
        if (since > 0 && FontWatch::now() - since >= kFontWorkMs) {
            // SIGKILL ends a stopped process too, so replace() need not let it continue first.
            replace(context);
        } else {
            ::kill(context.pid, SIGCONT);
        }
    }
}

// Gives the milliseconds until expire() should next look, or -1 for no limit. At 10000, a context
// running without font work is due at 10500, which gives 500; one already overdue gives 0.
int AgentContexts::nextExpiry() const
{
    long long now = FontWatch::now(), soonest = -1;
    for (const auto& [id, context] : _contexts) {
        if (context.pid <= 0)
            continue;
        long long since = FontWatch::since(id);
        // Work may begin at any time while a context runs: it is looked at
        // again now and then.
        long long at = since > 0 ? since + kFontWorkMs : context.status() == 1 ? now + 500 : -1;
        if (at >= 0 && (soonest < 0 || at < soonest))
            soonest = at;
    }
    return soonest < 0 ? -1 : int(std::max(0LL, soonest - now));
}

void AgentContexts::takeSpare(Context& context, const Frame& frame)
{
    Reader in(frame.payload);
    pid_t pid = pid_t(in.u32());
    // The counts are 64 bits wide and come as two words, low word first: 5 and then 1 make
    // 4294967301. The reads must stay in this order.
    uint64_t seen = in.u32();
    seen |= uint64_t(in.u32()) << 32;
    uint64_t work = in.u32();
    work |= uint64_t(in.u32()) << 32;
    uint64_t asked = in.u32();
    asked |= uint64_t(in.u32()) << 32;
    // Taken before the checks, so that a descriptor that came with a refused frame is closed and
    // not left in the channel.
    int fd = context.channel ? context.channel->takeFd() : -1;
    // The spare must stand within what the log can make good. With logBase 100 and 140 frames
    // posted, one that has seen 120 will do; at 90 it lacks frames already dropped, and 150 were
    // never posted. Its answers are held to the same kind of range.
    if (!in.ok() || fd < 0 || seen < context.logBase || seen > context.framesPosted ||
        (context.logged &&
         (asked < context.answersBase || asked - context.answersBase > context.answered))) {
        if (fd >= 0)
            close(fd);
        return;
    }
    if (!context.logged && seen == context.framesPosted) {
        // It has seen all there is: a log begins afresh after it.
        context.logged = true;
        context.logBase = seen;
        context.answersBase = asked;
        context.answered = 0;
    }
    if (!context.logged) {
        // Frames posted after the ones it saw were not kept, so it could not catch up.
        close(fd);
        return;
    }
    // The last spare goes (its channel closed, it ends): this one has seen more.
    Context::Spare& spare = context.spare;
    spare.channel = std::make_unique<Channel>(fd);
    spare.pid = pid;
    spare.framesSeen = seen;
    spare.fontWork = work;
    // With logBase 100 and seen 120, the first 20 frames go and logBase becomes 120, equal to
    // framesSeen, which replace() requires. The log is then just what this spare has yet to run.
    while (context.logBase < seen && !context.log.empty()) {
        context.logBytes -= context.log.front().second.size() + 8;
        context.log.pop_front();
        ++context.logBase;
    }
    // `answered` counts from answersBase and must move with it: with base 4, answered 3 and asked
    // 6, two answers go, leaving base 6 and answered 1.
    while (context.answersBase < asked && !context.answers.empty()) {
        context.logBytes -= context.answers.front().bytes();
        context.answers.pop_front();
        ++context.answersBase;
        --context.answered;
    }
    _log.line("context %u: a spare, pid %d, has seen %llu frames", context.id, int(pid),
              (unsigned long long)seen);
    // Work given up before it was made is not run again.
    std::vector<uint64_t> later;
    // With 3 and 7 given up and a spare made at work 5, only 7 is kept, as the spare is already
    // past 3.
    for (uint64_t given : context.givenUp)
        if (given > work)
            later.push_back(given);
    context.givenUp.swap(later);
}

// Tells a process taking over how far its predecessor got, where the log begins, how many frames
// to run again and which font work to skip. The log's size is taken now: frames logged later,
// while a new process is awaited, follow as new input and are not in the count.
std::string AgentContexts::takeOverPayload(const Context& context, uint64_t ran) const
{
    Writer out;
    out.u32(uint32_t(ran)).u32(uint32_t(ran >> 32));
    out.u32(uint32_t(context.logBase)).u32(uint32_t(context.logBase >> 32));
    out.u32(uint32_t(context.log.size()));
    out.u32(uint32_t(context.givenUp.size()));
    for (uint64_t work : context.givenUp)
        out.u32(uint32_t(work)).u32(uint32_t(work >> 32));
    return out.bytes();
}

void AgentContexts::replace(Context& context)
{
    uint32_t id = context.id;
    // What the old process was doing and how far it got must be read before it is ended and its
    // watch cleared.
    uint64_t giveUp = FontWatch::work(id);
    uint64_t ran = Tally::counts(id) ? Tally::ran(id) : context.done;
    _log.line("context %u: font work %llu ran over %lld ms: its process %d is ended", id,
              (unsigned long long)giveUp, kFontWorkMs, int(context.pid));
    // Moved out first, because kill() also discards the context's spare.
    Context::Spare spare = std::move(context.spare);
    kill(context);
    FontWatch::clear(id);
    // A census answer still awaited for the old process is dropped when its callback sees another
    // incarnation.
    ++context.incarnation;
    // Its replacement asks again what it was answered since the log began.
    context.answered = 0;
    // What it runs again holds all the work given up so far: it is given up
    // again.
    context.givenUp.push_back(giveUp);
    // The spare can carry on only if the log begins right where it stopped.
    if (context.logged && spare.channel && spare.framesSeen == context.logBase) {
        context.pid = spare.pid;
        context.channel = std::move(spare.channel);
        bool alive = context.channel->post(kTakeOver, takeOverPayload(context, ran));
        for (auto& [type, payload] : context.log)
            alive = alive && context.channel->post(type, payload);
        _log.line("context %u pid=%d: its spare takes over, %zu frames to run again", id,
                  int(context.pid), context.log.size());
        // If a post failed, the spare is gone as well, and a new process is tried below.
        if (alive)
            return;
        context.channel.reset();
        context.pid = 0;
    }
    // Without a spare, a new process runs all the context's input again.
    if (!context.logged || context.logBase > 0 || context.answersBase > 0) {
        // A new process knows nothing, so it needs the log from the very first frame and answer.
        // With logBase 120 the first 120 frames are gone, and the context ends as a zombie.
        gone(context, true);
        return;
    }
    context.takeOver = takeOverPayload(context, ran);
    // Until spawned() clears it, this keeps post() from queueing in `waiting` what the log already
    // holds.
    context.replacing = true;
    _incubator.spawnContext(id);
}

// ---- Lifetimes ----

void AgentContexts::kill(Context& context)
{
    // Ends the process but leaves the record: callers either follow with gone() or give the
    // context another process. A pid of 0 is skipped, as kill() would take it for the agent's own
    // process group.
    if (context.pid > 0)
        ::kill(context.pid, SIGKILL);
    context.pid = 0;
    context.channel.reset();
    // Its spare ends with its channel.
    context.spare = Context::Spare{};
}

void AgentContexts::gone(Context& context, bool report)
{
    // May be called again for a context that is already a zombie; the client is told the first
    // time at most.
    bool wasZombie = context.zombie;
    context.zombie = true;
    context.waiting.clear();
    // Its fences will never come: syncs waiting for them go on without.
    for (auto it = _fences.begin(); it != _fences.end();) {
        if (it->second == context.id) {
            for (auto& [connection, waits] : _syncs)
                for (SyncWait& wait : waits)
                    wait.fences.erase(it->first);
            it = _fences.erase(it);
        } else {
            ++it;
        }
    }
    if (report && !wasZombie && context.sink &&
        ((context.mask | context.nextMask) & statusMaskBit(kZombie))) {
        uint32_t words[5] = {uint32_t(kZombie), context.sinkXid, 0, 0, 0};
        context.sink->link->send(context.sink->clientWindow, DisplayLink::PSStatus, words);
        context.sink->link->flush();
        _log.line("message conn=%d PSSTATUS cxid=0x%x status=3", context.sink->id(),
                  context.sinkXid);
    }
    finishSyncs();
}

// The client gets no status message, as it asked for this or has left. The record is erased last,
// since the steps before still use it; aliases that other connections hold go too.
void AgentContexts::destroy(uint32_t id)
{
    Context* context = contextById(id);
    if (!context)
        return;
    kill(*context);
    gone(*context, false);
    for (auto x = _contextXids.begin(); x != _contextXids.end();)
        x = x->second == id ? _contextXids.erase(x) : std::next(x);
    _contexts.erase(id);
}

// Stores the number beside the one pause() keeps. It comes by way of the display and not a
// connection, so the lookup is by link; one for an unknown XID is only logged.
void AgentContexts::resumed(DisplayLink& link, uint32_t cxid, uint32_t number)
{
    _log.line("message RESUME cxid=0x%x pause=%u", cxid, number);
    auto it = _contextXids.find({&link, cxid});
    if (it == _contextXids.end())
        return;
    if (Context* context = contextById(it->second))
        context->resumedAt = number;
}

void AgentContexts::closed(Connection& connection)
{
    std::vector<uint32_t> doomed;
    for (auto& [id, context] : _contexts) {
        // Contexts this client created end with it. One it merely used goes back to its creator,
        // and the process is told so, since the sink must not go on pointing at a connection that
        // is closing.
        if (context.creator == &connection) {
            doomed.push_back(id);
        } else if (context.sink == &connection) {
            context.sink = context.creator;
            context.sinkXid = context.creatorXid;
            Writer payload;
            payload << sinkOf(context);
            post(context, kSink, payload.bytes(), nullptr);
        }
    }
    for (uint32_t id : doomed)
        destroy(id);
    // Its names for others' contexts go with it, as an X client's resources do.
    for (uint32_t alias : connection.adopted)
        _contextXids.erase({connection.link, alias});
    // Only the name goes: the space itself lives on while a context of another client holds it.
    for (auto it = _spaces.begin(); it != _spaces.end();)
        it = it->second.creator == &connection ? _spaces.erase(it) : std::next(it);
    // Comes after the contexts are destroyed, as that runs finishSyncs(), which may still answer
    // this client. Left in place, the entry would keep a pointer to a connection that no longer
    // exists.
    _syncs.erase(&connection);
}

}  // namespace dpsagent
