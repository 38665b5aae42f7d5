/*
 * Runs a client's PostScript input through an interpreter and turns what comes back into X
 * traffic. giveInput() cuts the bytes into pieces; while they run, the interpreter calls back in:
 * marks widen _painted, printed bytes collect in _output, and request lines go through a table to
 * their handlers. finishBatch() then puts the painted area into the drawable before it sends
 * output and status. start() has to come first, since it fills the binding, sink and names that
 * the rest relies on. A replay takes the same path, with its painting, output and messages
 * dropped.
 */
#include "Context.h"

#include "FontData.h"
#include "FontRegistry.h"
#include "FontWatch.h"
#include "Wire.h"

#include <X11/Xproto.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace dpsagent {

namespace {

// Output held longer than this goes to the client before the batch ends.
const size_t kOutputHeld = 65536;
// ... even while an error report waits for a flush.
const size_t kOutputHeldAtMost = 16u << 20;
// The largest raster a context gets, whatever its drawable.
const int kMaxRasterSide = 16384;
// Limits the product of the sides: 8192 x 8192 just fits, while 16384 x 16384 does not, though
// each side alone is allowed.
const long long kMaxRasterPixels = 64ll << 20;
// The most a context may record for a shared font.
const size_t kMaxRecording = 16u << 20;

// An answer of bytes: their count on a line, then the bytes.
std::string dataAnswer(const std::string& bytes)
{
    // The count lets the bytes hold newlines of their own: "abc" gives "3", a newline and "abc";
    // no bytes give "0" and a newline.
    return std::to_string(bytes.size()) + "\n" + bytes;
}

// The resource has to match too, so that an error about some other window or pixmap still reaches
// the client.
bool goneDrawableError(const XErrorRecord& e, uint32_t drawable)
{
    return (e.code == BadDrawable || e.code == BadWindow || e.code == BadPixmap ||
            e.code == BadMatch) &&
           e.resource == drawable;
}

}  // namespace

// The words of a request line, each taken and checked in turn: a request
// comes from the prologue, but its values come from the context.
class Context::Words {
  public:
    // Keeps a reference, so the line has to outlive this object, as it does in request().
    explicit Words(const std::string& line) : _line(line) {}

    std::string word()
    {
        while (_at < _line.size() && _line[_at] == ' ')
            ++_at;
        size_t start = _at;
        while (_at < _line.size() && _line[_at] != ' ')
            ++_at;
        return _line.substr(start, _at - start);
    }
    bool number(long long low, long long high, long long* out)
    {
        std::string w = word();
        // Twenty characters hold the longest value, a minus sign and 19 digits. An empty word is
        // refused here because strtoll would read it as 0.
        if (w.empty() || w.size() > 20)
            return false;
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // make a good number fail.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(w.c_str(), &end, 10);
        if (errno || *end || v < low || v > high)
            return false;
        *out = v;
        return true;
    }
    // `limit` counts bytes, not digits: "4142" is the two bytes "AB". An empty word passes with an
    // empty result, so a caller that needs a value has to check for that itself, as
    // userNameRequest() does. After a failure `out` may hold the bytes decoded so far.
    bool hex(size_t limit, std::string* out)
    {
        std::string w = word();
        if (w.size() % 2 || w.size() / 2 > limit)
            return false;
        out->clear();
        for (size_t i = 0; i < w.size(); i += 2) {
            int high = hexDigit(static_cast<unsigned char>(w[i]));
            int low = hexDigit(static_cast<unsigned char>(w[i + 1]));
            if (high < 0 || low < 0)
                return false;
            *out += char(high << 4 | low);
        }
        return true;
    }
    bool atEnd()
    {
        while (_at < _line.size() && _line[_at] == ' ')
            ++_at;
        return _at == _line.size();
    }

  private:
    const std::string& _line;
    size_t _at = 0;
};

Context::Context(Host& host, Interpreter& interpreter, DisplayLink& link, RequestLog& log)
    : _host(host), _interpreter(interpreter), _link(link), _log(log), _transfer(link)
{
    // Clients learn of a context's death unless they ask not to.
    _mask = statusMaskBit(kZombie);
    // Only queued here; reportErrors() later sorts out which of them the client is told.
    _link.onError([this](const XErrorRecord& e) { _errors.push_back(e); });
}

