#include "Requests.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace dpsagent {

const char* const Requests::kFloatFormat = "IEEE";

namespace {

const char* const kNotifyKinds[] = {"kill", "interrupt", "unfreeze"};

const char* noteName(uint32_t note)
{
    switch (note) {
    case kNoteGCFreed: return "gcfreed";
    case kNoteSync: return "sync";
    case kNotePause: return "pause";
    default: return "unknown";
    }
}

}  // namespace

uint32_t Requests::Request::word(size_t offset) const
{
    return offset + 4 <= size ? order->get32(data + offset) : 0;
}

Requests::Requests(RequestLog& log) : _log(log) {}

Requests::~Requests()
{
    // Contexts go before the links they draw through.
    _contexts.clear();
}

const Requests::Entry* Requests::find(uint8_t major, uint8_t minor) const
{
    struct Row {
        uint8_t major, minor;
        Entry entry;
    };
    static const Row table[] = {
        {kDpsMajor, kInit, {"Init", 8, &Requests::init}},
        {kDpsMajor, kCreateContext, {"CreateContext", 76, &Requests::createContext}},
        {kDpsMajor, kCreateSecureContext, {"CreateSecureContext", 76, &Requests::createContext}},
        {kDpsMajor, kCreateSpace, {"CreateSpace", 8, &Requests::createSpace}},
        {kDpsMajor, kGiveInput, {"GiveInput", 12, &Requests::giveInput}},
        {kDpsMajor, kGetStatus, {"GetStatus", 12, &Requests::getStatus}},
        {kDpsMajor, kDestroySpace, {"DestroySpace", 8, &Requests::destroySpace}},
        {kDpsMajor, kReset, {"Reset", 8, &Requests::reset}},
        {kDpsMajor, kNotifyContext, {"NotifyContext", 12, &Requests::notifyContext}},
        {kDpsMajor, kCreateContextFromID, {"CreateContextFromID", 12, &Requests::createContextFromID}},
        {kDpsMajor, kXIDFromContext, {"XIDFromContext", 8, &Requests::xidFromContext}},
        {kDpsMajor, kContextFromXID, {"ContextFromXID", 8, &Requests::contextFromXID}},
        {kDpsMajor, kSetStatusMask, {"SetStatusMask", 20, &Requests::setStatusMask}},
        {kDpsMajor, kNotifyWhenReady, {"NotifyWhenReady", 24, &Requests::notifyWhenReady}},
        {kAgentMajor, kCAPNotify, {"CAPNotify", 20, &Requests::capNotify}},
        {kAgentMajor, kSetArg, {"SetArg", 12, &Requests::setArg}},
        {kCoreChangeGC, 0, {"ChangeGC", 12, &Requests::changeGC}},
        {kCoreFreeGC, 0, {"FreeGC", 8, &Requests::freeGC}},
    };
    for (const Row& row : table) {
        // Core requests carry no minor opcode.
        bool core = row.major == kCoreChangeGC || row.major == kCoreFreeGC;
        if (row.major == major && (core || row.minor == minor))
            return &row.entry;
    }
    return nullptr;
}

bool Requests::process(Connection& connection)
{
    std::string& input = connection.input();
    size_t used = 0;
    bool keep = true;
    while (input.size() - used >= 4) {
        const uint8_t* head = reinterpret_cast<const uint8_t*>(input.data()) + used;
        size_t length = size_t(connection.order.get16(head + 2)) * 4;
        if (length == 0) {
            // Without a length nothing after it can be found: give up the client.
            _log.line("request conn=%d zero length: closing", connection.id());
            keep = false;
            break;
        }
        if (input.size() - used < length)
            break;
        Request request{head[0], head[1], head, length, uint16_t(connection.sequence + 1), nullptr};
        request.order = &connection.order;
        const Entry* entry = find(request.major, request.minor);
        Outcome outcome = Outcome::Done;
        if (!entry) {
            _log.line("request conn=%d seq=%u unknown major=%u minor=%u", connection.id(),
                      unsigned(request.sequence), unsigned(request.major), unsigned(request.minor));
            error(connection, request, kBadRequest, 0);
        } else if (length < entry->minimum) {
            _log.line("request conn=%d seq=%u %s too short (%zu bytes)", connection.id(),
                      unsigned(request.sequence), entry->name, length);
            error(connection, request, kBadLength, 0);
        } else {
            outcome = (this->*(entry->handler))(connection, request);
        }
        if (outcome == Outcome::Stall) {
            connection.stalled = true;
            break;
        }
        connection.stalled = false;
        ++connection.sequence;
        used += length;
    }
    input.erase(0, used);
    return keep;
}

