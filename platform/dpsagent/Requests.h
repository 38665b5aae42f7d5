#ifndef DPSAGENT_REQUESTS_H
#define DPSAGENT_REQUESTS_H

// The requests of an agent connection, once it is set up: the Display
// PostScript requests (major opcode 125), CAPNotify and SetArg (126), and
// the core ChangeGC and FreeGC copies. Holds the contexts and spaces, and
// routes what contexts produce back to their clients as ClientMessages.

#include "Connection.h"
#include "Context.h"
#include "DisplayLink.h"
#include "RequestLog.h"

#include <map>
#include <memory>
#include <utility>

namespace dpsagent {

class Requests : public Context::Host {
  public:
    explicit Requests(RequestLog& log);
    ~Requests() override;
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Handles the complete requests waiting on the connection, in order,
    // until none is left or the connection must wait for a RESUME. False
    // when the connection must be closed (a request it cannot frame).
    bool process(Connection& connection);

    // A client's RESUME message reached the agent's window.
    void resumed(DisplayLink& link, uint32_t cxid, uint32_t number);
    // An X error met while working for context `owner`.
    void xError(uint64_t owner, const XErrorRecord& error);
    // The client has gone: its contexts and spaces go too.
    void closed(Connection& connection);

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
    void reply(Connection& connection, const Request& request, uint8_t byte1,
               std::initializer_list<uint32_t> words, const std::string& extra = "");

    // Context::Host
    void contextOutput(Context& context, const std::string& bytes) override;
    void contextStatus(Context& context, int status) override;
    void contextReady(Context& context, const uint32_t values[4]) override;
    void contextXError(Context& context, const XErrorRecord& error) override;
    void contextMessage(Context& context, const std::string& text) override;

    struct ContextEntry {
        std::unique_ptr<Context> context;
        Connection* creator = nullptr;
        uint32_t creatorXid = 0;
        Connection* sink = nullptr;  // the client its results go to
        uint32_t sinkXid = 0;
    };
    struct SpaceEntry {
        std::shared_ptr<Space> space;
        Connection* creator = nullptr;
    };
    using Key = std::pair<DisplayLink*, uint32_t>;

    ContextEntry* contextByXid(Connection& connection, uint32_t xid);
    ContextEntry* entryOf(Context& context);
    void destroyContext(uint32_t id);
    uint32_t spaceXid(DisplayLink* link, const Space& space) const;

    RequestLog& _log;
    uint32_t _nextContextId = 1;
    uint32_t _nextSpaceId = 1;
    std::map<uint32_t, ContextEntry> _contexts;   // by the agent's context id
    std::map<Key, uint32_t> _contextXids;         // XID on a display -> context id
    std::map<Key, SpaceEntry> _spaces;            // space XID on a display
};

}  // namespace dpsagent

#endif