Context::~Context() = default;

bool Context::start(const ContextSetup& setup, std::string* problem)
{
    _id = setup.id;
    _sink = setup.sink;
    _names = setup.names;
    _mask = setup.statusMask;
    _nextMask = setup.nextMask;
    for (const GCShadow& shadow : setup.shadows)
        _link.changeGC(shadow);
    _binding.gc = setup.gc;
    _binding.drawable = setup.drawable;
    _binding.x = setup.x;
    _binding.y = setup.y;
    std::copy(std::begin(setup.color), std::end(setup.color), _binding.color.begin());
    retarget();
    if (!_interpreter.adopt(*this)) {
        *problem = "no pipe for the prologue";
        return false;
    }
    // For id 7, GC 1 and drawable 2 at 0 0 the line begins "7 1 2 0 0 {", then come the colour
    // values, "}" and the raster's size. The size is clamped, so a width of 0 goes as 1 and one of
    // 20000 as 16384.
    std::string line = std::to_string(setup.id) + " " + std::to_string(setup.gc) + " " +
                       std::to_string(setup.drawable) + " " + std::to_string(setup.x) + " " +
                       std::to_string(setup.y) + " {";
    for (int32_t c : setup.color)
        line += " " + std::to_string(c);
    line += " } " + std::to_string(std::clamp(setup.width, 1, kMaxRasterSide)) + " " +
            std::to_string(std::clamp(setup.height, 1, kMaxRasterSide)) + "\n";
    // The line is complete, so an interpreter that ran it waits for more; any other result means
    // the setup failed.
    if (_interpreter.feed(line.data(), line.size()) != Interpreter::Result::NeedsInput) {
        *problem = "the context's setup did not run";
        return false;
    }
    // What the setup painted or printed is not the client's. _status is set directly, not through
    // setStatus(), so no status message goes out for it.
    PixelTransfer::markAll(_interpreter.raster());
    _painted = DeviceRect{};
    _output.clear();
    _status = kNeedsInput;
    return true;
}

void Context::sendStatus(int status)
{
    // setStatus() has already stored the status, so a replay keeps _status right while the client
    // hears nothing.
    if (_replaying)
        return;
    uint32_t words[5] = {uint32_t(status), _sink.cxid, 0, 0, 0};
    _link.send(_sink.window, DisplayLink::PSStatus, words);
    _log.line("message PSSTATUS cxid=0x%x status=%d", _sink.cxid, status);
}

// A bit in _mask reports its status each time it is entered, one in _nextMask just once. With only
// kNeedsInput's bit in _nextMask, the end of this batch is reported and the end of the next is
// not.
void Context::setStatus(int status)
{
    if (status == _status)
        return;
    _status = status;
    uint32_t bit = statusMaskBit(status);
    if ((_mask | _nextMask) & bit) {
        _nextMask &= ~bit;
        sendStatus(status);
    }
}

void Context::setStatusMask(uint32_t enable, uint32_t disable, uint32_t next)
{
    // A bit both enabled and disabled ends up off. Disabling leaves _nextMask alone, so a one-time
    // report asked for earlier still comes.
    _mask = (_mask | enable) & ~disable;
    _nextMask |= next;
}

void Context::retarget()
{
    if (_binding.drawable == 0 || !_transfer.target(_binding.drawable, _binding.color)) {
        // A drawable that is gone draws nothing until another is set.
        if (_binding.drawable)
            _log.line("context %u: drawable 0x%x is gone", _id, _binding.drawable);
        _transfer.untarget();
    }
}

// Has to run before the target, the view clip or the raster changes, because the rectangle is put
// back with whichever of them are in force now.
void Context::putBack()
{
    if (_replaying)
        _painted = DeviceRect{};
    if (_painted.empty())
        return;
    const DeviceRect* clip = _viewClip ? &*_viewClip : nullptr;
    _transfer.putBack(_interpreter.raster(), _painted, _binding.gc, clip);
    _painted = DeviceRect{};
}

void Context::deliver()
{
    // Painting goes ahead of the output on the same X connection, so the server handles it before
    // it passes on the message that tells the client of it.
    putBack();
    if (_replaying)
        _output.clear();
    if (!_output.empty()) {
        std::string bytes;
        bytes.swap(_output);
        _link.sendOutput(_sink.window, _sink.bigEndian, _sink.cxid, bytes.data(), bytes.size());
        _log.line("message PSOUTPUT cxid=0x%x bytes=%zu", _sink.cxid, bytes.size());
    }
    _link.flush();
}