void Requests::error(Connection& connection, const Request& request, uint8_t code,
                     uint32_t resource)
{
    _log.line("error conn=%d seq=%u code=%u resource=0x%x", connection.id(),
              unsigned(request.sequence), unsigned(code), resource);
    connection.queue(errorUnit(connection.order, code, request.sequence, resource, request.major,
                               request.minor));
}

void Requests::reply(Connection& connection, const Request& request, uint8_t byte1,
                     std::initializer_list<uint32_t> words, const std::string& extra)
{
    uint32_t values[6] = {};
    size_t i = 0;
    for (uint32_t w : words)
        if (i < 6)
            values[i++] = w;
    connection.queue(replyUnit(connection.order, request.sequence, byte1, values, extra));
}

Requests::ContextEntry* Requests::contextByXid(Connection& connection, uint32_t xid)
{
    auto it = _contextXids.find({connection.link, xid});
    if (it == _contextXids.end())
        return nullptr;
    auto entry = _contexts.find(it->second);
    return entry == _contexts.end() ? nullptr : &entry->second;
}

Requests::ContextEntry* Requests::entryOf(Context& context)
{
    auto it = _contexts.find(context.id());
    return it == _contexts.end() ? nullptr : &it->second;
}

uint32_t Requests::spaceXid(DisplayLink* link, const Space& space) const
{
    for (const auto& [key, entry] : _spaces)
        if (key.first == link && entry.space.get() == &space)
            return key.second;
    return 0;
}

// ---- Display PostScript requests ----

Requests::Outcome Requests::init(Connection& connection, const Request& request)
{
    _log.line("request conn=%d seq=%u Init version=%u", connection.id(), unsigned(request.sequence),
              request.word(4));
    std::string name = kFloatFormat;
    reply(connection, request, 0, {kDpsVersion, kNumberFormat, uint32_t(name.size())}, name);
    return Outcome::Done;
}

