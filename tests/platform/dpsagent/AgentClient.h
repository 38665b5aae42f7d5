#ifndef TESTS_DPSAGENT_AGENTCLIENT_H
#define TESTS_DPSAGENT_AGENTCLIENT_H

// A client of the agent written from the wire formats alone, for testing the
// agent as the peer the Display PostScript library talks to: the agent runs
// as a child process, the client speaks to it over a real socket, and reads
// its ClientMessages on its own X connection.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ScratchDirectory.h"

namespace agenttest {

// A TCP port that nothing listens on (and whose Unix-domain socket is free).
int freePort();
// The socket file of an agent on port, in the machine's socket directory or another.
std::string unixSocketPath(int port, const std::string& directory = "/tmp/.DPSNX-unix");

// The owner the kernel's table gives the loopback TCP socket on localPort
// connected to remotePort, or -1 when it lists none.
long loopbackOwner(int localPort, int remotePort);

// The agent program the build made ($DPS_AGENT, else the one beside qen).
std::string agentProgram();

// A scratch directory, removed with everything in it at the end.
class TempDir : public harness::ScratchDirectory {
  public:
    TempDir() : ScratchDirectory("dpsagent-test") {}
    std::string file(const std::string& name) const { return *this / name; }
};

std::string readFile(const std::string& path);

class AgentProcess {
  public:
    // Starts the agent with `args`; `env` changes its environment as
    // harness::runChild does ("NAME=value" sets, "NAME" removes). Its
    // standard output and error go to `outputFile` when given; a positive
    // `fileLimit` is the most descriptors it may have open. With a `user`
    // (root only), it runs as that user, from `program` when given (a copy
    // that user may run).
    AgentProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::string& outputFile = "", int fileLimit = 0,
                 const std::string& user = "", const std::string& program = "");
    ~AgentProcess();
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    pid_t pid() const { return _pid; }
    // Waits until the agent accepts connections on `port`, as
    // WireClient::connect reaches it.
    bool waitListening(int port, int ms = 10000);
    // Waits for the agent to end by itself: its exit status, -1 on timeout.
    int waitExit(int ms);
    bool running();

  private:
    pid_t _pid = -1;
    int _status = -1;
};

// A reply, or an error, from the agent connection.
struct Unit {
    bool received = false;
    bool error = false;
    uint8_t code = 0;    // error code, or byte 1 of a reply
    uint16_t sequence = 0;
    uint32_t words[6] = {};  // reply words from offset 8
    uint32_t resource = 0;   // error fields
    uint16_t minor = 0;
    uint8_t major = 0;
    std::string extra;
};

class WireClient {
  public:
    explicit WireClient(int fd, bool bigEndian = false);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    static int connectUnix(int port, const std::string& directory = "/tmp/.DPSNX-unix");
    static int connectTcp(int port);
    // Reaches the agent on port as the library does: through its socket file
    // when the directory is one others cannot take sockets from and the file
    // is a socket of this user's, whose peer is this user's; else by TCP on
    // the loopback interface, when the kernel's table gives the peer to this
    // user (the set-up then gives the user's authority). -1 when neither.
    static int connect(int port, const std::string& directory = "/tmp/.DPSNX-unix");

    struct Setup {
        bool answered = false;
        bool accepted = false;
        std::string reason;
        uint32_t dpsVersion = 0, agentVersion = 0, numberFormat = 0, agentWindow = 0;
        std::string floatFormat;
    };
    // Sends the set-up with the user's authority, as the library does (from
    // ~/.DPSNXauthority, none when it cannot be read), or with the 16 bytes
    // offerAuthority gave; reads the answer.
    Setup setUp(const std::string& display, uint32_t clientWindow, int agentVersion = 3);
    void offerAuthority(const std::string& bytes) { _authority = bytes; _offered = true; }
    // The user's authority as the file in `home` ($HOME) holds it, 16
    // bytes, or empty.
    static std::string userAuthority(const std::string& home = "");