void Context::feed(const std::string& bytes)
{
    // giveInput() does not leave its loop when the interpreter quits; the pieces left in the batch
    // are dropped here.
    if (bytes.empty() || _interpreter.finished())
        return;
    _interpreter.give(bytes.data(), bytes.size());
}

void Context::giveInput(const SinkInfo& sink, const std::string& bytes)
{
    if (zombie())
        return;
    // Set before the status changes, so that the running status goes to the sender of this batch.
    _sink = sink;
    setStatus(kRunning);
    // A font program read across batches is font work while it runs.
    if (_downloading && _workDepth == 0)
        FontWatch::begin(_id, _downloadWork);
    std::vector<InputScanner::Piece> pieces;
    // The scanner's count runs on across batches, so the difference is this batch's share: 5
    // before and 7 after means 2 flushes expected. finishBatch() compares that with _flushesRun.
    size_t flushing = _scanner.flushingSequences();
    _scanner.scan(bytes.data(), bytes.size(), &pieces);
    _flushesExpected = _scanner.flushingSequences() - flushing;
    _flushesRun = 0;
    auto names = [this](uint32_t index) -> const std::string* {
        auto it = _names.find(index);
        return it == _names.end() ? nullptr : &it->second;
    };
    for (const InputScanner::Piece& piece : pieces) {
        switch (piece.kind) {
        case InputScanner::Piece::Text:
            feed(piece.bytes);
            if (piece.endsDownload && _downloading) {
                // Whatever the font program left open, the download is over.
                _downloading = false;
                if (_workDepth == 0)
                    FontWatch::end(_id);
            }
            break;
        case InputScanner::Piece::Sequence: {
            // Everything before it has run, so its user names are defined.
            std::string rewritten;
            feed(InputScanner::rewriteSequence(piece.bytes, names, &rewritten) ? rewritten
                                                                               : piece.bytes);
            break;
        }
        case InputScanner::Piece::UserNameToken:
            feed(InputScanner::rewriteToken(piece.bytes, names));
            break;
        }
    }
    finishBatch();
}

void Context::finishBatch()
{
    // Waiting for input, it runs no font work.
    _workDepth = 0;
    FontWatch::end(_id);
    _muted = false;
    // Not left to deliver(), which a held report skips: the batch's painting has to show even
    // while its output waits.
    putBack();
    // A report waits for the flush of the wait that comes next, unless the
    // error cut short a wrap whose own flush the client is waiting for.
    if (_held && _flushesRun < _flushesExpected)
        _held = false;
    // With 2 flushes expected and 1 run, the hold was dropped above and the report goes out now.
    // With 2 of 2 run, it stays in _output for a later flush.
    if (!_held)
        deliver();
    else
        _link.flush();
    // giveInput() turns a zombie away, so no later batch could flush a report that is still held;
    // it has to go now.
    if (_interpreter.finished()) {
        // It quit: a zombie from now on.
        deliver();
        setStatus(kZombie);
        // Waits until the server has handled everything sent, so the last output and status do not
        // depend on what the process does next.
        XSync(_link.display(), False);
        return;
    }
    // Comes after the output, so a client that waits for this status has the batch's results by
    // then, apart from a held report.
    setStatus(kNeedsInput);
    _link.flush();
    // An interrupt that arrived in the middle of a token is raised once a batch completes that
    // token. The flag is cleared first because interrupt() comes back here through giveInput().
    if (_interruptPending && _scanner.atTokenBoundary()) {
        _interruptPending = false;
        interrupt();
    }
}

void Context::notifyReady(const SinkInfo& sink, const uint32_t values[4])
{
    _sink = sink;
    if (_replaying)
        return;
    uint32_t words[5] = {_sink.cxid, values[0], values[1], values[2], values[3]};
    _link.send(_sink.window, DisplayLink::PSReady, words);
    _link.flush();
    _log.line("message PSREADY cxid=0x%x values=%u,%u,%u,%u", _sink.cxid, values[0], values[1],
              values[2], values[3]);
}

