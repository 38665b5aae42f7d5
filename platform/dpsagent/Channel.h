#ifndef DPSAGENT_CHANNEL_H
#define DPSAGENT_CHANNEL_H

// A stream of framed messages between the agent and one of its processes
// (the zygote, a context, the font census) over a Unix-domain socket: each
// frame is a 32-bit length, a type byte and the payload. A frame may carry a
// descriptor (the zygote hands the agent each new context's channel).
//
// The agent's side never blocks: what the socket does not take waits in the
// channel until it is writable. A process's side may block on a write.

#include <cstdint>
#include <deque>
#include <string>

namespace dpsagent {

struct Frame {
    uint8_t type = 0;
    std::string payload;
};

class Channel {
  public:
    explicit Channel(int fd);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int fd() const { return _fd; }

    // Queues a frame and sends what the socket takes now. False once the
    // peer has gone.
    bool post(uint8_t type, const std::string& payload);
    // Queues a frame without sending it: it goes with the next post or
    // transmit, in one write with what follows it, so that a run of frames
    // the process has no hurry for wakes it once.
    void hold(uint8_t type, const std::string& payload);
    // Sends what waits; false once the peer has gone.
    bool transmit();
    bool wantsWrite() const { return !_out.empty(); }
    // Sends a frame, waiting until it is written (a process's side), with
    // a descriptor to pass when passFd >= 0.
    bool send(uint8_t type, const std::string& payload, int passFd = -1);

    // Reads what the socket has; false once the peer has gone (frames read
    // before that are still there).
    bool receive();
    // The next complete frame; false when none is complete yet.
    bool next(Frame* frame);
    // The next descriptor that came with a frame, or -1.
    int takeFd();
    // Goes on over another socket, forgetting all of the old one (which is
    // closed): a spare process takes its own channel so.
    void replace(int fd);

    // Frames larger than this end the channel: no process of the agent sends them.
    static const uint32_t kMaxFrame = 64u << 20;

  private:
    int _fd;
    std::string _out;
    std::string _in;
    size_t _inUsed = 0;
    std::deque<int> _fds;
    bool _broken = false;
};

}  // namespace dpsagent

#endif
