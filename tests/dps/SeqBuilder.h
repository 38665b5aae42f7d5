// Builds binary object sequences for the tests, written out by hand from the
// format (high-order byte first, or low-order first under the tokens 129 and
// 131), so the library under test is not asked to describe its own input.
#ifndef TESTS_DPS_SEQBUILDER_H
#define TESTS_DPS_SEQBUILDER_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace seq {

struct Obj {
    unsigned char type = 0; // with 0x80 for executable
    unsigned char tag = 0;
    uint32_t length = 0;
    uint32_t value = 0;
    std::string data;       // string or name text placed after the objects
    bool hasData = false;
};

inline Obj integer(int32_t v, unsigned char tag = 0)
{
    Obj o;
    o.type = 1;
    o.tag = tag;
    o.value = uint32_t(v);
    return o;
}

inline Obj real(float f, unsigned char tag = 0)
{
    Obj o;
    o.type = 2;
    o.tag = tag;
    memcpy(&o.value, &f, 4);
    return o;
}

inline Obj boolean(bool b, unsigned char tag = 0)
{
    Obj o;
    o.type = 4;
    o.tag = tag;
    o.value = b;
    return o;
}

inline Obj systemName(uint32_t index, bool executable)
{
    Obj o;
    o.type = 3 | (executable ? 0x80 : 0);
    o.length = 0xFFFF;
    o.value = index;
    return o;
}

inline Obj userName(uint32_t index, bool executable)
{
    Obj o;
    o.type = 3 | (executable ? 0x80 : 0);
    o.value = index;
    return o;
}

inline Obj textName(const std::string &text, bool executable, bool immediate = false)
{
    Obj o;
    o.type = immediate ? 6 : (3 | (executable ? 0x80 : 0));
    o.length = uint32_t(text.size());
    o.data = text;
    o.hasData = true;
    return o;
}

inline Obj string(const std::string &text, unsigned char tag = 0)
{
    Obj o;
    o.type = 5;
    o.tag = tag;
    o.length = uint32_t(text.size());
    o.data = text;
    o.hasData = true;
    return o;
}

// An array whose elements are the objects from slot `first` on.
inline Obj array(uint32_t first, uint32_t count, bool executable = false, unsigned char tag = 0)
{
    Obj o;
    o.type = 9 | (executable ? 0x80 : 0);
    o.tag = tag;
    o.length = count;
    o.value = first * 8;
    return o;
}

inline Obj mark(bool executable)
{
    Obj o;
    o.type = 10 | (executable ? 0x80 : 0);
    return o;
}

inline Obj null()
{
    return Obj();
}

inline void put16(std::string &s, uint32_t v, bool lowFirst = false)
{
    char high = char(v >> 8), low = char(v);
    s += lowFirst ? low : high;
    s += lowFirst ? high : low;
}

inline void put32(std::string &s, uint32_t v, bool lowFirst = false)
{
    put16(s, lowFirst ? v : v >> 16, lowFirst);
    put16(s, lowFirst ? v >> 16 : v, lowFirst);
}

// The sequence of these objects, the first topCount of them at top level.
inline std::string build(const std::vector<Obj> &objs, unsigned topCount, bool extended = false,
                         unsigned char token = 128)
{
    size_t header = extended ? 8 : 4;
    const bool lowFirst = token == 129 || token == 131;
    std::string objects, data;
    size_t dataOffset = objs.size() * 8;
    for (const Obj &o : objs) {
        uint32_t value = o.hasData ? uint32_t(dataOffset + data.size()) : o.value;
        if (o.hasData)
            data += o.data;
        objects += char(o.type);
        objects += char(o.tag);
        put16(objects, o.length, lowFirst);
        put32(objects, value, lowFirst);
    }
    size_t total = header + objects.size() + data.size();
    std::string out(1, char(token));
    if (extended) {
        out += char(0);
        put16(out, topCount, lowFirst);
        put32(out, uint32_t(total), lowFirst);
    } else {
        out += char(topCount);
        put16(out, uint32_t(total), lowFirst);
    }
    return out + objects + data;
}

// "80 02 00 14" -> the bytes.
inline std::string hex(const char *text)
{
    std::string out;
    const char *p = text;
    while (*p) {
        if (*p == ' ') {
            p++;
            continue;
        }
        char pair[3] = {p[0], p[1], 0};
        out += char(strtoul(pair, nullptr, 16));
        p += 2;
    }
    return out;
}

} // namespace seq

#endif
