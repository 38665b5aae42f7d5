#ifndef DPSAGENT_DISPLAYLINK_H
#define DPSAGENT_DISPLAYLINK_H

// A connection of the agent to one X display: in the agent, its window
// (where clients send RESUME messages), the billboard entry and the messages
// it sends; in a context's process, the drawing, the messages it sends and
// its copies of the clients' GCs. Also the X errors either meets.

#include "Messages.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dpsagent {

struct XErrorRecord {
    int code = 0;
    int major = 0;
    int minor = 0;
    unsigned long resource = 0;
    unsigned long serial = 0;
};

class DisplayLink {
  public:
    // The message types, in the order the atoms are interned.
    enum MessageType { PSOutput, PSOutputWithLen, PSStatus, Noop, Sync, XError, PSReady, Resume,
                       kMessageTypes };

    static std::unique_ptr<DisplayLink> open(const std::string& name, std::string* problem);
    // In a copy of a context's process that takes its place: a connection of
    // its own. The old one (the copied process's) is let go without a word
    // on it; the GC copies are made again as they are needed.
    bool reopen(std::string* problem);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    Display* display() const { return _display; }
    const std::string& name() const { return _name; }
    Window window() const { return _window; }
    int fd() const;
    // Sends the requests Xlib holds. With none made since the last flush it
    // does nothing: XFlush itself would read the socket as well.
    void flush();

    // A ClientMessage of format 32 to a client's window.
    void send(Window to, MessageType type, const uint32_t words[5]);
    // Output in 16-byte PSOUTPUT pieces, the last short piece with its length.
    // The bytes are packed into the 32-bit words so that they arrive in order
    // in the client's byte order.
    void sendOutput(Window to, bool clientBigEndian, uint32_t cxid, const char* bytes, size_t size);

    // Reads what the X connection has; RESUME messages go to `resumed`.
    void drain(const std::function<void(uint32_t cxid, uint32_t number)>& resumed);

    // Called with the errors no trap caught.
    void onError(std::function<void(const XErrorRecord&)> handler);

    // Catches the errors of the requests made while it exists.
    class Trap {
      public:
        explicit Trap(DisplayLink& link);
        ~Trap();
        Trap(const Trap&) = delete;
        Trap& operator=(const Trap&) = delete;
        // Waits for the server, then tells whether an error came.
        bool failed();
        const XErrorRecord& error() const { return _error; }
        void record(const XErrorRecord& e);
        // Errors of requests made before the trap are not its own.
        unsigned long start() const { return _start; }

      private:
        DisplayLink& _link;
        Trap* _outer;
        unsigned long _start;
        bool _failed = false;
        XErrorRecord _error;
    };

    // ---- Copies of the clients' GCs ----
    // Stores values a client forwarded (mask bits in the core protocol's
    // order); `rects` tells that the client's clip is a list of rectangles.
    // The agent's GCs take them when next drawn with (gcFor): by then the
    // client's own requests before the input that draws have been done (the
    // context is paused until they have), so a clip of rectangles copied
    // from the client's GC in the server is the one the client set.
    void changeGC(const GCShadow& shadow);
    void freeGC(uint32_t clientGC);
    // Every copy's values, for a new context's process.
    std::vector<GCShadow> shadows() const;
    // The agent's GC for drawing into `drawable` (of that root and depth) on
    // behalf of `clientGC` (0: default values).
    GC gcFor(uint32_t clientGC, Drawable drawable, Window root, int depth);

    // ---- Billboard ----
    // Lists the agent window on the root's billboard with its willingness,
    // transport and port, and this machine's name.
    void advertise(int transport, int port, int willingness);
    void withdraw();

    // Entry point of the process's X error handler.
    static int handleError(Display* display, XErrorEvent* event);

  private:
    DisplayLink() = default;
    void routeError(const XErrorRecord& e);

    // An agent's GC and the values it has yet to take.
    struct Copy {
        GC gc = nullptr;
        unsigned long pending = 0;  // GC value bits
        bool clipFromClient = false;  // the rectangles of the client's GC
    };
    struct Shadow {
        GCShadow forwarded;
        XGCValues values{};
        std::map<std::pair<Window, int>, Copy> gcs;  // by root and depth
    };

    Display* _display = nullptr;
    std::string _name;
    Window _window = 0;
    unsigned long _flushedThrough = 0;  // the last request flush() sent
    Atom _types[kMessageTypes] = {};
    bool _advertised = false;
    Trap* _trap = nullptr;
    std::function<void(const XErrorRecord&)> _errorHandler;
    std::map<uint32_t, Shadow> _shadows;
};

}  // namespace dpsagent

#endif