    // A request of 32-bit words after the 4-byte header, then `tail` padded.
    // Returns its sequence number.
    uint16_t request(uint8_t major, uint8_t minor, const std::vector<uint32_t>& words,
                     const std::string& tail = "");
    // The bytes of a set-up and of a request, to be sent together with raw().
    std::string setupBytes(const std::string& display, uint32_t clientWindow, int agentVersion = 3);
    std::string requestBytes(uint8_t major, uint8_t minor, const std::vector<uint32_t>& words,
                             const std::string& tail = "") const;
    // Bytes as they are, for malformed requests.
    void raw(const std::string& bytes);

    struct Colors {
        uint32_t colormap = 0;
        uint32_t cube[7] = {};  // red max, red mult, green max, green mult, blue max, blue mult, base
        uint32_t ramp[3] = {};  // gray max, gray mult, gray base
    };
    uint16_t createContext(uint32_t cxid, uint32_t sxid, uint32_t drawable, uint32_t gc, int x,
                           int y, const Colors& colors);
    uint16_t giveInput(uint32_t cxid, const std::string& bytes);
    uint16_t getStatus(uint32_t cxid);
    uint16_t notifyContext(uint32_t cxid, int kind);
    uint16_t capNotify(uint32_t cxid, uint32_t note, uint32_t data);
    uint16_t changeGC(uint32_t gc, uint32_t mask, const std::vector<uint32_t>& values);

    // The next reply or error, waiting up to ms.
    Unit read(int ms = 10000);
    // Whether the agent closed the connection within ms.
    bool closedWithin(int ms);

    uint32_t put32(uint32_t v) const;  // in the client's byte order, as stored
    int fd() const { return _fd; }
    uint16_t sequence() const { return _sequence; }

  private:
    bool readExactly(void* buffer, size_t size, int ms);
    void send(const std::string& bytes);
    uint16_t get16(const unsigned char* p) const;
    uint32_t get32(const unsigned char* p) const;
    void store32(std::string& out, uint32_t v) const;

    int _fd;
    bool _big;
    uint16_t _sequence = 0;
    std::string _authority;
    bool _offered = false;
};

// The client's own X side: the 1x1 window named in the set-up, where the
// agent's ClientMessages arrive.
class MessageWindow {
  public:
    explicit MessageWindow(Display* display);
    ~MessageWindow();

    Window window() const { return _window; }

    struct Message {
        std::string type;   // the atom's name without "_VOREL_DPSCAP_TYPE_"
        uint32_t l[5] = {};
        std::string output;  // for PSOUTPUT and PSOUTPUT_WITH_LEN
    };
    // The next agent message, waiting up to ms.
    bool next(Message* message, int ms);
    // Every message up to and including the first that `done` accepts.
    std::vector<Message> until(const std::function<bool(const Message&)>& done, int ms);
    // The output of a context up to the first time it holds `text`.
    std::string outputUntil(uint32_t cxid, const std::string& text, int ms);

    void resume(Window agentWindow, uint32_t cxid, uint32_t number);

  private:
    Display* _display;
    Window _window;
};

// The pixels of a drawable, as the server has them.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned long> values;
    unsigned long at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};
Pixels capture(Display* display, Drawable drawable, int width, int height);

// A binary object sequence (high byte first, IEEE reals) built object by object.
class Sequence {
  public:
    Sequence& integer(int32_t v, uint8_t tag = 0);
    Sequence& real(float v);
    Sequence& boolean(bool v);
    Sequence& systemName(uint32_t index, bool executable = true);
    Sequence& userName(uint32_t index, bool executable = true);
    Sequence& string(const std::string& text);
    // A procedure or literal array of the objects built by `inner`.
    Sequence& array(const std::function<void(Sequence&)>& inner, bool executable);
    std::string bytes() const;

  private:
    struct Object {
        uint8_t type;
        uint8_t tag;
        uint16_t length;
        uint32_t value;
        std::string text;                 // strings and names given by text
        std::vector<Object> elements;     // arrays
    };
    std::vector<Object> _objects;
};

}  // namespace agenttest

#endif
