// Checked reading of a binary object sequence held in memory. Every object,
// string and name text is located through here, so nothing is read outside
// the sequence whatever its offsets and lengths say.
#ifndef DPS_DPSSEQREADER_H
#define DPS_DPSSEQREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dpsprivate.h"

namespace dps {

// Sequences (and number representations >= 128) say their byte order.
inline bool isLowOrderFirst(unsigned token) { return token == DPS_SEQ_LO_IEEE || token == DPS_SEQ_LO_NATIVE; }

inline uint32_t read16(const unsigned char *p, bool lowFirst)
{
    return lowFirst ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : uint32_t(p[0]) << 8 | uint32_t(p[1]);
}

inline uint32_t read32(const unsigned char *p, bool lowFirst)
{
    return lowFirst ? read16(p, true) | read16(p + 2, true) << 16
                    : read16(p, false) << 16 | read16(p + 2, false);
}

inline float floatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Header length from the first two bytes of a sequence.
inline size_t seqHeaderLength(const unsigned char *p) { return p[1] != 0 ? 4 : 8; }

// The total length field; the whole header must be present.
inline uint32_t seqTotalLength(const unsigned char *p)
{
    bool low = isLowOrderFirst(p[0]);
    return p[1] != 0 ? read16(p + 2, low) : read32(p + 4, low);
}

inline unsigned seqTopCount(const unsigned char *p)
{
    return p[1] != 0 ? p[1] : read16(p + 2, isLowOrderFirst(p[0]));
}

// A total length the library will believe.
inline bool seqLengthAcceptable(size_t total, size_t headerLength)
{
    return total >= headerLength && total <= DPS_MAX_SEQUENCE_LENGTH;
}

struct BinObj {
    unsigned type;    // low 7 bits of the type byte
    bool executable;
    unsigned tag;
    uint32_t length;
    uint32_t value;
    size_t offset;    // of the object itself, from the first object

    int32_t intValue() const { return int32_t(value); }
    float realValue() const { return floatFromBits(value); }
};

class SeqView {
public:
    // A complete sequence of total bytes; false when its header disagrees.
    bool open(const unsigned char *seq, size_t total)
    {
        if (total < 2)
            return false;
        headerLength = seqHeaderLength(seq);
        if (total < headerLength || seqTotalLength(seq) != total)
            return false;
        lowFirst = isLowOrderFirst(seq[0]);
        topCount = seqTopCount(seq);
        token = seq[0];
        body = seq + headerLength;
        bodyLength = total - headerLength;
        return true;
    }

    bool object(size_t offset, BinObj *obj) const
    {
        if (offset > bodyLength || bodyLength - offset < 8)
            return false;
        const unsigned char *p = body + offset;
        obj->type = p[0] & 0x7F;
        obj->executable = (p[0] & DPS_OBJ_EXEC) != 0;
        obj->tag = p[1];
        obj->length = read16(p + 2, lowFirst);
        obj->value = read32(p + 4, lowFirst);
        obj->offset = offset;
        return true;
    }

    // The bytes [offset, offset + length) of the body, or null when outside.
    const unsigned char *data(size_t offset, size_t length) const
    {
        if (offset > bodyLength || bodyLength - offset < length)
            return nullptr;
        return body + offset;
    }

    // The elements of an array object lie inside the body.
    bool arrayInside(const BinObj &array) const
    {
        return data(array.value, size_t(array.length) * 8) != nullptr;
    }

    const unsigned char *body = nullptr;
    size_t headerLength = 0;
    size_t bodyLength = 0;
    unsigned topCount = 0;
    unsigned token = 0;
    bool lowFirst = false;
};

} // namespace dps

#endif
