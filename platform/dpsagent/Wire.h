#ifndef DPSAGENT_WIRE_H
#define DPSAGENT_WIRE_H

// Numbers on an agent connection travel in the client's byte order, which
// the set-up message names. These read and write them at a byte position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dpsagent {

struct WireOrder {
    bool bigEndian = false;

    uint16_t get16(const uint8_t* p) const;
    uint32_t get32(const uint8_t* p) const;
    void put16(uint8_t* p, uint16_t v) const;
    void put32(uint8_t* p, uint32_t v) const;
};

// Fixed numbers of the agent protocol.
enum : uint8_t {
    kDpsMajor = 125,      // the Display PostScript requests
    kAgentMajor = 126,    // CAPNotify and SetArg
    kCoreChangeGC = 56,
    kCoreFreeGC = 60,
};

enum DpsMinor : uint8_t {
    kInit = 1,
    kCreateContext = 2,
    kCreateSpace = 3,
    kGiveInput = 4,
    kGetStatus = 5,
    kDestroySpace = 6,
    kReset = 7,
    kNotifyContext = 8,
    kCreateContextFromID = 9,
    kXIDFromContext = 10,
    kContextFromXID = 11,
    kSetStatusMask = 12,
    kCreateSecureContext = 13,
    kNotifyWhenReady = 14,
};

enum AgentMinor : uint8_t { kCAPNotify = 2, kSetArg = 3 };
enum CapNotification : uint32_t { kNoteGCFreed = 2, kNoteSync = 3, kNotePause = 4 };

// Error codes: the core ones the agent reports, and the extension's, whose
// first error the client registers as 128.
enum ErrorCode : uint8_t {
    kBadRequest = 1,
    kBadValue = 2,
    kBadMatch = 8,
    kBadDrawable = 9,
    kBadAlloc = 11,
    kBadIDChoice = 14,
    kBadLength = 16,
    kBadContext = 128,
    kBadSpace = 129,
};

// Status values of a context, and the mask bit that reports each.
enum ContextStatus : uint8_t { kRunning = 1, kNeedsInput = 2, kZombie = 3, kFrozen = 4 };
uint32_t statusMaskBit(int status);

// The connection set-up message, client to agent (28 bytes and the name).
// Its otherwise unused fields (offsets 2-3, 8-11 and 14-23, in that order)
// carry the user's authority, 16 bytes, which a TCP peer must give.
struct SetupRequest {
    WireOrder order;
    int agentVersion = 0;
    uint32_t dpsVersion = 0;
    uint32_t clientWindow = 0;
    std::string displayName;
    std::array<uint8_t, 16> authority{};
};
// Where the authority's bytes lie in the set-up message, in their order.
extern const uint8_t kSetupAuthorityOffsets[16];

// Outcome of reading a set-up message from the bytes received so far.
enum class SetupParse { NeedMore, Done, Malformed };
SetupParse parseSetup(const uint8_t* data, size_t size, SetupRequest* out, size_t* used,
                      std::string* problem);

// The replies the agent writes: accept and refuse.
std::string setupAccepted(const WireOrder& order, uint32_t dpsVersion, uint32_t agentVersion,
                          uint32_t numberFormat, const std::string& floatFormat,
                          uint32_t agentWindow);
std::string setupRefused(const WireOrder& order, const std::string& reason);

// A 32-byte X error on the agent connection.
std::string errorUnit(const WireOrder& order, uint8_t code, uint16_t sequence, uint32_t resource,
                      uint8_t major, uint16_t minor);

// A reply: 32 bytes plus `extra` (padded), sequence and length filled in.
std::string replyUnit(const WireOrder& order, uint16_t sequence, uint8_t byte1,
                      const uint32_t words[6], const std::string& extra = "");

}  // namespace dpsagent

#endif
