#ifndef DPSAGENT_AGENTCONTEXTS_H
#define DPSAGENT_AGENTCONTEXTS_H

// The contexts as the agent keeps them: their spaces, the processes the
// zygote forks to run them, what goes to each in order and what comes back,
// font work that runs too long, and syncs. They do what the wire requests
// ask (RequestHost); nothing here ever waits for a process. A sync is
// answered once every context the connection sent anything to has put it
// into the X server.

#include "Channel.h"
#include "Connection.h"
#include "DisplayLink.h"
#include "FontCensus.h"
#include "FontRegistry.h"
#include "Incubator.h"
#include "Messages.h"
#include "RequestLog.h"
#include "Requests.h"
#include "Tally.h"

#include <sys/types.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace dpsagent {

// Contexts of one space share its user names.
struct Space {
    uint32_t id = 0;
    std::map<uint32_t, std::string> userNames;
};

class AgentContexts : public RequestHost {
  public:
    AgentContexts(RequestLog& log, Incubator& incubator, FontRegistry& fonts);
    ~AgentContexts() override;
    AgentContexts(const AgentContexts&) = delete;
    AgentContexts& operator=(const AgentContexts&) = delete;

    // A client's RESUME message reached the agent's window.
    void resumed(DisplayLink& link, uint32_t cxid, uint32_t number);
    // The client has gone: its contexts and spaces go too.
    void closed(Connection& connection);

    // ---- The processes ----
    // The zygote handed over a process for the context (or the census) `token`.
    void spawned(uint32_t token, pid_t pid, int fd);
    // The zygote is ready, or failed.
    void zygoteReadiness();
    // The channels to watch, and what came on one of them.
    struct Watch {
        int fd;
        bool write;
        uint32_t token;
    };
    void watches(std::vector<Watch>* out) const;
    void service(uint32_t token, short revents);
    // Replaces each context whose font work has run longer than the limit.
    void expire();
    // Milliseconds until expire() has something to look at, or -1.
    int nextExpiry() const;
    // How long font work may run before its context is replaced.
    static const long long kFontWorkMs = 4000;

    // The font census's processes (no context has these numbers).
    static constexpr uint32_t kCensusTokens[FontCensus::kTakers] = {0, 0xFFFFFFFFu};
    // The most contexts one client program may have at once over all its
    // connections (those they created that have not ended).
    static const size_t kContextsPerClient = 16;

    // ---- What the requests ask ----
    void catchUp() override;
    bool paused(Connection& connection, uint32_t cxid) override;
    RequestError createContext(Connection& connection, uint32_t cxid, uint32_t sxid,
                               ContextSetup setup, uint32_t* id) override;
    RequestError createSpace(Connection& connection, uint32_t sxid) override;
    RequestError giveInput(Connection& connection, uint32_t cxid,
                           const std::string& input) override;
    RequestError getStatus(Connection& connection, uint32_t cxid, int* status) override;
    RequestError destroySpace(Connection& connection, uint32_t sxid) override;
    RequestError reset(Connection& connection, uint32_t cxid) override;
    RequestError notifyContext(Connection& connection, uint32_t cxid, uint8_t kind) override;
    RequestError createContextFromID(Connection& connection, uint32_t id, uint32_t cxid,
                                     uint32_t* sxid) override;
    void xidFromContext(Connection& connection, uint32_t id, uint32_t* cxid,
                        uint32_t* sxid) override;
    uint32_t contextFromXID(Connection& connection, uint32_t cxid) override;
    RequestError setStatusMask(Connection& connection, uint32_t cxid, uint32_t enable,
                               uint32_t disable, uint32_t next) override;
    RequestError notifyWhenReady(Connection& connection, uint32_t cxid,
                                 const uint32_t values[4]) override;
    void gcFreed(Connection& connection, uint32_t gc) override;
    void sync(Connection& connection, uint32_t number) override;
    void pause(Connection& connection, uint32_t cxid, uint32_t number) override;
    void changeGC(Connection& connection, const GCShadow& shadow) override;
    void freeGC(Connection& connection, uint32_t gc) override;

