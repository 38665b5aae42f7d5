#ifndef DPSAGENT_REQUESTS_H
#define DPSAGENT_REQUESTS_H

// The requests of an agent connection, once it is set up: the Display
// PostScript requests (major opcode 125), CAPNotify and SetArg (126), and
// the core ChangeGC and FreeGC copies. Each is framed by its length, checked
// against the least it must hold, read, answered on the connection with its
// reply or error in the client's byte order, and handed on as values to the
// host, which keeps the contexts (AgentContexts). Nothing here draws, runs
// PostScript or waits: the parsing of what any local program sends is all
// in this one place.

#include "Connection.h"
#include "Messages.h"
#include "RequestLog.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace dpsagent {

// The error a request is answered with: its code and the resource it
// names; none when the code is 0.
struct RequestError {
    uint8_t code = 0;
    uint32_t resource = 0;
};

// What the requests ask of the agent's contexts, by the connection that
// asks (its display, its user, its program).
class RequestHost {
  public:
    virtual ~RequestHost() = default;
    // Before a connection's requests: what the contexts said meanwhile (user
    // names defined in another context of a space, say) is taken in first.
    virtual void catchUp() = 0;
    // Whether the context waits for a RESUME (its input waits with it).
    virtual bool paused(Connection& connection, uint32_t cxid) = 0;
    virtual RequestError createContext(Connection& connection, uint32_t cxid, uint32_t sxid,
                                       ContextSetup setup, uint32_t* id) = 0;
    virtual RequestError createSpace(Connection& connection, uint32_t sxid) = 0;
    virtual RequestError giveInput(Connection& connection, uint32_t cxid,
                                   const std::string& input) = 0;
    virtual RequestError getStatus(Connection& connection, uint32_t cxid, int* status) = 0;
    virtual RequestError destroySpace(Connection& connection, uint32_t sxid) = 0;
    virtual RequestError reset(Connection& connection, uint32_t cxid) = 0;
    // kind: 0 kill, 1 interrupt, 2 unfreeze, another a BadValue.
    virtual RequestError notifyContext(Connection& connection, uint32_t cxid, uint8_t kind) = 0;
    virtual RequestError createContextFromID(Connection& connection, uint32_t id, uint32_t cxid,
                                             uint32_t* sxid) = 0;
    // 0 and 0 for a context the connection may not know.
    virtual void xidFromContext(Connection& connection, uint32_t id, uint32_t* cxid,
                                uint32_t* sxid) = 0;
    // 0 for none.
    virtual uint32_t contextFromXID(Connection& connection, uint32_t cxid) = 0;
    virtual RequestError setStatusMask(Connection& connection, uint32_t cxid, uint32_t enable,
                                       uint32_t disable, uint32_t next) = 0;
    virtual RequestError notifyWhenReady(Connection& connection, uint32_t cxid,
                                         const uint32_t values[4]) = 0;
    // The notes of CAPNotify.
    virtual void gcFreed(Connection& connection, uint32_t gc) = 0;
    virtual void sync(Connection& connection, uint32_t number) = 0;
    virtual void pause(Connection& connection, uint32_t cxid, uint32_t number) = 0;
    virtual void changeGC(Connection& connection, const GCShadow& shadow) = 0;
    virtual void freeGC(Connection& connection, uint32_t gc) = 0;
};

class Requests {
  public:
    Requests(RequestLog& log, RequestHost& host);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Handles the complete requests waiting on the connection, in order,
    // until none is left or the connection must wait for a RESUME. False
    // when the connection must be closed (a request it cannot frame).
    bool process(Connection& connection);

    // What the agent announces to clients.
    static const uint32_t kDpsVersion = 9;
    static const uint32_t kAgentVersion = 3;
    static const uint32_t kNumberFormat = 128;
    static const char* const kFloatFormat;

  private:
    struct Request {
        uint8_t major;
        uint8_t minor;
        const uint8_t* data;
        size_t size;
        uint16_t sequence;
        uint32_t word(size_t offset) const;
        const WireOrder* order;
    };
    enum class Outcome { Done, Stall };
    using Handler = Outcome (Requests::*)(Connection&, const Request&);
    struct Entry {
        const char* name;
        size_t minimum;  // bytes
        Handler handler;
    };
    const Entry* find(uint8_t major, uint8_t minor) const;

    Outcome init(Connection&, const Request&);
    Outcome createContext(Connection&, const Request&);
    Outcome createSpace(Connection&, const Request&);
    Outcome giveInput(Connection&, const Request&);
    Outcome getStatus(Connection&, const Request&);
    Outcome destroySpace(Connection&, const Request&);
    Outcome reset(Connection&, const Request&);
    Outcome notifyContext(Connection&, const Request&);
    Outcome createContextFromID(Connection&, const Request&);
    Outcome xidFromContext(Connection&, const Request&);
    Outcome contextFromXID(Connection&, const Request&);
    Outcome setStatusMask(Connection&, const Request&);
    Outcome notifyWhenReady(Connection&, const Request&);
    Outcome capNotify(Connection&, const Request&);
    Outcome setArg(Connection&, const Request&);
    Outcome changeGC(Connection&, const Request&);
    Outcome freeGC(Connection&, const Request&);

    void error(Connection& connection, const Request& request, uint8_t code, uint32_t resource);
    // The error the host answered with, if any; true when there was one.
    bool refused(Connection& connection, const Request& request, const RequestError& answer);
    void reply(Connection& connection, const Request& request, uint8_t byte1,
               std::initializer_list<uint32_t> words, const std::string& extra = "");

    RequestLog& _log;
    RequestHost& _host;
};

}  // namespace dpsagent

#endif
