#include "Context.h"

#include "Wire.h"

#include <algorithm>
#include <sstream>
#include <vector>

extern const char dpsAgentPrologue[];

namespace dpsagent {

namespace {

// Output held longer than this goes to the client before the batch ends.
const size_t kOutputHeld = 16384;

std::string replaced(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

Context::Context(Host& host, uint32_t id, std::shared_ptr<Space> space, DisplayLink& link)
    : _host(host), _id(id), _space(std::move(space)), _link(link), _transfer(link)
{
    // Clients learn of a context's death unless they ask not to.
    _mask = statusMaskBit(kZombie);
}

Context::~Context() = default;

bool Context::start(const Binding& binding, int width, int height, std::string* problem)
{
    _binding = binding;
    std::ostringstream values;
    values << binding.gc << ' ' << binding.drawable << ' ' << binding.x << ' ' << binding.y << " [";
    for (int32_t c : binding.color)
        values << ' ' << c;
    values << " ]";
    std::string prologue = replaced(dpsAgentPrologue, "@BINDING@", values.str());
    prologue = replaced(prologue, "@CONTEXT@", std::to_string(_id));
    _interpreter = Interpreter::start(*this, width, height, prologue, problem);
    if (!_interpreter)
        return false;
    PixelTransfer::markAll(_interpreter->raster());
    retarget();
    _status = kNeedsInput;
    return true;
}

void Context::setStatus(int status)
{
    if (status == _status)
        return;
    _status = status;
    uint32_t bit = statusMaskBit(status);
    if ((_mask | _nextMask) & bit) {
        _nextMask &= ~bit;
        _host.contextStatus(*this, status);
    }
}

void Context::setStatusMask(uint32_t enable, uint32_t disable, uint32_t next)
{
    _mask = (_mask | enable) & ~disable;
    _nextMask |= next;
}

void Context::retarget()
{
    XErrorRecord error;
    _link.setOwner(_id);
    if (_binding.drawable == 0)
        _transfer.untarget();
    else if (!_transfer.target(_binding.drawable, _binding.color, &error))
        _host.contextXError(*this, error);
}

void Context::putBack()
{
    if (!_interpreter)
        return;
    _link.setOwner(_id);
    const DeviceRect* clip = _viewClip ? &*_viewClip : nullptr;
    XErrorRecord error;
    if (_painted.empty())
        return;
    _pixelsWritten +=
        _transfer.putBack(_interpreter->raster(), _painted, _binding.gc, clip, &error);
    _painted = DeviceRect{};
    if (error.code)
        _host.contextXError(*this, error);
}

void Context::flushResults()
{
    putBack();
    if (!_output.empty()) {
        std::string bytes;
        bytes.swap(_output);
        _host.contextOutput(*this, bytes);
    }
}

void Context::feed(const std::string& bytes)
{
    if (!_interpreter || _interpreter->finished() || bytes.empty())
        return;
    _interpreter->feed(bytes.data(), bytes.size());
}

void Context::giveInput(const char* bytes, size_t size)
{
    if (!_interpreter || zombie())
        return;
    setStatus(kRunning);
    _inBatch = true;
    std::vector<InputScanner::Piece> pieces;
    _scanner.scan(bytes, size, &pieces);
    auto names = [this](uint32_t index) -> const std::string* {
        auto it = _space->userNames.find(index);
        return it == _space->userNames.end() ? nullptr : &it->second;
    };
    for (const InputScanner::Piece& piece : pieces) {
        switch (piece.kind) {
        case InputScanner::Piece::Text:
            feed(piece.bytes);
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
    flushResults();
    _inBatch = false;
    if (_interpreter && _interpreter->finished()) {
        kill();
        return;
    }
    setStatus(kNeedsInput);
    if (_interruptPending && _scanner.atTokenBoundary()) {
        _interruptPending = false;
        interrupt();
    }
}

void Context::kill()
{
    if (zombie())
        return;
    if (_inBatch)
        flushResults();
    _interpreter.reset();
    setStatus(kZombie);
}

void Context::interrupt()
{
    if (!_interpreter || zombie())
        return;
    if (!_scanner.atTokenBoundary()) {
        _interruptPending = true;
        return;
    }
    static const char raise[] = "\n/interrupt cvx /interrupt signalerror\n";
    giveInput(raise, sizeof raise - 1);
}

void Context::reset()
{
    _scanner.reset();
    _interruptPending = false;
}

void Context::rebind(const Binding& binding)
{
    if (binding.sameTarget(_binding)) {
        _binding = binding;
        return;
    }
    // What was painted so far belongs to the old drawable.
    putBack();
    _binding = binding;
    retarget();
}

// ---- What the interpreter hands back ----

void Context::output(const char* bytes, size_t size)
{
    _output.append(bytes, size);
    if (_output.size() > kOutputHeld)
        flushResults();
}

void Context::notice(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "bind") {
        Binding binding;
        long values[16] = {};
        int count = 0;
        while (count < 16 && in >> values[count])
            ++count;
        if (count < 16)
            return;
        binding.gc = uint32_t(values[0]);
        binding.drawable = uint32_t(values[1]);
        binding.x = int(values[2]);
        binding.y = int(values[3]);
        for (int i = 0; i < 12; ++i)
            binding.color[size_t(i)] = int32_t(values[4 + i]);
        rebind(binding);
    } else if (word == "username") {
        uint32_t index = 0;
        std::string hex;
        if (in >> index >> hex)
            _space->userNames[index] = fromHex(hex);
    } else if (word == "viewclip") {
        long x0, y0, x1, y1;
        putBack();
        if (in >> x0 >> y0 >> x1 >> y1)
            _viewClip = DeviceRect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
        else
            _viewClip.reset();
    } else if (word == "ready") {
        uint32_t values[4] = {};
        long v;
        for (int i = 0; i < 4 && in >> v; ++i)
            values[i] = uint32_t(v);
        flushResults();
        _host.contextReady(*this, values);
    } else {
        _host.contextMessage(*this, "unknown request from the prologue: " + line);
    }
}

void Context::painted(int x, int y, int width, int height)
{
    DeviceRect rect{x, y, width, height};
    if (_painted.empty()) {
        _painted = rect;
        return;
    }
    int right = std::max(_painted.x + _painted.width, x + width);
    int bottom = std::max(_painted.y + _painted.height, y + height);
    _painted.x = std::min(_painted.x, x);
    _painted.y = std::min(_painted.y, y);
    _painted.width = right - _painted.x;
    _painted.height = bottom - _painted.y;
}

void Context::message(const std::string& text)
{
    _host.contextMessage(*this, text);
}

void Context::rasterChanging()
{
    if (_interpreter)
        putBack();
}

void Context::rasterChanged()
{
    // The interpreter's own start opens the device more than once.
    if (_interpreter)
        PixelTransfer::markAll(_interpreter->raster());
}

}  // namespace dpsagent