Requests::Outcome Requests::createContext(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint32_t sxid = request.word(8);
    Binding binding;
    binding.drawable = request.word(12);
    binding.gc = request.word(16);
    binding.x = int16_t(request.order->get16(request.data + 20));
    binding.y = int16_t(request.order->get16(request.data + 22));
    // Colour cube and gray ramp, kept as setXgcdrawablecolor shows them.
    uint32_t colormap = request.word(28);
    binding.color = {int32_t(request.word(60)), int32_t(request.word(64)), int32_t(request.word(68)),
                     int32_t(request.word(32)), int32_t(request.word(36)), int32_t(request.word(40)),
                     int32_t(request.word(44)), int32_t(request.word(48)), int32_t(request.word(52)),
                     int32_t(request.word(56)), int32_t(colormap),         int32_t(request.word(72))};
    _log.line("request conn=%d seq=%u %s cxid=0x%x sxid=0x%x drawable=0x%x gc=0x%x x=%d y=%d "
              "colormap=0x%x",
              connection.id(), unsigned(request.sequence),
              request.minor == kCreateSecureContext ? "CreateSecureContext" : "CreateContext", cxid,
              sxid, binding.drawable, binding.gc, binding.x, binding.y, colormap);
    DisplayLink* link = connection.link;
    if (_contextXids.count({link, cxid})) {
        error(connection, request, kBadIDChoice, cxid);
        return Outcome::Done;
    }
    // The raster covers the screen, or the drawable when it is larger.
    Display* display = link->display();
    int width = DisplayWidth(display, DefaultScreen(display));
    int height = DisplayHeight(display, DefaultScreen(display));
    if (binding.drawable) {
        DisplayLink::Trap trap(*link);
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(display, binding.drawable, &root, &x, &y, &w, &h, &border, &depth);
        if (trap.failed()) {
            error(connection, request, kBadDrawable, binding.drawable);
            return Outcome::Done;
        }
        for (int s = 0; s < ScreenCount(display); ++s)
            if (RootWindow(display, s) == root) {
                width = DisplayWidth(display, s);
                height = DisplayHeight(display, s);
            }
        width = std::max(width, int(w));
        height = std::max(height, int(h));
    }
    std::shared_ptr<Space> space;
    auto existing = _spaces.find({link, sxid});
    if (existing != _spaces.end()) {
        space = existing->second.space;
    } else {
        space = std::make_shared<Space>();
        space->id = _nextSpaceId++;
        _spaces[{link, sxid}] = SpaceEntry{space, &connection};
    }
    uint32_t id = _nextContextId++;
    auto context = std::make_unique<Context>(*this, id, space, *link);
    std::string problem;
    if (!context->start(binding, width, height, &problem)) {
        _log.line("context %u did not start: %s", id, problem.c_str());
        if (existing == _spaces.end())
            _spaces.erase({link, sxid});
        error(connection, request, kBadAlloc, cxid);
        return Outcome::Done;
    }
    ContextEntry& entry = _contexts[id];
    entry.context = std::move(context);
    entry.creator = entry.sink = &connection;
    entry.creatorXid = entry.sinkXid = cxid;
    _contextXids[{link, cxid}] = id;
    reply(connection, request, 0, {id});
    return Outcome::Done;
}

Requests::Outcome Requests::createSpace(Connection& connection, const Request& request)
{
    uint32_t sxid = request.word(4);
    _log.line("request conn=%d seq=%u CreateSpace sxid=0x%x", connection.id(),
              unsigned(request.sequence), sxid);
    if (_spaces.count({connection.link, sxid})) {
        error(connection, request, kBadIDChoice, sxid);
        return Outcome::Done;
    }
    auto space = std::make_shared<Space>();
    space->id = _nextSpaceId++;
    _spaces[{connection.link, sxid}] = SpaceEntry{space, &connection};
    return Outcome::Done;
}

Requests::Outcome Requests::giveInput(Connection& connection, const Request& request)
{
    uint32_t count = request.word(4);
    uint32_t cxid = request.word(8);
    ContextEntry* entry = contextByXid(connection, cxid);
    if (entry && entry->context->paused()) {
        if (!connection.stalled)
            _log.line("hold conn=%d seq=%u GiveInput cxid=0x%x until resumed", connection.id(),
                      unsigned(request.sequence), cxid);
        return Outcome::Stall;
    }
    _log.line("request conn=%d seq=%u GiveInput cxid=0x%x bytes=%u", connection.id(),
              unsigned(request.sequence), cxid, count);
    if (size_t(count) > request.size - 12) {
        error(connection, request, kBadLength, cxid);
        return Outcome::Done;
    }
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    entry->sink = &connection;
    entry->sinkXid = cxid;
    entry->context->giveInput(reinterpret_cast<const char*>(request.data + 12), count);
    return Outcome::Done;
}

Requests::Outcome Requests::getStatus(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    ContextEntry* entry = contextByXid(connection, cxid);
    _log.line("request conn=%d seq=%u GetStatus cxid=0x%x status=%d", connection.id(),
              unsigned(request.sequence), cxid, entry ? entry->context->status() : 0);
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    reply(connection, request, uint8_t(entry->context->status()), {});
    return Outcome::Done;
}

