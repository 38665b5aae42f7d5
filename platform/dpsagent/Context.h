#ifndef DPSAGENT_CONTEXT_H
#define DPSAGENT_CONTEXT_H

// One Display PostScript context, in a process of its own: its interpreter,
// the drawable it paints (the binding, part of its graphics state), its
// status and status mask, and the results it sends its client through its
// own X connection, after what it painted: output, status, ready and X error
// messages.

#include "DisplayLink.h"
#include "InputScanner.h"
#include "Interpreter.h"
#include "Messages.h"
#include "PixelTransfer.h"
#include "RequestLog.h"
#include "Wire.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dpsagent {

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
    // The agent, across the process's channel.
    class Host {
      public:
        virtual ~Host() = default;
        // A question to the agent; waits for its answer.
        virtual std::string ask(const std::string& question, const std::string& argument) = 0;
        // A frame the agent answers (fonts to share); waits for the answer.
        virtual std::string ask(Message type, const std::string& payload) = 0;
        virtual void tell(Message type, const std::string& payload) = 0;
    };

    Context(Host& host, Interpreter& interpreter, DisplayLink& link, RequestLog& log);
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Runs the setup line in the interpreter the process inherited.
    bool start(const ContextSetup& setup, std::string* problem);

    // Runs input, writes what it painted into the drawable, then sends the
    // output (unless an error report waits for the next flush).
    void giveInput(const SinkInfo& sink, const std::string& bytes);
    // A ready message once everything before it has run.
    void notifyReady(const SinkInfo& sink, const uint32_t values[4]);
    void setSink(const SinkInfo& sink) { _sink = sink; }
    void setStatusMask(uint32_t enable, uint32_t disable, uint32_t next);
    void interrupt();  // an interrupt error at the next token boundary
    void reset();      // forgets a partly received token
    void defineName(uint32_t index, const std::string& name) { _names[index] = name; }
    // Reports the X errors met since the last call.
    void reportErrors();

    bool zombie() const { return _status == kZombie; }
    uint32_t id() const { return _id; }

    // ---- Replacing a context that ran font work too long ----
    // Whether it has run font work at all, and how much.
    bool didFontWork() const { return _work > 0; }
    uint64_t fontWork() const { return _work; }
    // In a spare that takes over: the prologue gets a pipe of this process,
    // and the drawable is found again on the new X connection.
    bool reconnected();
    // Runs again, quietly, what its predecessors ran (nothing it does is
    // seen: no output, painting or message), giving up the font work of
    // those numbers; past the last, it is the context.
    void replay(const std::set<uint64_t>& giveUp);
    bool replaying() const { return _replaying; }
    void endReplay();

  private:
    class Words;
    // The prologue's requests: a word, then its arguments.
    using RequestHandler = void (Context::*)(Words& words, std::string* answer);
    struct RequestEntry {
        const char* word;
        RequestHandler handler;
    };
    static const RequestEntry* findRequest(const std::string& word);
    void bindRequest(Words& words, std::string* answer);
    void settleRequest(Words& words, std::string* answer);
    void viewClipRequest(Words& words, std::string* answer);
    void userNameRequest(Words& words, std::string* answer);
    void readyRequest(Words& words, std::string* answer);
    void flushRequest(Words& words, std::string* answer);
    void heldRequest(Words& words, std::string* answer);
    void heldQuestion(Words& words, std::string* answer);
    void muteRequest(Words& words, std::string* answer);
    void recordRequest(Words& words, std::string* answer);
    void publishRequest(Words& words, std::string* answer);
    void unshareRequest(Words& words, std::string* answer);
    void lookupRequest(Words& words, std::string* answer);
    void fontsRequest(Words& words, std::string* answer);
    void watchRequest(Words& words, std::string* answer);
    void unwatchRequest(Words& words, std::string* answer);
    void downloadRequest(Words& words, std::string* answer);

    // Font work: counted, and watched (FontWatch) while it runs. During a
    // replay the work numbered `_giveUp` is given up ("abort").
    std::string beginWork(bool download);
    void endWork();

    // Interpreter::Host
    void output(const char* bytes, size_t size) override;
    void message(const std::string& text) override;
    void request(const std::string& line, std::string* answer) override;
    void painted(int x, int y, int width, int height) override;
    void rasterChanging() override;
    void rasterChanged() override;

    std::string rebind(const Binding& binding);
    std::string lookupFont(const std::string& name);
    // "ok", or "refused" when a font the download defined could not be shared.
    std::string share(const std::vector<std::pair<std::string, std::string>>& defined);
    void setStatus(int status);
    void retarget();
    void putBack();
    void deliver();
    void finishBatch();
    void feed(const std::string& bytes);
    void sendStatus(int status);

    Host& _host;
    Interpreter& _interpreter;
    DisplayLink& _link;
    RequestLog& _log;
    uint32_t _id = 0;
    InputScanner _scanner;
    PixelTransfer _transfer;
    Binding _binding;
    SinkInfo _sink;
    std::map<uint32_t, std::string> _names;  // the space's user names
    std::optional<DeviceRect> _viewClip;
    DeviceRect _painted;  // around what was painted since the last put back
    bool _rasterFresh = false;  // made again: its erase is not to be put back
    std::string _output;
    bool _held = false;    // an error report waits for the next flush
    // Wraps the client waits for that came in this batch, and the flushes run:
    // an error that cut a wrap short answers the client's wait itself.
    size_t _flushesExpected = 0;
    size_t _flushesRun = 0;
    bool _muted = false;   // a shared font's program runs: its output goes nowhere
    std::string _recording;  // what shared memory took from the standard input
    std::deque<XErrorRecord> _errors;
    int _status = kNeedsInput;
    uint32_t _mask = 0;
    uint32_t _nextMask = 0;
    bool _interruptPending = false;
    uint64_t _work = 0;         // font work begun so far
    int _workDepth = 0;         // ... and running now, one within another
    bool _downloading = false;  // a font program is read from the input
    uint64_t _downloadWork = 0;
    bool _replaying = false;
    std::set<uint64_t> _giveUp;
};

}  // namespace dpsagent

#endif