void Context::interrupt()
{
    if (zombie())
        return;
    // Text fed into a half-received token, say an open string, would become part of it, so the
    // interrupt waits for finishBatch().
    if (!_scanner.atTokenBoundary()) {
        _interruptPending = true;
        return;
    }
    // The leading newline keeps the text apart from what was fed before it. sizeof counts the
    // closing zero byte, which must not reach the interpreter.
    static const char raise[] = "\n/interrupt cvx /interrupt signalerror\n";
    giveInput(_sink, std::string(raise, sizeof raise - 1));
}

void Context::reset()
{
    _scanner.reset();
    // The interrupt was waiting for the end of a token that is now forgotten.
    _interruptPending = false;
}

void Context::reportErrors()
{
    if (_replaying)
        _errors.clear();
    while (!_errors.empty()) {
        XErrorRecord e = _errors.front();
        _errors.pop_front();
        // Both are compared because the binding keeps its drawable after untarget(), and errors of
        // requests made before that may still come in.
        if (goneDrawableError(e, _binding.drawable) || goneDrawableError(e, _transfer.drawable())) {
            // The drawable went while the context drew: it draws nothing more
            // there, and the client hears nothing of requests it never made.
            if (_transfer.drawable() == e.resource)
                _transfer.untarget();
            _log.line("context %u: drawable 0x%lx is gone (error %d)", _id, e.resource, e.code);
            continue;
        }
        if (e.major == X_SendEvent) {
            // A message whose client has gone is not answered by another one.
            _log.line("context %u: X error code=%d on a message", _id, e.code);
            continue;
        }
        uint32_t words[5] = {uint32_t(e.code), uint32_t(e.major), uint32_t(e.minor),
                             uint32_t(e.resource), 0};
        _link.send(_sink.window, DisplayLink::XError, words);
        _log.line("message XERROR cxid=0x%x code=%d major=%d minor=%d resource=0x%lx", _sink.cxid,
                  e.code, e.major, e.minor, e.resource);
    }
}

// ---- What the interpreter hands back ----

void Context::output(const char* bytes, size_t size)
{
    if (_muted)
        return;
    _output.append(bytes, size);
    // 70000 bytes go at once when nothing is held, but stay while a report is. Past 16777216 they
    // go either way, and _held stays set.
    if ((!_held && _output.size() > kOutputHeld) || _output.size() > kOutputHeldAtMost)
        deliver();
}

void Context::message(const std::string& text)
{
    _log.line("context %u: %s", _id, text.c_str());
}

// The answer tells the prologue what to do next: "grow" with a size when the drawable is larger
// than the raster, "settle" when the raster is new and not yet settled, otherwise "ok".
std::string Context::rebind(const Binding& binding)
{
    if (!binding.sameTarget(_binding)) {
        // What was painted so far belongs to the old drawable.
        putBack();
        _binding = binding;
        retarget();
    } else {
        // sameTarget() leaves out x and y, so a move of the offset alone comes here and keeps the
        // drawable and its painted area.
        _binding = binding;
        // Bound again to the same window, perhaps after it was resized:
        // what is painted from now on is clipped to its new size.
        if (_transfer.drawable() && !_transfer.measure())
            retarget();
    }
    const Raster& raster = _interpreter.raster();
    if (_transfer.drawable() &&
        (_transfer.width() > raster.width || _transfer.height() > raster.height)) {
        // Each side takes the larger of the two, so neither shrinks: a raster of 800 x 600 and a
        // drawable of 600 x 900 give "grow 800 900".
        long long width = std::min(std::max(raster.width, _transfer.width()), kMaxRasterSide);
        long long height = std::min(std::max(raster.height, _transfer.height()), kMaxRasterSide);
        // The last test matters at the limit: a raster already 16384 wide under a wider drawable
        // would otherwise be told to grow to the size it has.
        if (width * height <= kMaxRasterPixels && (width > raster.width || height > raster.height))
            return "grow " + std::to_string(width) + " " + std::to_string(height);
    }
    return _rasterFresh ? "settle" : "ok";
}

std::string Context::lookupFont(const std::string& name)
{
    std::string data = _host.ask("lookup", name);
    return dataAnswer(data.empty() ? data : fontDataProgram(name, data));
}