Requests::Outcome Requests::destroySpace(Connection& connection, const Request& request)
{
    uint32_t sxid = request.word(4);
    _log.line("request conn=%d seq=%u DestroySpace sxid=0x%x", connection.id(),
              unsigned(request.sequence), sxid);
    auto it = _spaces.find({connection.link, sxid});
    if (it == _spaces.end()) {
        error(connection, request, kBadSpace, sxid);
        return Outcome::Done;
    }
    std::shared_ptr<Space> space = it->second.space;
    _spaces.erase(it);
    std::vector<uint32_t> doomed;
    for (auto& [id, entry] : _contexts)
        if (entry.context->sharedSpace() == space)
            doomed.push_back(id);
    for (uint32_t id : doomed)
        destroyContext(id);
    return Outcome::Done;
}

Requests::Outcome Requests::reset(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    _log.line("request conn=%d seq=%u Reset cxid=0x%x", connection.id(), unsigned(request.sequence),
              cxid);
    ContextEntry* entry = contextByXid(connection, cxid);
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    entry->context->reset();
    return Outcome::Done;
}

Requests::Outcome Requests::notifyContext(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint8_t kind = request.data[8];
    _log.line("request conn=%d seq=%u NotifyContext cxid=0x%x %s", connection.id(),
              unsigned(request.sequence), cxid, kind < 3 ? kNotifyKinds[kind] : "unknown");
    ContextEntry* entry = contextByXid(connection, cxid);
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    switch (kind) {
    case 0:
        entry->sink = &connection;
        entry->sinkXid = cxid;
        entry->context->kill();
        break;
    case 1:
        entry->context->interrupt();
        break;
    case 2:
        break;  // contexts here never freeze
    default:
        error(connection, request, kBadValue, kind);
    }
    return Outcome::Done;
}

Requests::Outcome Requests::createContextFromID(Connection& connection, const Request& request)
{
    uint32_t id = request.word(4);
    uint32_t cxid = request.word(8);
    _log.line("request conn=%d seq=%u CreateContextFromID id=%u cxid=0x%x", connection.id(),
              unsigned(request.sequence), id, cxid);
    auto it = _contexts.find(id);
    if (it == _contexts.end()) {
        error(connection, request, kBadContext, id);
        return Outcome::Done;
    }
    if (_contextXids.count({connection.link, cxid})) {
        error(connection, request, kBadIDChoice, cxid);
        return Outcome::Done;
    }
    _contextXids[{connection.link, cxid}] = id;
    reply(connection, request, 0, {spaceXid(connection.link, it->second.context->space())});
    return Outcome::Done;
}

Requests::Outcome Requests::xidFromContext(Connection& connection, const Request& request)
{
    uint32_t id = request.word(4);
    _log.line("request conn=%d seq=%u XIDFromContext id=%u", connection.id(),
              unsigned(request.sequence), id);
    auto it = _contexts.find(id);
    if (it == _contexts.end() || it->second.creator->link != connection.link) {
        reply(connection, request, 0, {0, 0});
        return Outcome::Done;
    }
    reply(connection, request, 0,
          {it->second.creatorXid, spaceXid(connection.link, it->second.context->space())});
    return Outcome::Done;
}

Requests::Outcome Requests::contextFromXID(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    _log.line("request conn=%d seq=%u ContextFromXID cxid=0x%x", connection.id(),
              unsigned(request.sequence), cxid);
    ContextEntry* entry = contextByXid(connection, cxid);
    reply(connection, request, 0, {entry ? entry->context->id() : 0});
    return Outcome::Done;
}

Requests::Outcome Requests::setStatusMask(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint32_t enable = request.word(8), disable = request.word(12), next = request.word(16);
    _log.line("request conn=%d seq=%u SetStatusMask cxid=0x%x enable=%u disable=%u next=%u",
              connection.id(), unsigned(request.sequence), cxid, enable, disable, next);
    ContextEntry* entry = contextByXid(connection, cxid);
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    entry->context->setStatusMask(enable, disable, next);
    return Outcome::Done;
}