  private:
    // A context, as the agent sees it: its process and where its results go.
    struct Context {
        uint32_t id = 0;
        std::unique_ptr<Channel> channel;  // once the zygote has forked it
        std::vector<std::pair<uint8_t, std::string>> waiting;  // frames before that
        pid_t pid = 0;
        // What replaces its process when font work runs too long: its setup
        // and every frame sent after it, to be run again (without the
        // answers to its questions). Dropped when it grows too large.
        std::string setup;
        std::deque<std::pair<uint8_t, std::string>> log;
        size_t logBytes = 0;
        uint64_t framesPosted = 0;  // numbered as its process counts them
        uint64_t logBase = 0;   // the log holds the frames numbered after this
        bool logged = true;     // ... every one of them
        // The answers to its questions since the log began, with what they
        // answered: a replacement that asks again is answered as its
        // predecessor was, so that it runs the same input the same way.
        struct Answered {
            std::string question, argument, answer;
            size_t bytes() const { return question.size() + argument.size() + answer.size() + 24; }
        };
        std::deque<Answered> answers;
        uint64_t answersBase = 0;  // questions answered before the first of them
        size_t answered = 0;       // of them, those its present process was given
        // A copy of its process made while it waited, which takes its place
        // and runs only the frames after those it had seen.
        struct Spare {
            pid_t pid = 0;
            std::unique_ptr<Channel> channel;
            uint64_t framesSeen = 0;
            uint64_t fontWork = 0;
        } spare;
        bool replacing = false; // a new process is on its way
        std::string takeOver;   // what it is told first
        std::vector<uint64_t> givenUp;  // font work that ran too long, by number
        uint32_t incarnation = 0;  // processes it had before this one
        DisplayLink* link = nullptr;
        std::shared_ptr<Space> space;
        Connection* creator = nullptr;
        uint32_t creatorXid = 0;
        Connection* sink = nullptr;  // the client its results go to
        uint32_t sinkXid = 0;
        uint32_t pausedAt = 0, resumedAt = 0;
        // Inputs and ready notices sent, and those the process said it ran
        // (when the tally does not count them).
        unsigned long sent = 0, done = 0;
        bool zombie = false;
        uint32_t mask = 0, nextMask = 0;  // the status mask, as the process keeps it
        // Paused while the last pause note is ahead of the last resume: a
        // resume may overtake its note, which then finds the context running.
        bool paused() const { return int32_t(pausedAt - resumedAt) > 0; }
        int status() const
        {
            unsigned long ran = Tally::counts(id) ? Tally::ran(id) : done;
            return zombie ? 3 : sent > ran ? 1 : 2;
        }
    };
    struct SpaceEntry {
        std::shared_ptr<Space> space;
        Connection* creator = nullptr;
    };
    // A sync waits for the fences of the contexts it concerns.
    struct SyncWait {
        uint32_t number = 0;
        std::set<uint32_t> fences;
    };
    using Key = std::pair<DisplayLink*, uint32_t>;

    Context* contextByXid(Connection& connection, uint32_t xid);
    Context* contextById(uint32_t id);
    uint32_t spaceXid(DisplayLink* link, const Space& space) const;
    SinkInfo sinkOf(const Context& context) const;
    // The context's results go from now on to the connection that spoke to
    // it, under the name it used.
    static void answerTo(Context& context, Connection& connection, uint32_t xid);
    void post(Context& context, uint8_t type, const std::string& payload, Connection* from);
    void broadcast(DisplayLink* link, uint8_t type, const std::string& payload, Connection* from);
    void handle(Context& context, const Frame& frame);
    void answer(Context& context, const std::string& question, const std::string& argument);
    void gone(Context& context, bool report);
    void kill(Context& context);
    void replace(Context& context);
    void record(Context& context, uint8_t type, const std::string& payload);
    void giveAnswer(Context& context, const std::string& question, const std::string& argument,
                    const std::string& answer);
    void forgetLog(Context& context);
    void takeSpare(Context& context, const Frame& frame);
    std::string takeOverPayload(const Context& context, uint64_t ran) const;
    void destroy(uint32_t id);
    void fenced(uint32_t token);
    void finishSyncs();

    RequestLog& _log;
    Incubator& _incubator;
    FontRegistry& _fonts;
    uint32_t _nextContextId = 1;
    uint32_t _nextSpaceId = 1;
    uint32_t _nextFence = 1;
    std::map<uint32_t, Context> _contexts;        // by the agent's context id
    std::map<Key, uint32_t> _contextXids;         // XID on a display -> context id
    std::map<Key, SpaceEntry> _spaces;            // space XID on a display
    std::map<Connection*, std::deque<SyncWait>> _syncs;
    std::map<uint32_t, uint32_t> _fences;         // fence token -> context id
    FontCensus _census;
};

}  // namespace dpsagent

#endif
