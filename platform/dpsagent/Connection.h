#ifndef DPSAGENT_CONNECTION_H
#define DPSAGENT_CONNECTION_H

// One client's connection to the agent: the bytes that came and wait to be
// handled, the bytes that wait to go, and what the set-up told about it.

#include "Wire.h"

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>

namespace dpsagent {

class DisplayLink;

class Connection {
  public:
    Connection(int id, int fd, std::string refusal);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class State { AwaitingSetup, Open, Closing };

    int id() const { return _id; }
    int fd() const { return _fd; }

    // Reads what the socket has into input(); false once the peer has gone.
    bool receive();
    // Writes what it can of the queued bytes; false when the peer has gone.
    bool transmit();
    void queue(const std::string& bytes) { _output += bytes; }
    bool wantsWrite() const { return !_output.empty(); }
    bool drained() const { return _output.empty(); }

    std::string& input() { return _input; }

    State state = State::AwaitingSetup;
    std::string refusal;        // set: the set-up is refused with this reason
    bool mustProve = false;     // the set-up must carry the user's authority
    uid_t user = uid_t(-1);     // the peer's, as the listener found it
    pid_t program = 0;          // the peer's process, when known: its contexts are bounded
    WireOrder order;
    uint32_t clientWindow = 0;  // where ClientMessages for this client go
    DisplayLink* link = nullptr;
    uint32_t sequence = 0;      // of the last request handled (the set-up is the first)
    bool stalled = false;       // input waits for a paused context's RESUME
    std::set<uint32_t> touched; // contexts sent anything since the last sync
    std::set<uint32_t> adopted; // its names for others' contexts (CreateContextFromID)
    long long openedAt = 0;     // milliseconds: set-ups that never come end

  private:
    int _id;
    int _fd;
    std::string _input;
    std::string _output;
};

}  // namespace dpsagent

#endif
