// Fuzzing the agent's reading of what a local program sends on its
// connection: the set-up, then the requests, framed, checked and read by
// Requests as the agent reads them, the input cut where its first byte
// says. The host keeps the contexts the requests make (a bounded number),
// refuses what it does not know, and holds a context's input after a pause
// note until everything is resumed, so that held requests are read again.
// Inputs are bounded so that every run ends. Seeds are in
// fuzz_dpsagent_requests_seeds/.
#include "Requests.h"
#include "Wire.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

using dpsagent::Connection;
using dpsagent::RequestError;

// Stands in for the agent behind Requests, with two maps as its whole state. Each request that
// names a context or space is answered from them, and a RequestError with a zero code means it
// went well. Contexts are added but not removed here, which the numbering of ids relies on.
class Host : public dpsagent::RequestHost {
  public:
    void resumeAll()
    {
        // Only the flags change here; input held for a paused context is read at the next call of
        // process.
        for (auto& [cxid, paused] : _contexts)
            paused = false;
    }

    void catchUp() override {}
    bool paused(Connection&, uint32_t cxid) override
    {
        auto it = _contexts.find(cxid);
        // An XID that is not in the map counts as running, since resumeAll could not release it
        // later.
        return it != _contexts.end() && it->second;
    }
    RequestError createContext(Connection&, uint32_t cxid, uint32_t sxid,
                               dpsagent::ContextSetup, uint32_t* id) override
    {
        // The duplicate check comes first, so a repeated XID gets kBadIDChoice even when 64
        // contexts exist.
        if (_contexts.count(cxid))
            return {dpsagent::kBadIDChoice, cxid};
        if (_contexts.size() >= 64)
            return {dpsagent::kBadAlloc, cxid};
        // The id handed back is the map's size after this insertion: 1 for the first context, 2
        // for the second, and so never 0.
        _contexts[cxid] = false;
        _spaces[sxid] = true;
        *id = uint32_t(_contexts.size());
        return {};
    }
    RequestError createSpace(Connection&, uint32_t sxid) override
    {
        if (_spaces.count(sxid) || _spaces.size() >= 64)
            return {dpsagent::kBadIDChoice, sxid};
        _spaces[sxid] = true;
        return {};
    }
    RequestError giveInput(Connection&, uint32_t cxid, const std::string&) override
    {
        return known(cxid);
    }
    RequestError getStatus(Connection&, uint32_t cxid, int* status) override
    {
        *status = 2;
        return known(cxid);
    }
    RequestError destroySpace(Connection&, uint32_t sxid) override
    {
        // erase returns how many entries went, so destroying the same space twice gives kBadSpace
        // the second time.
        return _spaces.erase(sxid) ? RequestError{} : RequestError{dpsagent::kBadSpace, sxid};
    }
    RequestError reset(Connection&, uint32_t cxid) override { return known(cxid); }
    RequestError notifyContext(Connection&, uint32_t cxid, uint8_t kind) override
    {
        RequestError answer = known(cxid);
        // An unknown context is reported before a bad kind. Kinds 0 to 2 pass; 3 gives kBadValue
        // with 3 as the offending value.
        if (!answer.code && kind > 2)
            answer = {dpsagent::kBadValue, kind};
        return answer;
    }
    RequestError createContextFromID(Connection&, uint32_t id, uint32_t cxid,
                                     uint32_t* sxid) override
    {
        // Ids run from 1 to the number of contexts, so with three contexts 0 and 4 are refused
        // without a lookup.
        if (id == 0 || id > _contexts.size())
            return {dpsagent::kBadContext, id};
        if (_contexts.count(cxid))
            return {dpsagent::kBadIDChoice, cxid};
        _contexts[cxid] = false;
        *sxid = 1;
        return {};
    }
    // No table leads from ids back to XIDs, so the id itself is returned as the XID.
    void xidFromContext(Connection&, uint32_t id, uint32_t* cxid, uint32_t* sxid) override
    {
        *cxid = id;
        *sxid = 0;
    }
    uint32_t contextFromXID(Connection&, uint32_t cxid) override { return _contexts.count(cxid); }
    RequestError setStatusMask(Connection&, uint32_t cxid, uint32_t, uint32_t, uint32_t) override
    {
        return known(cxid);
    }
    RequestError notifyWhenReady(Connection&, uint32_t cxid, const uint32_t[4]) override
    {
        return known(cxid);
    }
    void gcFreed(Connection&, uint32_t) override {}
    void sync(Connection&, uint32_t) override {}
    void pause(Connection&, uint32_t cxid, uint32_t) override
    {
        // find, not operator[], which would create a context for an unknown XID.
        auto it = _contexts.find(cxid);
        if (it != _contexts.end())
            it->second = true;
    }
    void changeGC(Connection&, const dpsagent::GCShadow&) override {}
    void freeGC(Connection&, uint32_t) override {}

  private:
    RequestError known(uint32_t cxid) const
    {
        return _contexts.count(cxid) ? RequestError{} : RequestError{dpsagent::kBadContext, cxid};
    }

    std::map<uint32_t, bool> _contexts;  // XID -> paused
    // Only the presence of a key counts; the value is true throughout.
    std::map<uint32_t, bool> _spaces;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte is needed for the cut and at least one for the message.
    if (size < 2 || size > (1u << 16))
        return 0;
    const uint8_t* message = data + 1;
    size_t length = size - 1;
    dpsagent::SetupRequest setup;
    size_t used = 0;
    std::string problem;
    if (dpsagent::parseSetup(message, length, &setup, &used, &problem) !=
        dpsagent::SetupParse::Done)
        return 0;
    dpsagent::RequestLog log;
    Host host;
    dpsagent::Requests requests(log, host);
    Connection connection(1, -1, std::string());
    // Requests have to be read in the byte order the set-up announced.
    connection.order = setup.order;
    connection.sequence = 1;
    const char* rest = reinterpret_cast<const char*>(message + used);
    size_t restSize = length - used;
    // The added 1 lets the cut fall at the very end and keeps the divisor from being zero. With 10
    // bytes left, a first byte of 25 gives 25 % 11 = 3: three bytes now, seven later.
    size_t cut = data[0] % (restSize + 1);
    connection.input().append(rest, cut);
    bool open = requests.process(connection);
    connection.input().append(rest + cut, restSize - cut);
    // A request left incomplete would keep the input from ever becoming empty, so the rounds are
    // limited. Resuming after each one lets the next go past a pause note.
    for (int round = 0; open && round < 8 && !connection.input().empty(); ++round) {
        open = requests.process(connection);
        host.resumeAll();
    }
    return 0;
}
