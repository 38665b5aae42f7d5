/*
 * Turns the values the agent and its processes exchange into bytes and back. Writer appends to one
 * string and returns itself, so fields chain; Reader walks a string with a position and a failure
 * flag that is not cleared again. The bytes carry no field tags, so each operator<< and its read
 * function must handle the same fields in the same order and width. After a failure the readers
 * give zeros and empty strings, so ok() has to be tested before a result is used.
 */
#include "Messages.h"

namespace dpsagent {

Writer& Writer::u8(uint8_t v)
{
    _bytes += char(v);
    return *this;
}

Writer& Writer::u32(uint32_t v)
{
    // Shifting gives the same order on machines of either byte order: 258 goes out as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        _bytes += char(v >> (8 * i));
    return *this;
}

Writer& Writer::str(const std::string& s)
{
    u32(uint32_t(s.size()));
    _bytes += s;
    return *this;
}

uint8_t Reader::u8()
{
    if (!_ok || _at + 1 > _bytes.size()) {
        _ok = false;
        return 0;
    }
    return static_cast<uint8_t>(_bytes[_at++]);
}

uint32_t Reader::u32()
{
    if (!_ok || _at + 4 > _bytes.size()) {
        _ok = false;
        return 0;
    }
    uint32_t v = 0;
    // The cast to an unsigned byte comes first, since a plain char of 0x80 or more may be negative
    // and would set the higher bits too.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(_bytes[_at + size_t(i)])) << (8 * i);
    _at += 4;
    return v;
}

std::string Reader::str(size_t limit)
{
    uint32_t length = u32();
    if (!_ok || length > limit || _at + length > _bytes.size()) {
        _ok = false;
        return std::string();
    }
    std::string s = _bytes.substr(_at, length);
    _at += length;
    return s;
}

}  // namespace dpsagent

namespace dpsagent {

Writer& operator<<(Writer& out, const SinkInfo& sink)
{
    return out.u32(sink.window).u8(sink.bigEndian ? 1 : 0).u32(sink.cxid);
}

Writer& operator<<(Writer& out, const GCShadow& shadow)
{
    out.u32(shadow.gc).u32(shadow.mask);
    for (uint32_t v : shadow.values)
        out.u32(v);
    return out.u8(shadow.rects ? 1 : 0);
}

Writer& operator<<(Writer& out, const ContextSetup& setup)
{
    out.u32(setup.id).str(setup.display).u32(setup.gc).u32(setup.drawable).i32(setup.x).i32(setup.y);
    for (int32_t c : setup.color)
        out.i32(c);
    out.i32(setup.width).i32(setup.height);
    out << setup.sink;
    out.u32(setup.statusMask).u32(setup.nextMask);
    out.u32(uint32_t(setup.names.size()));
    for (const auto& [index, name] : setup.names)
        out.u32(index).str(name);
    out.u32(uint32_t(setup.shadows.size()));
    for (const GCShadow& shadow : setup.shadows)
        out << shadow;
    return out;
}

SinkInfo readSink(Reader& in)
{
    SinkInfo sink;
    sink.window = in.u32();
    sink.bigEndian = in.u8() != 0;
    sink.cxid = in.u32();
    return sink;
}

GCShadow readShadow(Reader& in)
{
    GCShadow shadow;
    shadow.gc = in.u32();
    shadow.mask = in.u32();
    for (uint32_t& v : shadow.values)
        v = in.u32();
    shadow.rects = in.u8() != 0;
    return shadow;
}

ContextSetup readSetup(Reader& in)
{
    ContextSetup setup;
    setup.id = in.u32();
    setup.display = in.str(4096);
    setup.gc = in.u32();
    setup.drawable = in.u32();
    setup.x = in.i32();
    setup.y = in.i32();
    for (int32_t& c : setup.color)
        c = in.i32();
    setup.width = in.i32();
    setup.height = in.i32();
    setup.sink = readSink(in);
    setup.statusMask = in.u32();
    setup.nextMask = in.u32();
    uint32_t names = in.u32();
    // The count comes from the bytes themselves, so the loop also stops when the reader fails; a
    // bad count could otherwise run through billions of empty entries.
    for (uint32_t i = 0; i < names && in.ok(); ++i) {
        uint32_t index = in.u32();
        setup.names[index] = in.str(4096);
    }
    uint32_t shadows = in.u32();
    for (uint32_t i = 0; i < shadows && in.ok(); ++i)
        setup.shadows.push_back(readShadow(in));
    return setup;
}

}  // namespace dpsagent
