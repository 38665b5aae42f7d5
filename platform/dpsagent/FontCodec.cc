#include "FontCodec.h"

#include "FontData.h"
#include "Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dpsagent {

namespace {

// Tags of the encoded tree.
enum Tag : uint8_t {
    TagNull = 'z', TagTrue = 'T', TagFalse = 'F', TagInt = 'i', TagReal = 'r', TagName = 'n',
    TagString = 's', TagArray = 'a', TagProc = 'p', TagDict = 'd', TagStandardEncoding = 'E',
};

const int kMaxDepth = 6;
// The most items an array or dictionary may hold, within what the interpreter's
// operand stack takes when the font is made again from literals.
const size_t kMaxItems = 65536;

void write32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
}

void patch32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = char(v >> (8 * i));
}

// The keys a shared font does without: its identity for the font cache (a
// copy must not pass for the font whose number it carries), where the
// interpreter once found it, and the code among its private entries.
bool leftOut(const std::string& key, bool inPrivate)
{
    if (inPrivate)
        return key == "OtherSubrs";
    return key == "FID" || key == "UniqueID" || key == "XUID" || key == "PathLoad" ||
           key == "Path";
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        text += digits[c >> 4];
        text += digits[c & 15];
        if (i % 40 == 39)
            text += '\n';
    }
    return text + ">";
}

// Reads data back as PostScript literals, or only checks that it reads.
class Decoder {
  public:
    Decoder(const std::string& data, std::string* out) : _in(data), _left(data.size()), _out(out) {}

    // The value, appended to the output; false when malformed.
    bool value(int depth, const std::string& key = std::string())
    {
        if (depth > kMaxDepth + 1)
            return false;
        uint8_t tag = _in.u8();
        if (!_in.ok())
            return false;
        switch (tag) {
        case TagNull: return emit("null ");
        case TagTrue: return emit("true ");
        case TagFalse: return emit("false ");
        case TagInt: {
            int32_t v = _in.i32();
            return _in.ok() && emit(std::to_string(v) + " ");
        }
        case TagReal: {
            uint64_t low = _in.u32(), high = _in.u32();
            uint64_t bits = low | high << 32;
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (!_in.ok() || !std::isfinite(v))
                return false;
            char text[40];
            std::snprintf(text, sizeof text, "%.9g", v);
            return emit(text) && emit(std::strpbrk(text, ".eE") ? " " : ".0 ");
        }
        case TagName: {
            std::string text = _in.str(65535);
            return _in.ok() && emit(hex(text) + " cvn ");
        }
        case TagString: {
            std::string text = _in.str(1u << 20);
            return _in.ok() && emit(hex(text) + " ");
        }
        case TagStandardEncoding:
            return emit("StandardEncoding ");
        case TagArray: case TagProc: {
            uint32_t count = _in.u32();
            if (!_in.ok() || count > _left || count > kMaxItems)
                return false;
            emit("[ ");
            for (uint32_t i = 0; i < count; ++i)
                if (!value(depth + 1))
                    return false;
            return emit(tag == TagProc ? "] cvx " : "] ");
        }
        case TagDict: {
            uint32_t count = _in.u32();
            if (!_in.ok() || count > _left || count > kMaxItems)
                return false;
            emit("<< ");
            for (uint32_t i = 0; i < count; ++i) {
                std::string entryKey = _in.str(65535);
                if (!_in.ok() || !emit(hex(entryKey) + " cvn ") || !value(depth + 1, entryKey))
                    return false;
                emit("\n");
            }
            emit(">> ");
            // A font's private entries are kept from its users, as the font
            // program kept them.
            if (depth == 1 && key == "Private")
                emit("noaccess ");
            return true;
        }
        default:
            return false;
        }
    }

    // A font: a dictionary, and nothing after it.
    bool font()
    {
        Reader peek(_in);
        if (peek.u8() != TagDict || !peek.ok())
            return false;
        return value(0) && (_in.u8(), !_in.ok());
    }

  private:
    bool emit(const std::string& text)
    {
        if (_out)
            *_out += text;
        return true;
    }

    Reader _in;
    size_t _left;
    std::string* _out;
};

}  // namespace

// ---- Writing ----