std::string Context::share(const std::vector<std::pair<std::string, std::string>>& defined)
{
    // A download is shared whole or not at all: one name that does not list refuses all its fonts,
    // and the first reason found is the one logged.
    FontsToShare fonts = fontsToShare(_recording, defined);
    std::string refused = fonts.refused;
    for (const SharedFontData& font : fonts.fonts)
        for (const std::string& name : font.names)
            if (refused.empty() && !FontRegistry::acceptsName(name))
                refused = "a name that does not list (" + std::to_string(name.size()) + " bytes)";
    if (!refused.empty()) {
        _log.line("context %u: download of %zu bytes refused: %s", _id, _recording.size(),
                  refused.c_str());
        return "refused";
    }
    // A context that runs its input again shares nothing again: what it
    // shared stays, what was refused was refused above.
    if (fonts.fonts.empty() || _replaying)
        return "ok";
    // The count of fonts, then for each font its count of names, the names and the data. The
    // receiver has to read them in this order.
    Writer payload;
    payload.u32(uint32_t(fonts.fonts.size()));
    for (const SharedFontData& font : fonts.fonts) {
        payload.u32(uint32_t(font.names.size()));
        for (const std::string& n : font.names)
            payload.str(n);
        payload.str(font.data);
    }
    // Waits for the agent; whatever it answers other than "ok", an empty answer included, counts
    // as refused.
    std::string verdict = _host.ask(kShareFont, payload.bytes());
    _log.line("context %u: %zu font(s) from %zu bytes %s", _id, fonts.fonts.size(),
              _recording.size(), verdict == "ok" ? "shared" : "refused");
    return verdict == "ok" ? "ok" : "refused";
}

// ---- The prologue's requests, one member each ----

const Context::RequestEntry* Context::findRequest(const std::string& word)
{
    // Words are compared whole, so "held" and "held?" are separate requests. A new request needs a
    // row here and a handler with the same signature.
    static const RequestEntry table[] = {
        {"bind", &Context::bindRequest},
        {"settle", &Context::settleRequest},
        {"viewclip", &Context::viewClipRequest},
        {"username", &Context::userNameRequest},
        {"ready", &Context::readyRequest},
        {"flush", &Context::flushRequest},
        {"held", &Context::heldRequest},
        {"held?", &Context::heldQuestion},
        {"mute", &Context::muteRequest},
        {"rec", &Context::recordRequest},
        {"publish", &Context::publishRequest},
        {"unshare", &Context::unshareRequest},
        {"lookup", &Context::lookupRequest},
        {"fonts", &Context::fontsRequest},
        {"watch", &Context::watchRequest},
        {"unwatch", &Context::unwatchRequest},
        {"download", &Context::downloadRequest},
    };
    for (const RequestEntry& entry : table)
        if (word == entry.word)
            return &entry;
    return nullptr;
}

void Context::request(const std::string& line, std::string* answer)
{
    // The answer starts as "ok", and handlers write to it only when they have something else to
    // say.
    Words words(line);
    std::string word = words.word();
    *answer = "ok";
    if (const RequestEntry* entry = findRequest(word))
        (this->*(entry->handler))(words, answer);
    else
        _log.line("context %u: unknown request from the prologue: %.80s", _id, word.c_str());
}

void Context::bindRequest(Words& words, std::string* answer)
{
    // GC, drawable, x, y, then twelve colour values. The first two are X ids and take the full
    // unsigned range, the others are signed. Nothing is bound until all 16 have been read, so a
    // bad line leaves the old binding whole.
    long long v[16];
    for (int i = 0; i < 16; ++i) {
        long long low = i < 2 ? 0 : INT32_MIN, high = i < 2 ? UINT32_MAX : INT32_MAX;
        if (!words.number(low, high, &v[i])) {
            _log.line("context %u: a bad binding", _id);
            return;
        }
    }
    Binding binding;
    binding.gc = uint32_t(v[0]);
    binding.drawable = uint32_t(v[1]);
    binding.x = int(v[2]);
    binding.y = int(v[3]);
    for (int i = 0; i < 12; ++i)
        binding.color[size_t(i)] = int32_t(v[4 + i]);
    *answer = rebind(binding);
}

void Context::settleRequest(Words&, std::string*)
{
    // Takes the raster as it stands for the starting point: nothing in it counts as painted, and
    // with _rasterFresh cleared rebind() no longer answers "settle".
    PixelTransfer::markAll(_interpreter.raster());
    _painted = DeviceRect{};
    _rasterFresh = false;
}

