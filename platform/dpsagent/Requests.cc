/*
 * Cuts a client's byte stream into requests and answers them. process() reads each header, looks
 * the opcodes up in a table, checks the length against the table's minimum and calls the handler,
 * which decodes the fields, logs them and, for nearly all requests, turns to the host. A
 * RequestError from the host becomes an X error through refused(), and results go back through
 * reply(); both are queued on the connection. A handler can also stall: its request then stays in
 * the buffer, uncounted, and runs again from the start in a later process() call.
 */
#include "Requests.h"

#include <algorithm>
#include <cstring>

namespace dpsagent {

const char* const Requests::kFloatFormat = "IEEE";

namespace {

// Indexed by the kind byte of NotifyContext, which comes from the client and is therefore checked
// against 3 first.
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

Requests::Requests(RequestLog& log, RequestHost& host) : _log(log), _host(host) {}

uint32_t Requests::Request::word(size_t offset) const
{
    // A word that does not lie wholly inside the request reads as 0. In a 12-byte request word(8)
    // is the last real one, and word(12) gives 0.
    return offset + 4 <= size ? order->get32(data + offset) : 0;
}

const Requests::Entry* Requests::find(uint8_t major, uint8_t minor) const
{
    struct Row {
        uint8_t major, minor;
        Entry entry;
    };
    // Each row holds the opcodes, the name for the log, the least length in bytes with the 4-byte
    // header included, and the handler. Some handlers read fixed offsets without the check in
    // word(), so the minimum must cover them: NotifyContext reads byte 8 and requires 12. Both
    // ways of creating a context share one handler.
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
        {kDpsMajor, kCreateContextFromID,
         {"CreateContextFromID", 12, &Requests::createContextFromID}},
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

// Returns false only when the stream can no longer be followed and the client must be given up. An
// unknown or short request is answered with an error, and the loop goes on.
bool Requests::process(Connection& connection)
{
    _host.catchUp();
    std::string& input = connection.input();
    size_t used = 0;
    bool keep = true;
    // Four bytes are needed to know the length. A partial header or partial request at the end
    // stays in the buffer until more bytes arrive.
    while (input.size() - used >= 4) {
        const uint8_t* head = reinterpret_cast<const uint8_t*>(input.data()) + used;
        // The header counts in units of 4 bytes, in the client's byte order: 5 there means 20
        // bytes, header included.
        size_t length = size_t(connection.order.get16(head + 2)) * 4;
        if (length == 0) {
            // Without a length nothing after it can be found: give up the client.
            _log.line("request conn=%d zero length: closing", connection.id());
            keep = false;
            break;
        }
        if (input.size() - used < length)
            break;
        // The request points into the input buffer and holds no copy, so the buffer must not
        // change while a handler runs. That is why handled bytes are only added up here and erased
        // after the loop. The sequence number keeps 16 bits, so 65535 is followed by 0.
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
            // Neither the count nor the position moves, so the same request comes first next time
            // with the same number, and those behind it wait as well. A handler may stall only
            // before it has changed anything, because all of it runs again.
            connection.stalled = true;
            break;
        }
        connection.stalled = false;
        // Requests answered with an error count too: an X client numbers every request it sends,
        // and leaving one out would put all later replies out of step.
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
    // Words not given go out as 0, and words beyond the sixth are left out.
    uint32_t values[6] = {};
    size_t i = 0;
    for (uint32_t w : words)
        if (i < 6)
            values[i++] = w;
    connection.queue(replyUnit(connection.order, request.sequence, byte1, values, extra));
}


bool Requests::refused(Connection& connection, const Request& request, const RequestError& answer)
{
    // Code 0 means that the host accepted. Callers reply only when this returns false, so a
    // refused request gets the error and no reply.
    if (answer.code)
        error(connection, request, answer.code, answer.resource);
    return answer.code != 0;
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
    ContextSetup setup;
    setup.drawable = request.word(12);
    setup.gc = request.word(16);
    // Two signed 16-bit values share the word at 20: 0xfffe becomes -2, where without the cast it
    // would arrive as 65534.
    setup.x = int16_t(request.order->get16(request.data + 20));
    setup.y = int16_t(request.order->get16(request.data + 22));
    // Colour cube and gray ramp, kept as setXgcdrawablecolor shows them.
    uint32_t colormap = request.word(28);
    // The request has the cube at offsets 32 to 56 and the ramp at 60 to 68, but the ramp comes
    // first in setup.color, so the words are reordered: entries 0 to 2 are the ramp, 3 to 9 the
    // cube and 10 the colormap. ColorInfo in PixelTransfer.h has the same order.
    int32_t color[12] = {
        int32_t(request.word(60)), int32_t(request.word(64)), int32_t(request.word(68)),
        int32_t(request.word(32)), int32_t(request.word(36)), int32_t(request.word(40)),
        int32_t(request.word(44)), int32_t(request.word(48)), int32_t(request.word(52)),
        int32_t(request.word(56)), int32_t(colormap),         int32_t(request.word(72))};
    std::copy(color, color + 12, setup.color);
    _log.line("request conn=%d seq=%u %s cxid=0x%x sxid=0x%x drawable=0x%x gc=0x%x x=%d y=%d "
              "colormap=0x%x",
              connection.id(), unsigned(request.sequence),
              request.minor == kCreateSecureContext ? "CreateSecureContext" : "CreateContext", cxid,
              sxid, setup.drawable, setup.gc, setup.x, setup.y, colormap);
    uint32_t id = 0;
    if (!refused(connection, request, _host.createContext(connection, cxid, sxid, setup, &id)))
        reply(connection, request, 0, {id});
    return Outcome::Done;
}

Requests::Outcome Requests::createSpace(Connection& connection, const Request& request)
{
    uint32_t sxid = request.word(4);
    _log.line("request conn=%d seq=%u CreateSpace sxid=0x%x", connection.id(),
              unsigned(request.sequence), sxid);
    refused(connection, request, _host.createSpace(connection, sxid));
    return Outcome::Done;
}

Requests::Outcome Requests::giveInput(Connection& connection, const Request& request)
{
    uint32_t count = request.word(4);
    uint32_t cxid = request.word(8);
    // Asked before anything is passed on, so that input for a paused context stays untouched in
    // the buffer. The stalled flag is still false on the first try and true on the retries, so the
    // hold is logged once.
    if (_host.paused(connection, cxid)) {
        if (!connection.stalled)
            _log.line("hold conn=%d seq=%u GiveInput cxid=0x%x until resumed", connection.id(),
                      unsigned(request.sequence), cxid);
        return Outcome::Stall;
    }
    _log.line("request conn=%d seq=%u GiveInput cxid=0x%x bytes=%u", connection.id(),
              unsigned(request.sequence), cxid, count);
    // The count is in bytes while requests come in whole words, so padding may follow the input;
    // only a count above the room is an error. With a size of 20 the room is 8, and a count of 5
    // passes. The table's minimum of 12 keeps the subtraction from wrapping.
    if (size_t(count) > request.size - 12) {
        error(connection, request, kBadLength, cxid);
        return Outcome::Done;
    }
    // The count is given explicitly because the input may contain zero bytes.
    std::string input(reinterpret_cast<const char*>(request.data + 12), count);
    refused(connection, request, _host.giveInput(connection, cxid, input));
    return Outcome::Done;
}

Requests::Outcome Requests::getStatus(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    int status = 0;
    RequestError answer = _host.getStatus(connection, cxid, &status);
    _log.line("request conn=%d seq=%u GetStatus cxid=0x%x status=%d", connection.id(),
              unsigned(request.sequence), cxid, status);
    if (!refused(connection, request, answer))
        reply(connection, request, uint8_t(status), {});
    return Outcome::Done;
}

Requests::Outcome Requests::destroySpace(Connection& connection, const Request& request)
{
    uint32_t sxid = request.word(4);
    _log.line("request conn=%d seq=%u DestroySpace sxid=0x%x", connection.id(),
              unsigned(request.sequence), sxid);
    refused(connection, request, _host.destroySpace(connection, sxid));
    return Outcome::Done;
}

Requests::Outcome Requests::reset(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    _log.line("request conn=%d seq=%u Reset cxid=0x%x", connection.id(), unsigned(request.sequence),
              cxid);
    refused(connection, request, _host.reset(connection, cxid));
    return Outcome::Done;
}

Requests::Outcome Requests::notifyContext(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint8_t kind = request.data[8];
    _log.line("request conn=%d seq=%u NotifyContext cxid=0x%x %s", connection.id(),
              unsigned(request.sequence), cxid, kind < 3 ? kNotifyKinds[kind] : "unknown");
    refused(connection, request, _host.notifyContext(connection, cxid, kind));
    return Outcome::Done;
}

Requests::Outcome Requests::createContextFromID(Connection& connection, const Request& request)
{
    uint32_t id = request.word(4);
    uint32_t cxid = request.word(8);
    _log.line("request conn=%d seq=%u CreateContextFromID id=%u cxid=0x%x", connection.id(),
              unsigned(request.sequence), id, cxid);
    uint32_t sxid = 0;
    if (!refused(connection, request, _host.createContextFromID(connection, id, cxid, &sxid)))
        reply(connection, request, 0, {sxid});
    return Outcome::Done;
}

Requests::Outcome Requests::xidFromContext(Connection& connection, const Request& request)
{
    uint32_t id = request.word(4);
    _log.line("request conn=%d seq=%u XIDFromContext id=%u", connection.id(),
              unsigned(request.sequence), id);
    // Both start at 0 and there is no error path: an id for which the host fills in nothing is
    // answered with two zeros.
    uint32_t cxid = 0, sxid = 0;
    _host.xidFromContext(connection, id, &cxid, &sxid);
    reply(connection, request, 0, {cxid, sxid});
    return Outcome::Done;
}

Requests::Outcome Requests::contextFromXID(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    _log.line("request conn=%d seq=%u ContextFromXID cxid=0x%x", connection.id(),
              unsigned(request.sequence), cxid);
    reply(connection, request, 0, {_host.contextFromXID(connection, cxid)});
    return Outcome::Done;
}

Requests::Outcome Requests::setStatusMask(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint32_t enable = request.word(8), disable = request.word(12), next = request.word(16);
    _log.line("request conn=%d seq=%u SetStatusMask cxid=0x%x enable=%u disable=%u next=%u",
              connection.id(), unsigned(request.sequence), cxid, enable, disable, next);
    refused(connection, request, _host.setStatusMask(connection, cxid, enable, disable, next));
    return Outcome::Done;
}

Requests::Outcome Requests::notifyWhenReady(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4);
    uint32_t values[4] = {request.word(8), request.word(12), request.word(16), request.word(20)};
    // Logging waits until after this test, as a stalled request runs the handler again from the
    // top and would be logged each time.
    if (_host.paused(connection, cxid))
        return Outcome::Stall;  // ready once the input before it has run
    _log.line("request conn=%d seq=%u NotifyWhenReady cxid=0x%x values=%u,%u,%u,%u",
              connection.id(), unsigned(request.sequence), cxid, values[0], values[1], values[2],
              values[3]);
    refused(connection, request, _host.notifyWhenReady(connection, cxid, values));
    return Outcome::Done;
}

// ---- Agent requests ----

Requests::Outcome Requests::capNotify(Connection& connection, const Request& request)
{
    uint32_t cxid = request.word(4), note = request.word(8), data = request.word(12);
    _log.line("request conn=%d seq=%u CAPNotify %s cxid=0x%x data=%u", connection.id(),
              unsigned(request.sequence), noteName(note), cxid, data);
    // Only the pause note uses cxid; the other two act on data alone. An unknown note is sent back
    // to the client as the bad value.
    switch (note) {
    case kNoteGCFreed:
        _host.gcFreed(connection, data);
        break;
    case kNoteSync:
        _host.sync(connection, data);
        break;
    case kNotePause:
        _host.pause(connection, cxid, data);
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
    GCShadow shadow;
    shadow.gc = request.word(4);
    // Keeps the 23 bits that the core protocol defines, 0 to 22, which are the ones the loop below
    // walks.
    uint32_t mask = request.word(8) & 0x7fffff;
    // The values this agent keeps, by their bit in the core protocol's order.
    static const int kBits[GCShadow::kValues] = {0, 1, 2, 3, 15, 17, 18, 19};
    size_t at = 12;
    // The values follow the mask in rising order of bit, one word for each set bit. Every set bit
    // must therefore move the offset, even one whose value is not kept: with mask 0x12 the plane
    // mask is at 12 and the line width, passed over, at 16.
    for (int bit = 0; bit < 23; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        // With fewer values than mask bits the host is told nothing, so its copy is not left half
        // changed.
        if (at + 4 > request.size) {
            error(connection, request, kBadLength, shadow.gc);
            return Outcome::Done;
        }
        uint32_t value = request.word(at);
        at += 4;
        // Here i is the place in GCShadow and bit the place in the mask: a clip mask arrives as
        // bit 19 and is stored at index 7, with bit 19 set in shadow.mask.
        for (int i = 0; i < GCShadow::kValues; ++i)
            if (kBits[i] == bit) {
                shadow.values[i] = value;
                shadow.mask |= 1u << bit;
            }
        // This bit does not enter shadow.mask, as kBits lacks it; the flag alone carries it.
        if (bit == 22)
            shadow.rects = value != 0;  // not an arc mode: the clip is rectangles
    }
    const uint32_t* v = shadow.values;
    _log.line("request conn=%d seq=%u ChangeGC gc=0x%x mask=0x%x planemask=0x%x subwindow=%d "
              "clip=%d,%d clipmask=0x%x rects=%d",
              connection.id(), unsigned(request.sequence), shadow.gc, mask, v[GCShadow::PlaneMask],
              int(v[GCShadow::SubwindowMode]), int32_t(v[GCShadow::ClipX]),
              int32_t(v[GCShadow::ClipY]), v[GCShadow::ClipMask], shadow.rects ? 1 : 0);
    _host.changeGC(connection, shadow);
    return Outcome::Done;
}

Requests::Outcome Requests::freeGC(Connection& connection, const Request& request)
{
    uint32_t gc = request.word(4);
    _log.line("request conn=%d seq=%u FreeGC gc=0x%x", connection.id(), unsigned(request.sequence),
              gc);
    // Neither this call nor the one for ChangeGC goes through refused(), so a GC that the host
    // does not know brings the client no error from here.
    _host.freeGC(connection, gc);
    return Outcome::Done;
}

}  // namespace dpsagent
