#ifndef DPSAGENT_CONTEXT_H
#define DPSAGENT_CONTEXT_H

// One Display PostScript context: its interpreter, the drawable it paints
// (the binding, part of its graphics state), its status and status mask,
// and the pause that holds its input until the client's X requests are done.

#include "DisplayLink.h"
#include "InputScanner.h"
#include "Interpreter.h"
#include "PixelTransfer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace dpsagent {

// Contexts of one space share its user names.
struct Space {
    uint32_t id = 0;
    std::map<uint32_t, std::string> userNames;
};

// The GC, drawable and offset a context paints with, and its colours.
struct Binding {
    uint32_t gc = 0;
    uint32_t drawable = 0;
    int x = 0;
    int y = 0;
    ColorInfo color{};

    bool sameTarget(const Binding& other) const
    {
        return gc == other.gc && drawable == other.drawable && color == other.color;
    }
};

class Context : private Interpreter::Host {
  public:
    // Where a context's results go; the request layer routes them.
    class Host {
      public:
        virtual ~Host() = default;
        virtual void contextOutput(Context& context, const std::string& bytes) = 0;
        virtual void contextStatus(Context& context, int status) = 0;
        virtual void contextReady(Context& context, const uint32_t values[4]) = 0;
        virtual void contextXError(Context& context, const XErrorRecord& error) = 0;
        virtual void contextMessage(Context& context, const std::string& text) = 0;
    };

    Context(Host& host, uint32_t id, std::shared_ptr<Space> space, DisplayLink& link);
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Starts the interpreter with a raster of width x height pixels.
    bool start(const Binding& binding, int width, int height, std::string* problem);

    // Runs input, writes what it painted into the drawable, then hands on
    // the output.
    void giveInput(const char* bytes, size_t size);

    void kill();       // the context becomes a zombie
    void interrupt();  // an interrupt error at the next token boundary
    void reset();      // forgets a partly received token

    void setStatusMask(uint32_t enable, uint32_t disable, uint32_t next);
    int status() const { return _status; }
    bool zombie() const { return _status == kZombieStatus; }

    void pause(uint32_t number) { _pausedAt = number; }
    void resume(uint32_t number) { _resumedAt = number; }
    // Paused while the last pause note is ahead of the last resume: a
    // resume may overtake its note, which then finds the context running.
    bool paused() const { return int32_t(_pausedAt - _resumedAt) > 0; }

    uint32_t id() const { return _id; }
    Space& space() { return *_space; }
    const std::shared_ptr<Space>& sharedSpace() const { return _space; }
    DisplayLink& link() { return _link; }
    const Binding& binding() const { return _binding; }
    long pixelsWritten() const { return _pixelsWritten; }

  private:
    static const int kZombieStatus = 3;

    // Interpreter::Host
    void output(const char* bytes, size_t size) override;
    void notice(const std::string& line) override;
    void message(const std::string& text) override;
    void painted(int x, int y, int width, int height) override;
    void rasterChanging() override;
    void rasterChanged() override;

    void setStatus(int status);
    void retarget();
    void putBack();
    void flushResults();
    void feed(const std::string& bytes);
    void finishBatch();
    void rebind(const Binding& binding);

    Host& _host;
    uint32_t _id;
    std::shared_ptr<Space> _space;
    DisplayLink& _link;
    std::unique_ptr<Interpreter> _interpreter;
    InputScanner _scanner;
    PixelTransfer _transfer;
    Binding _binding;
    std::optional<DeviceRect> _viewClip;
    DeviceRect _painted;  // around what was painted since the last put back
    std::string _output;
    int _status = 2;
    uint32_t _mask = 0;
    uint32_t _nextMask = 0;
    uint32_t _pausedAt = 0;
    uint32_t _resumedAt = 0;
    bool _interruptPending = false;
    bool _inBatch = false;
    long _pixelsWritten = 0;
};

}  // namespace dpsagent

#endif