void Context::viewClipRequest(Words& words, std::string*)
{
    // What was painted so far was painted under the old clip and goes out with it.
    putBack();
    long long v[4];
    bool given = true;
    for (int i = 0; i < 4 && given; ++i)
        given = words.number(0, 1 << 20, &v[i]);
    // The line gives two corners, the rectangle keeps a size: "10 20 110 70" becomes 100 wide and
    // 50 high at 10, 20. Missing, bad or reversed corners remove the clip.
    if (given && v[2] >= v[0] && v[3] >= v[1])
        _viewClip = DeviceRect{int(v[0]), int(v[1]), int(v[2] - v[0]), int(v[3] - v[1])};
    else
        _viewClip.reset();
}

void Context::userNameRequest(Words& words, std::string*)
{
    long long index = 0;
    std::string name;
    if (words.number(0, INT32_MAX, &index) && words.hex(4096, &name) && !name.empty()) {
        _names[uint32_t(index)] = name;
        // A replay only rebuilds the local names; the agent was told of them when the input first
        // ran.
        if (!_replaying)
            _host.tell(kDefineName, Writer().u32(uint32_t(index)).str(name).bytes());
    }
}

void Context::readyRequest(Words& words, std::string*)
{
    uint32_t values[4] = {};
    for (uint32_t& value : values) {
        long long v = 0;
        // A value may be written signed or unsigned: -1 and 4294967295 both go out as 0xFFFFFFFF.
        // A missing or bad one goes as 0.
        value = words.number(INT32_MIN, UINT32_MAX, &v) ? uint32_t(v) : 0;
    }
    // Sends what was painted and printed up to here, so that the ready message does not overtake
    // it. A held report stays back, and the ready message goes without it.
    if (!_held)
        deliver();
    notifyReady(_sink, values);
}

void Context::flushRequest(Words&, std::string*)
{
    _held = false;
    // finishBatch() needs this count to tell whether an error cut short a flush the client waits
    // for.
    ++_flushesRun;
    deliver();
}

void Context::heldRequest(Words&, std::string*)
{
    // A replay that failed part-way said nothing more: its output ends here.
    _held = true;
    _muted = false;
}

void Context::heldQuestion(Words&, std::string* answer)
{
    *answer = _held ? "held" : "free";
}

void Context::muteRequest(Words& words, std::string*)
{
    long long on = 0;
    // Anything but 1, a missing argument included, turns the output on again.
    _muted = words.number(0, 1, &on) && on;
}

void Context::recordRequest(Words& words, std::string*)
{
    std::string bytes;
    if (words.hex(1 << 20, &bytes) && _recording.size() + bytes.size() <= kMaxRecording)
        _recording += bytes;
}

void Context::publishRequest(Words& words, std::string* answer)
{
    // Each name the interpreter saw defined, with its font's FontName; the
    // answer says whether the download's fonts are shared.
    std::vector<std::pair<std::string, std::string>> defined;
    std::string name, fontName;
    bool whole = true;
    while (whole && !words.atEnd()) {
        // The 1025th pair finds the list full and clears `whole`, which refuses the entire
        // download, not just the surplus.
        whole = defined.size() < 1024 && words.hex(4096, &name) && words.hex(4096, &fontName);
        if (whole)
            defined.push_back({name, fontName});
    }
    if (!whole) {
        _log.line("context %u: download of %zu bytes refused: a name past 127 bytes, or more than "
                  "1024 fonts", _id, _recording.size());
        *answer = "refused";
    } else if (!defined.empty() && !_recording.empty()) {
        *answer = share(defined);
    }
    // Emptied whatever the outcome, so the next download is not recorded behind this one.
    _recording.clear();
}

void Context::unshareRequest(Words& words, std::string*)
{
    std::string name;
    // A replay does not withdraw the font again: the agent was told the first time, and the name
    // may have been shared anew since.
    if (words.hex(4096, &name) && !_replaying)
        _host.tell(kUnshareFont, Writer().str(name).bytes());
}

void Context::lookupRequest(Words& words, std::string* answer)
{
    std::string name;
    *answer = words.hex(4096, &name) ? lookupFont(name) : dataAnswer("");
}

