// A small X server on a loopback TCP port, for the one path no X server on
// this machine offers: a server with the Display PostScript extension. It
// speaks enough of the core protocol for Xlib to open a display on it (one
// TrueColor screen), records every request byte for byte, and answers the
// extension's requests as scripted. Runs in a thread of the test process.
#ifndef TESTS_DPS_FAKEXSERVER_H
#define TESTS_DPS_FAKEXSERVER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakex {

const int DPS_MAJOR = 130;
const int DPS_FIRST_EVENT = 90;
const int DPS_FIRST_ERROR = 150;

struct Request {
    int connection = 0;
    unsigned sequence = 0;
    int major = 0;
    int minor = 0;
    std::string bytes; // the whole request as it came
};

struct Options {
    std::string extensionName = "Vorel-DPS-Extension"; // empty: no extension
    bool acceptVersion9 = true;
    bool acceptVersion8 = true;
    int initError = 8;               // error code for a refused Init (8 is BadMatch)
    bool malformedInit = false;      // a name length beyond the reply's data
    int maxRequestUnits = 65535;
};

class Server {
  public:
    explicit Server(Options options = Options());
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    bool started() const { return _port > 0; }
    std::string display() const; // "127.0.0.1:N"

    std::vector<Request> requests() const;
    std::vector<Request> dpsRequests() const; // major opcode DPS_MAJOR only
    void clearRequests();

    // Sends a 32-byte event to a connection (0 = the first) behind what it
    // has already been sent; its sequence number is filled in.
    void sendEvent(int connection, const unsigned char event[32]);

    // Called for each GiveInput (connection, context XID, the bytes);
    // returns events to send in answer (each 32 bytes, sequence filled in).
    std::function<std::vector<std::string>(int, uint32_t, const std::string &)> onInput;

  private:
    struct Connection;
    void run();
    void handle(Connection &c);
    void reply(Connection &c, const Request &r);
    void write(Connection &c, const std::string &bytes);

    Options _options;
    int _listen = -1;
    int _port = 0;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::vector<std::pair<int, std::string>> _pendingEvents;
    std::vector<Connection *> _connections;
    std::vector<std::string> _atoms;
    std::thread _thread;
};

} // namespace fakex

#endif