Requests::Outcome Requests::notifyWhenReady(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint32_t values[4] = {request.word(8), request.word(12), request.word(16), request.word(20)};
    ContextEntry* entry = contextByXid(connection, cxid);
    if (entry && entry->context->paused())
        return Outcome::Stall;  // ready once the input before it has run
    _log.line("request conn=%d seq=%u NotifyWhenReady cxid=0x%x values=%u,%u,%u,%u",
              connection.id(), unsigned(request.sequence), cxid, values[0], values[1], values[2],
              values[3]);
    if (!entry) {
        error(connection, request, kBadContext, cxid);
        return Outcome::Done;
    }
    // Input runs as it comes, so everything sent before this has run.
    entry->sink = &connection;
    entry->sinkXid = cxid;
    contextReady(*entry->context, values);
    return Outcome::Done;
}

// ---- Agent requests ----

Requests::Outcome Requests::capNotify(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4), note = request.word(8), data = request.word(12);
    _log.line("request conn=%d seq=%u CAPNotify %s cxid=0x%x data=%u", connection.id(),
              unsigned(request.sequence), noteName(note), cxid, data);
    switch (note) {
    case kNoteGCFreed:
        connection.link->freeGC(data);
        break;
    case kNoteSync: {
        // Every earlier request has been handled and its drawing queued on
        // the same X connection ahead of this message.
        uint32_t words[5] = {data, 0, 0, 0, 0};
        connection.link->send(connection.clientWindow, DisplayLink::Sync, words);
        _log.line("message conn=%d SYNC data=%u", connection.id(), data);
        break;
    }
    case kNotePause:
        if (ContextEntry* entry = contextByXid(connection, cxid))
            entry->context->pause(data);
        break;
    default:
        error(connection, request, kBadValue, note);
    }
    return Outcome::Done;
}

Requests::Outcome Requests::setArg(Connection& connection, const Request& request)
{
    // The two agent arguments mean nothing to this agent; they are recorded.
    _log.line("request conn=%d seq=%u SetArg arg=%u value=%u", connection.id(),
              unsigned(request.sequence), request.word(4), request.word(8));
    return Outcome::Done;
}

Requests::Outcome Requests::changeGC(Connection& connection, const Request& request)
{
    uint32_t gc = request.word(4);
    uint32_t mask = request.word(8) & 0x7fffff;
    std::vector<uint32_t> values;
    size_t at = 12;
    for (int bit = 0; bit < 23; ++bit)
        if (mask & (1u << bit)) {
            if (at + 4 > request.size) {
                error(connection, request, kBadLength, gc);
                return Outcome::Done;
            }
            values.push_back(request.word(at));
            at += 4;
        }
    XGCValues v{};
    bool rects = false;
    size_t next = 0;
    for (int bit = 0; bit < 23; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        uint32_t value = values[next++];
        switch (bit) {
        case 0: v.function = int(value); break;
        case 1: v.plane_mask = value; break;
        case 2: v.foreground = value; break;
        case 3: v.background = value; break;
        case 15: v.subwindow_mode = int(value); break;
        case 17: v.clip_x_origin = int(int32_t(value)); break;
        case 18: v.clip_y_origin = int(int32_t(value)); break;
        case 19: v.clip_mask = value; break;
        case 22: rects = value != 0; break;  // not an arc mode: the clip is rectangles
        default: break;
        }
    }
    _log.line("request conn=%d seq=%u ChangeGC gc=0x%x mask=0x%x planemask=0x%lx subwindow=%d "
              "clip=%d,%d clipmask=0x%lx rects=%d",
              connection.id(), unsigned(request.sequence), gc, mask, v.plane_mask,
              v.subwindow_mode, v.clip_x_origin, v.clip_y_origin, v.clip_mask, rects ? 1 : 0);
    connection.link->changeGC(gc, mask & ~(1u << 22), v, rects);
    return Outcome::Done;
}

Requests::Outcome Requests::freeGC(Connection& connection, const Request& request)
{
    uint32_t gc = request.word(4);
    _log.line("request conn=%d seq=%u FreeGC gc=0x%x", connection.id(), unsigned(request.sequence),
              gc);
    connection.link->freeGC(gc);
    return Outcome::Done;
}

// ---- Results of contexts ----