bool FontEncoder::font(const DictData& font, std::string* out)
{
    auto entry = [&](const char* key) -> const Object* {
        auto found = font.entries.find(key);
        return found == font.entries.end() ? nullptr : &found->second;
    };
    const Object* type = entry("FontType");
    const Object* priv = entry("Private");
    const Object* charStrings = entry("CharStrings");
    if (!type || type->kind != Kind::Int || type->integer != 1 || !priv ||
        priv->kind != Kind::Dict || !charStrings || charStrings->kind != Kind::Dict)
        return false;
    out->clear();
    if (!put(*out, TagDict) || !put32(*out, 0))
        return undo(*out, 0);
    uint32_t count = 0;
    for (const auto& [key, value] : font.entries) {
        if (leftOut(key, false))
            continue;
        size_t before = out->size();
        bool ok = putText(*out, key);
        if (ok && key == "Private") {
            // What the charstrings need stays; the font's procedures go.
            DictData kept;
            for (const auto& [privateKey, privateValue] : value.dict->entries)
                if (!leftOut(privateKey, true))
                    kept.entries[privateKey] = privateValue;
            auto subrs = kept.entries.find("Subrs");
            // Subrs that are not data through and through are no Subrs.
            ok = (subrs == kept.entries.end() || data(subrs->second, 2)) &&
                 this->value(dictObject(&kept), 1, *out);
        } else if (ok) {
            ok = this->value(value, 1, *out);
        }
        if (!ok) {
            undo(*out, before);
            if (_over || key == "CharStrings" || key == "Private" || key == "Encoding")
                return undo(*out, 0);
            continue;
        }
        ++count;
    }
    if (count > kMaxItems)
        return undo(*out, 0);
    patch32(*out, 1, count);
    return true;
}

// Writes a value that is data through and through; false (and nothing
// written) when it holds anything else: an operator, a file, a mark, an
// executable name, a procedure that does something. A dictionary keeps the
// entries that are data and leaves the rest out.
bool FontEncoder::value(const Object& o, int depth, std::string& out)
{
    if (depth > kMaxDepth)
        return false;
    size_t start = out.size();
    switch (o.kind) {
    case Kind::Null:
        return put(out, TagNull);
    case Kind::Bool:
        return put(out, o.boolean ? TagTrue : TagFalse);
    case Kind::Int:
        return (put(out, TagInt) && put32(out, uint32_t(int32_t(o.integer)))) || undo(out, start);
    case Kind::Real: {
        if (!std::isfinite(o.real))
            return false;
        uint64_t bits = 0;
        std::memcpy(&bits, &o.real, sizeof bits);
        return (put(out, TagReal) && put32(out, uint32_t(bits)) && put32(out, uint32_t(bits >> 32))) ||
               undo(out, start);
    }
    case Kind::Name:
        return !o.exec && ((put(out, TagName) && putText(out, *o.text)) || undo(out, start));
    case Kind::String:
        return !o.exec && ((put(out, TagString) && putText(out, *o.string)) || undo(out, start));
    case Kind::Array: {
        if (o.array->standardEncoding && !o.exec)
            return put(out, TagStandardEncoding);
        if (o.array->items.size() > kMaxItems)
            return false;
        if (!put(out, o.exec ? TagProc : TagArray) || !put32(out, uint32_t(o.array->items.size())))
            return undo(out, start);
        for (const Object& item : o.array->items)
            if (!value(item, depth + 1, out))
                return undo(out, start);
        return true;
    }
    case Kind::Dict: {
        if (!put(out, TagDict) || !put32(out, 0))
            return undo(out, start);
        uint32_t count = 0;
        for (const auto& [key, entry] : o.dict->entries) {
            size_t before = out.size();
            if (count < kMaxItems && putText(out, key) && value(entry, depth + 1, out)) {
                ++count;
                continue;
            }
            undo(out, before);
            if (_over)
                return undo(out, start);
        }
        patch32(out, start + 1, count);
        return true;
    }
    default:
        return false;
    }
}

// Whether a value is data, written nowhere.
bool FontEncoder::data(const Object& o, int depth)
{
    std::string scratch;
    size_t left = _left;
    bool ok = value(o, depth, scratch);
    _left = left;
    return ok;
}

bool FontEncoder::room(size_t bytes)
{
    if (bytes > _left) {
        _over = true;
        return false;
    }
    _left -= bytes;
    return true;
}

bool FontEncoder::put(std::string& out, uint8_t v)
{
    if (!room(1))
        return false;
    out += char(v);
    return true;
}

bool FontEncoder::put32(std::string& out, uint32_t v)
{
    if (!room(4))
        return false;
    write32(out, v);
    return true;
}

bool FontEncoder::putText(std::string& out, const std::string& text)
{
    if (!room(4 + text.size()))
        return false;
    write32(out, uint32_t(text.size()));
    out += text;
    return true;
}

// Takes back what was written from `at` on; false, for the caller's return.
bool FontEncoder::undo(std::string& out, size_t at)
{
    _left += out.size() - at;
    out.resize(at);
    return false;
}

// ---- Reading back ----

size_t fontDataBound(size_t programBytes)
{
    return std::min(2 * programBytes + (1u << 20), kMaxFontData);
}

bool fontDataValid(const std::string& data)
{
    return Decoder(data, nullptr).font();
}

std::string fontDataProgram(const std::string& key, const std::string& data)
{
    std::string font;
    if (key.empty() || key.size() > 65535 || !Decoder(data, &font).font())
        return std::string();
    // Whatever the data says, the font is one the Type 1 rasteriser draws
    // from its charstrings: no procedure of its own ever runs.
    return hex(key) + " cvn\n" + font + "\ndup /FontType 1 put\n";
}

}  // namespace dpsagent
