#ifndef DPSAGENT_MESSAGES_H
#define DPSAGENT_MESSAGES_H

// What the agent and its processes tell each other on their channels: the
// frame types, and the writer and reader of their payloads (numbers low byte
// first, strings with their length in front). A reader that runs out, or
// meets a string longer than allowed, fails and stays failed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dpsagent {

enum Message : uint8_t {
    // agent -> zygote
    kSpawnContext = 1,  // token: a context process
    kSpawnCensus,       // token: the process that lists the fonts, in the background
    kSpawnCensusNow,    // token: the same, at the usual priority
    // zygote -> agent
    kZygoteReady = 10,
    kZygoteFailed,      // reason
    kSpawned,           // token, pid; the frame carries the process's channel
    // agent -> context
    kSetup = 20,        // see ContextSetup
    kInput,             // sink, bytes
    kNotifyReady,       // sink, four values
    kFence,             // token: answered once everything before it is in the X server
    kStatusMask,        // enable, disable, next
    kInterrupt,
    kResetContext,
    kGCChange,          // a GC shadow
    kGCFree,            // client GC
    kUserName,          // index, name: defined in another context of the space
    kAnswer,            // the answer to the last question
    kSink,              // sink: where results go from now on
    kTakeOver,          // inputs run, font work to give up, frames to replay: see ContextProcess
    // context -> agent
    kStarted = 40,
    kFailed,            // reason
    kStatus,            // status
    kDone,              // one input or ready notice has run
    kFenced,            // token
    kDefineName,        // index, name
    kShareFont,         // fonts: each its names (count, names) and its data; answered
    kUnshareFont,       // name
    kAsk,               // question word, argument
    kCensus,            // the font names, one a line
    kSpare,             // pid, frames seen, font work, answers taken; the frame carries the spare's channel
};

// Where a context's results go: the client's window, its byte order and the
// context's XID on its connection.
struct SinkInfo {
    uint32_t window = 0;
    bool bigEndian = false;
    uint32_t cxid = 0;
};

// The values of a client's GC that the agent's copy takes (ChangeGC's mask
// bits in the core protocol's order).
struct GCShadow {
    enum Value { Function, PlaneMask, Foreground, Background, SubwindowMode, ClipX, ClipY, ClipMask,
                 kValues };
    uint32_t gc = 0;
    uint32_t mask = 0;
    uint32_t values[kValues] = {};
    bool rects = false;  // the clip is rectangles, kept in the client's GC
};

// What a context's process is told when it starts.
struct ContextSetup {
    uint32_t id = 0;
    std::string display;
    uint32_t gc = 0, drawable = 0;
    int32_t x = 0, y = 0;
    int32_t color[12] = {};
    int32_t width = 0, height = 0;  // of the raster
    SinkInfo sink;
    uint32_t statusMask = 0, nextMask = 0;
    std::map<uint32_t, std::string> names;  // the space's user names
    std::vector<GCShadow> shadows;
};

class Writer {
  public:
    Writer& u8(uint8_t v);
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(uint32_t(v)); }
    Writer& str(const std::string& s);
    const std::string& bytes() const { return _bytes; }

  private:
    std::string _bytes;
};

class Reader {
  public:
    explicit Reader(const std::string& bytes) : _bytes(bytes) {}
    uint8_t u8();
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    std::string str(size_t limit = 64u << 20);
    bool ok() const { return _ok; }

  private:
    const std::string& _bytes;
    size_t _at = 0;
    bool _ok = true;
};

Writer& operator<<(Writer& out, const SinkInfo& sink);
Writer& operator<<(Writer& out, const GCShadow& shadow);
Writer& operator<<(Writer& out, const ContextSetup& setup);
SinkInfo readSink(Reader& in);
GCShadow readShadow(Reader& in);
ContextSetup readSetup(Reader& in);

}  // namespace dpsagent

#endif