void Requests::contextOutput(Context& context, const std::string& bytes)
{
    ContextEntry* entry = entryOf(context);
    if (!entry || !entry->sink)
        return;
    Connection& sink = *entry->sink;
    sink.link->sendOutput(sink.clientWindow, sink.order.bigEndian, entry->sinkXid, bytes.data(),
                          bytes.size());
    _log.line("message conn=%d PSOUTPUT cxid=0x%x bytes=%zu", sink.id(), entry->sinkXid,
              bytes.size());
}

void Requests::contextStatus(Context& context, int status)
{
    ContextEntry* entry = entryOf(context);
    if (!entry || !entry->sink)
        return;
    uint32_t words[5] = {uint32_t(status), entry->sinkXid, 0, 0, 0};
    entry->sink->link->send(entry->sink->clientWindow, DisplayLink::PSStatus, words);
    _log.line("message conn=%d PSSTATUS cxid=0x%x status=%d", entry->sink->id(), entry->sinkXid,
              status);
}

void Requests::contextReady(Context& context, const uint32_t values[4])
{
    ContextEntry* entry = entryOf(context);
    if (!entry || !entry->sink)
        return;
    uint32_t words[5] = {entry->sinkXid, values[0], values[1], values[2], values[3]};
    entry->sink->link->send(entry->sink->clientWindow, DisplayLink::PSReady, words);
    _log.line("message conn=%d PSREADY cxid=0x%x values=%u,%u,%u,%u", entry->sink->id(),
              entry->sinkXid, values[0], values[1], values[2], values[3]);
}

void Requests::contextXError(Context& context, const XErrorRecord& error)
{
    ContextEntry* entry = entryOf(context);
    if (!entry || !entry->sink)
        return;
    uint32_t words[5] = {uint32_t(error.code), uint32_t(error.major), uint32_t(error.minor),
                         uint32_t(error.resource), 0};
    entry->sink->link->send(entry->sink->clientWindow, DisplayLink::XError, words);
    _log.line("message conn=%d XERROR cxid=0x%x code=%d major=%d minor=%d resource=0x%lx",
              entry->sink->id(), entry->sinkXid, error.code, error.major, error.minor,
              error.resource);
}

void Requests::contextMessage(Context& context, const std::string& text)
{
    _log.line("context %u: %s", context.id(), text.c_str());
}

void Requests::xError(uint64_t owner, const XErrorRecord& error)
{
    auto it = _contexts.find(uint32_t(owner));
    // A message that could not be sent (its client has gone) is not answered
    // by another message.
    if (owner == 0 || it == _contexts.end() || error.major == X_SendEvent) {
        _log.line("X error code=%d major=%d minor=%d resource=0x%lx", error.code, error.major,
                  error.minor, error.resource);
        return;
    }
    contextXError(*it->second.context, error);
}

// ---- Lifetimes ----

void Requests::resumed(DisplayLink& link, uint32_t cxid, uint32_t number)
{
    _log.line("message RESUME cxid=0x%x pause=%u", cxid, number);
    auto it = _contextXids.find({&link, cxid});
    if (it == _contextXids.end())
        return;
    auto entry = _contexts.find(it->second);
    if (entry != _contexts.end())
        entry->second.context->resume(number);
}

void Requests::destroyContext(uint32_t id)
{
    auto it = _contexts.find(id);
    if (it == _contexts.end())
        return;
    for (auto x = _contextXids.begin(); x != _contextXids.end();)
        x = x->second == id ? _contextXids.erase(x) : std::next(x);
    _contexts.erase(it);
}

void Requests::closed(Connection& connection)
{
    std::vector<uint32_t> doomed;
    for (auto& [id, entry] : _contexts) {
        if (entry.creator == &connection)
            doomed.push_back(id);
        else if (entry.sink == &connection) {
            entry.sink = entry.creator;
            entry.sinkXid = entry.creatorXid;
        }
    }
    for (uint32_t id : doomed)
        destroyContext(id);
    for (auto it = _spaces.begin(); it != _spaces.end();)
        it = it->second.creator == &connection ? _spaces.erase(it) : std::next(it);
}

}  // namespace dpsagent
