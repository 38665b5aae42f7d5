/*
 * Turns the bytes of an agent connection into values and back, with no state or I/O of its own.
 * parseSetup takes the byte order from the first byte of the set-up message and hands it out in
 * the SetupRequest; the builders of replies and errors write their multi-byte numbers through such
 * a WireOrder. Each builder starts from a zero-filled string, so padding and fields it leaves
 * unset go out as zero.
 */
#include "Wire.h"

#include <cstring>

namespace dpsagent {

uint16_t WireOrder::get16(const uint8_t* p) const
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t WireOrder::get32(const uint8_t* p) const
{
    // The casts come before the shifts: a byte of 0x80 or more, promoted to int, would overflow
    // when shifted by 24.
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void WireOrder::put16(uint8_t* p, uint16_t v) const
{
    if (bigEndian) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    } else {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
}

void WireOrder::put32(uint8_t* p, uint32_t v) const
{
    for (int i = 0; i < 4; ++i) {
        // For 0x11223344 the first shift is 24 in big-endian order, giving 0x11, and 0 in
        // little-endian order, giving 0x44.
        int shift = bigEndian ? 24 - 8 * i : 8 * i;
        p[i] = uint8_t(v >> shift);
    }
}

uint32_t statusMaskBit(int status)
{
    // Running gives 1 and frozen 8; the range check also keeps the shift count from going
    // negative.
    return status >= kRunning && status <= kFrozen ? 1u << (status - 1) : 0;
}

const uint8_t kSetupAuthorityOffsets[16] = {2,  3,  8,  9,  10, 11, 14, 15,
                                            16, 17, 18, 19, 20, 21, 22, 23};

namespace {

size_t padded(size_t n)
{
    // Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay.
    return (n + 3) & ~size_t(3);
}

}  // namespace

// Until it returns Done, neither out nor used is written, so the caller can retry from the same
// start with more bytes.
SetupParse parseSetup(const uint8_t* data, size_t size, SetupRequest* out, size_t* used,
                      std::string* problem)
{
    if (size < 1)
        return SetupParse::NeedMore;
    // Checked before the length, so a bad first byte fails without waiting for 28.
    if (data[0] != 'l' && data[0] != 'B') {
        *problem = "unknown byte order";
        return SetupParse::Malformed;
    }
    if (size < 28)
        return SetupParse::NeedMore;
    WireOrder order;
    order.bigEndian = data[0] == 'B';
    size_t nameLength = order.get16(data + 12);
    // A 5-byte name makes 36; the 16-bit length keeps the total within 65564.
    size_t total = 28 + padded(nameLength);
    if (size < total)
        return SetupParse::NeedMore;
    out->order = order;
    out->agentVersion = data[1];
    out->dpsVersion = order.get32(data + 4);
    out->clientWindow = order.get32(data + 24);
    out->displayName.assign(reinterpret_cast<const char*>(data + 28), nameLength);
    for (size_t i = 0; i < out->authority.size(); ++i)
        out->authority[i] = data[kSetupAuthorityOffsets[i]];
    *used = total;
    return SetupParse::Done;
}

std::string setupAccepted(const WireOrder& order, uint32_t dpsVersion, uint32_t agentVersion,
                          uint32_t numberFormat, const std::string& floatFormat,
                          uint32_t agentWindow)
{
    std::string reply(24 + padded(floatFormat.size()), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(&reply[0]);
    p[0] = 1;
    order.put32(p + 4, dpsVersion);
    order.put32(p + 8, agentVersion);
    order.put32(p + 12, numberFormat);
    order.put32(p + 16, uint32_t(floatFormat.size()));
    order.put32(p + 20, agentWindow);
    std::memcpy(p + 24, floatFormat.data(), floatFormat.size());
    return reply;
}

std::string setupRefused(const WireOrder&, const std::string& reason)
{
    // The length must fit the single byte at offset 1.
    std::string text = reason.substr(0, 255);
    std::string reply(12 + padded(text.size()), '\0');
    reply[0] = 0;
    reply[1] = char(text.size());
    reply.replace(12, text.size(), text);
    return reply;
}

std::string errorUnit(const WireOrder& order, uint8_t code, uint16_t sequence, uint32_t resource,
                      uint8_t major, uint16_t minor)
{
    std::string unit(32, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(&unit[0]);
    p[0] = 0;
    p[1] = code;
    order.put16(p + 2, sequence);
    order.put32(p + 4, resource);
    order.put16(p + 8, minor);
    p[10] = major;
    return unit;
}

std::string replyUnit(const WireOrder& order, uint16_t sequence, uint8_t byte1,
                      const uint32_t words[6], const std::string& extra)
{
    std::string unit(32 + padded(extra.size()), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(&unit[0]);
    p[0] = 1;
    p[1] = byte1;
    order.put16(p + 2, sequence);
    // Counts 4-byte units past the first 32 bytes: 5 extra bytes are padded to 8 and give 2.
    order.put32(p + 4, uint32_t(padded(extra.size()) / 4));
    for (int i = 0; i < 6; ++i)
        order.put32(p + 8 + 4 * i, words[i]);
    std::memcpy(p + 32, extra.data(), extra.size());
    return unit;
}

}  // namespace dpsagent