void Context::fontsRequest(Words& words, std::string* answer)
{
    // The census's names and the shared fonts' that match a pattern.
    std::string pattern;
    *answer = dataAnswer(words.hex(4096, &pattern) ? _host.ask("fonts", pattern) : std::string());
}

void Context::watchRequest(Words&, std::string* answer)
{
    *answer = beginWork(false);
}

void Context::unwatchRequest(Words&, std::string*)
{
    endWork();
}

void Context::downloadRequest(Words&, std::string* answer)
{
    *answer = beginWork(true);
}

// ---- Font work ----

std::string Context::beginWork(bool download)
{
    // Numbered from 1 in the order begun, and counted before anything can return. A replay of the
    // same input meets the same numbers, which is how _giveUp can name work of an earlier run.
    uint64_t work = ++_work;
    if (_replaying && _giveUp.count(work)) {
        // Work that ran too long before: given up. Past the last of it the
        // context is itself again.
        _log.line("context %u: font work %llu given up", _id, (unsigned long long)work);
        // With 3 and 7 given up, both answer "abort" and the work between them runs as usual. 7 is
        // the last of the ordered set, so the replay ends there.
        if (work == *_giveUp.rbegin())
            endReplay();
        return "abort";
    }
    // A download does not raise _workDepth: it ends with the piece marked endsDownload, not with
    // an "unwatch".
    if (download) {
        _downloading = true;
        _downloadWork = work;
        if (_workDepth == 0)
            FontWatch::begin(_id, work);
    } else if (_workDepth++ == 0) {
        // Work within work shares the watch of the outermost, so only the step from depth 0 starts
        // one.
        FontWatch::begin(_id, work);
    }
    return "ok";
}

void Context::endWork()
{
    // An "unwatch" without work to end is ignored; finishBatch() may have set the depth to 0 in
    // between.
    if (_workDepth == 0 || --_workDepth > 0)
        return;
    // The work that just ended had taken over the watch; the download around it is still being
    // read and is watched again under its own number.
    if (_downloading)
        FontWatch::begin(_id, _downloadWork);
    else
        FontWatch::end(_id);
}

bool Context::reconnected()
{
    // These errors were met before the new connection took over.
    _errors.clear();
    retarget();
    return _interpreter.adopt(*this);
}

void Context::replay(const std::set<uint64_t>& giveUp)
{
    // With nothing to give up, the input runs as the client's own from the start. _work is not
    // reset here, so the numbers only fit a context that counts from where its predecessor did.
    _replaying = !giveUp.empty();
    _giveUp = giveUp;
    if (_replaying)
        _log.line("context %u: runs its input again up to font work %llu", _id,
                  (unsigned long long)*giveUp.rbegin());
}

void Context::endReplay()
{
    if (!_replaying)
        return;
    _replaying = false;
    // What was painted and printed on the way belongs to its predecessor.
    PixelTransfer::markAll(_interpreter.raster());
    _painted = DeviceRect{};
    // beginWork() can end the replay in the middle of a batch; without this, finishBatch() would
    // send the client what it was sent before.
    _output.clear();
}

// Keeps one rectangle around all marks: 20 x 20 at 10, 10 and then 10 x 10 at 50, 5 give 50 x 25
// at 10, 5.
void Context::painted(int x, int y, int width, int height)
{
    DeviceRect rect{x, y, width, height};
    if (_painted.empty()) {
        _painted = rect;
        return;
    }
    // The far edges are worked out first, because they need the old origin that the next lines
    // move.
    int right = std::max(_painted.x + _painted.width, x + width);
    int bottom = std::max(_painted.y + _painted.height, y + height);
    _painted.x = std::min(_painted.x, x);
    _painted.y = std::min(_painted.y, y);
    _painted.width = right - _painted.x;
    _painted.height = bottom - _painted.y;
}

void Context::rasterChanging()
{
    // The painted pixels have to go out while the old raster still holds them.
    putBack();
}

void Context::rasterChanged()
{
    // Until the prologue settles it, the new raster's pixels (and the erase
    // that comes with the next mark) are not the context's painting.
    PixelTransfer::markAll(_interpreter.raster());
    _painted = DeviceRect{};
    // Makes rebind() answer "settle" until settleRequest() clears it.
    _rasterFresh = true;
}

}  // namespace dpsagent
