// Numbers in X protocol units, which travel in the client's own byte order:
// read and written at any byte position.
#ifndef DPS_XDPSWIRE_H
#define DPS_XDPSWIRE_H

#include <cstdint>
#include <cstring>

namespace xwire {

inline uint16_t get16(const unsigned char *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

inline uint32_t get32(const unsigned char *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

inline void put16(unsigned char *p, uint16_t v)
{
    memcpy(p, &v, 2);
}

inline void put32(unsigned char *p, uint32_t v)
{
    memcpy(p, &v, 4);
}

} // namespace xwire

#endif
