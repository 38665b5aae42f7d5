// Conversion of binary tokens and sequences into ASCII PostScript, encoded
// tokens, or sequences with user names as strings.
#include "DPSConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DPSSeqReader.h"
#include "dpsprivate.h"

namespace dps {
namespace {

enum {
    OBJECTS_PER_LINE = 15,
    MAX_NESTING = 64, // arrays deeper than this are taken as arrays that contain themselves
    TOKEN_INT32 = 132,
    TOKEN_INT32_LOW = 133,
    TOKEN_INT16 = 134,
    TOKEN_INT16_LOW = 135,
    TOKEN_INT8 = 136,
    TOKEN_FIXED = 137,
    TOKEN_REAL = 138,
    TOKEN_REAL_LOW = 139,
    TOKEN_REAL_NATIVE = 140,
    TOKEN_BOOL = 141,
    TOKEN_STRING8 = 142,
    TOKEN_STRING16 = 143,
    TOKEN_STRING16_LOW = 144,
    TOKEN_SYSNAME = 145,
    TOKEN_SYSNAME_EXEC = 146,
    TOKEN_USERNAME = 147,
    TOKEN_USERNAME_EXEC = 148,
};

// A number representation byte of fixed-point tokens and number arrays.
struct NumberRep {
    bool valid;
    bool lowFirst;
    bool real;
    size_t size;
    // Bits after the binary point: the value is the stored integer divided by 2 to this power.
    int scale;
};

// Bit 7 picks the byte order and the other bits the kind: below 32 a 32-bit integer with that
// scale, 32 to 47 a 16-bit one with scale kind - 32, 48 and 49 a real. So 37 means 16 bits with
// scale 5, and 165 the same with the low byte first. An invalid kind keeps size 4, which
// tokenLength() still uses for number arrays.
NumberRep numberRep(unsigned r)
{
    NumberRep rep{true, r >= 128, false, 4, 0};
    unsigned kind = r & 0x7F;
    if (kind < 32)
        rep.scale = int(kind);
    else if (kind < 48) {
        rep.size = 2;
        rep.scale = int(kind - 32);
    } else if (kind == 48 || kind == 49)
        rep.real = true;
    else
        rep.valid = false;
    return rep;
}

void appendf(std::string &out, const char *format, ...)
{
    char buf[64];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n > 0)
        out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

void appendNumber(std::string &out, const NumberRep &rep, const unsigned char *p)
{
    if (rep.real) {
        appendf(out, "%g ", double(floatFromBits(read32(p, rep.lowFirst))));
        return;
    }
    // The cast through int16_t keeps the sign of short values: FF FE with the high byte first is
    // -2.
    int32_t v = rep.size == 4 ? int32_t(read32(p, rep.lowFirst)) : int16_t(read16(p, rep.lowFirst));
    // Scaled values print as fractions: 384 with scale 8 comes out as 1.5.
    if (rep.scale == 0)
        appendf(out, "%d ", int(v));
    else
        appendf(out, "%g ", std::ldexp(double(v), -rep.scale));
}

bool printableAscii(unsigned char c)
{
    // Letters, digits, punctuation and blanks of ASCII, whatever the locale says.
    return (c >= 33 && c <= 126) || c == ' ' || c == '\t';
}

// Octal escapes have three digits, so a digit that follows is not read as part of them: byte 7 and
// then '1' become \0071. Parentheses are escaped even when balanced, and the closing blank keeps
// tokens apart.
void appendEscaped(std::string &out, const unsigned char *s, size_t n)
{
    out += '(';
    for (size_t i = 0; i < n; i++) {
        unsigned char c = s[i];
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n')
            out += "\\n";
        else if (printableAscii(c))
            out += char(c);
        else
            appendf(out, "\\%03.3o", unsigned(c));
    }
    out += ") ";
}

void appendBE16(std::string &out, uint32_t v)
{
    out += char(v >> 8);
    out += char(v);
}

void appendBE32(std::string &out, uint32_t v)
{
    appendBE16(out, v >> 16);
    appendBE16(out, v);
}

void put16(unsigned char *p, uint32_t v, bool lowFirst)
{
    p[lowFirst ? 0 : 1] = (unsigned char)v;
    p[lowFirst ? 1 : 0] = (unsigned char)(v >> 8);
}

void put32(unsigned char *p, uint32_t v, bool lowFirst)
{
    put16(p + (lowFirst ? 0 : 2), v, lowFirst);
    put16(p + (lowFirst ? 2 : 0), v >> 16, lowFirst);
}

// The total covers the header itself. The short form has one byte for the count and two for the
// total; the long form puts zero in the second byte, then two bytes of count and four of total.
// Callers must pass a total that fits the form chosen.
void appendSeqHeader(std::string &out, unsigned token, size_t headerLength, unsigned topCount,
                     size_t total)
{
    unsigned char h[8] = {(unsigned char)token};
    bool low = isLowOrderFirst(token);
    if (headerLength == 4) {
        h[1] = (unsigned char)topCount;
        put16(h + 2, uint32_t(total), low);
    } else {
        h[1] = 0;
        put16(h + 2, topCount, low);
        put32(h + 4, uint32_t(total), low);
    }
    out.append(reinterpret_cast<char *>(h), headerLength);
}

// Converts one token and collects the result in out. A sequence is opened into seq_ and its
// objects are walked by list(), which hands each to a writer; the writers return to list() for
// nested arrays. Problems are noted instead of thrown, so out may hold partial output.
class Converter {
public:
    explicit Converter(const ConvertSettings &settings) : s_(settings) {}

    void token(const unsigned char *p, size_t n)
    {
        if (p[0] >= DPS_SEQ_HI_IEEE && p[0] <= DPS_SEQ_LO_NATIVE)
            sequence(p, n);
        else
            standalone(p, n);
    }

    std::string out;
    ConvertProblem problem = ConvertProblem::None;

private:
    // Keeps the greatest problem seen, so the order of ConvertProblem's enumerators decides which
    // one is reported.
    void note(ConvertProblem p)
    {
        if (p > problem)
            problem = p;
    }

    // Arrays may point at each other: nesting and the number of objects
    // visited (a tree never visits a slot twice) are both bounded.
    bool visit(int depth)
    {
        // Depth 64 is still allowed and 65 is refused. The budget stops arrays that share elements
        // from multiplying the output even when nesting stays shallow.
        if (depth > MAX_NESTING || budget_ == 0) {
            note(ConvertProblem::Malformed);
            return false;
        }
        budget_--;
        return true;
    }

    // Number strings are recognised by where their data starts, not by their contents.
    bool isNumString(uint32_t offset) const
    {
        for (size_t i = 0; i < s_.numStringCount; i++)
            if (uint32_t(s_.numStrings[i]) == offset)
                return true;
        return false;
    }

    unsigned outputSeqToken() const
    {
        return s_.numFormat == 0 ? DPS_SEQ_HI_IEEE : s_.numFormat == 1 ? DPS_SEQ_HI_NATIVE
                                                                       : DPS_SEQ_LO_NATIVE;
    }

    void nameToken(const char *name, bool literal, ConvertProblem ifUnknown)
    {
        if (!name) {
            note(ifUnknown);
            return;
        }
        if (literal)
            out += '/';
        out += name;
        out += ' ';
    }

    void standalone(const unsigned char *p, size_t n);
    void numberArrayText(const unsigned char *p, size_t n);
    void sequence(const unsigned char *p, size_t n);
    bool nameText(const BinObj &o, std::string *text, long *systemIndex);
    const unsigned char *numStringBytes(const BinObj &o);
    typedef void (Converter::*ObjectWriter)(const BinObj &, int);
    void list(size_t offset, size_t count, int depth, ObjectWriter write);
    void textObject(const BinObj &o, int depth);
    void tokenObject(const BinObj &o, int depth);

    // An array's elements between brackets (braces when executable).
    void bracketed(const BinObj &array, int depth, ObjectWriter write)
    {
        out += array.executable ? "{ " : "[ ";
        list(array.value, array.length, depth + 1, write);
        out += array.executable ? " } " : " ] ";
    }
    void tokenInteger(int32_t v);
    bool tokenNumberArray(const BinObj &array, int depth);
    void collectUserNames(size_t offset, size_t count, int depth, std::vector<size_t> &at);
    void rewriteNames(size_t n);

    // Held by reference, so the settings must outlive the converter.
    const ConvertSettings &s_;
    SeqView seq_;
    size_t budget_ = 0;
};

// p must hold the whole token as tokenLength() measures it: only the fixed-point and number array
// cases test n themselves.
void Converter::standalone(const unsigned char *p, size_t n)
{
    switch (p[0]) {
    case TOKEN_INT32:
    case TOKEN_INT32_LOW:
        appendf(out, "%d ", int(int32_t(read32(p + 1, p[0] == TOKEN_INT32_LOW))));
        break;
    case TOKEN_INT16:
    case TOKEN_INT16_LOW:
        appendf(out, "%d ", int(int16_t(read16(p + 1, p[0] == TOKEN_INT16_LOW))));
        break;
    case TOKEN_INT8:
        appendf(out, "%d ", int(int8_t(p[1])));
        break;
    case TOKEN_FIXED: {
        NumberRep rep = numberRep(p[1]);
        // tokenLength() gives 2 for a fixed-point token with a bad representation, so such a token
        // may arrive here without a value.
        if (!rep.valid || rep.real || n < 2 + rep.size) {
            note(ConvertProblem::Malformed);
            break;
        }
        appendNumber(out, rep, p + 2);
        break;
    }
    case TOKEN_REAL:
    case TOKEN_REAL_LOW:
        appendf(out, "%g ", double(floatFromBits(read32(p + 1, p[0] == TOKEN_REAL_LOW))));
        break;
    case TOKEN_REAL_NATIVE: {
        float f;
        memcpy(&f, p + 1, sizeof f);
        appendf(out, "%g ", double(f));
        break;
    }
    case TOKEN_BOOL:
        out += p[1] ? "true " : "false ";
        break;
    case TOKEN_STRING8:
        appendEscaped(out, p + 2, p[1]);
        break;
    case TOKEN_STRING16:
    case TOKEN_STRING16_LOW:
        appendEscaped(out, p + 3, read16(p + 1, p[0] == TOKEN_STRING16_LOW));
        break;
    case TOKEN_SYSNAME:
    case TOKEN_SYSNAME_EXEC:
        nameToken(DPSSystemNameText(p[1]), p[0] == TOKEN_SYSNAME, ConvertProblem::Internal);
        break;
    case TOKEN_USERNAME:
    case TOKEN_USERNAME_EXEC:
        nameToken(DPSNameFromIndex(p[1]), p[0] == TOKEN_USERNAME, ConvertProblem::Malformed);
        break;
    case DPS_NUMBER_ARRAY_TOKEN:
        numberArrayText(p, n);
        break;
    default: // tokens 150 to 159 mean nothing
        break;
    }
}

void Converter::numberArrayText(const unsigned char *p, size_t n)
{
    // A missing byte reads as representation 0, which is valid; the n < 4 test is what rejects the
    // short input.
    NumberRep rep = numberRep(n >= 2 ? p[1] : 0);
    if (n < 4 || !rep.valid) {
        note(ConvertProblem::Malformed);
        return;
    }
    size_t count = read16(p + 2, rep.lowFirst);
    // n is at least 4 here, so the subtraction cannot wrap. Three 16-bit numbers need 6 bytes
    // after the 4 of the prefix; extra bytes are ignored.
    if (n - 4 < count * rep.size) {
        note(ConvertProblem::Malformed);
        return;
    }
    out += "[ ";
    for (size_t i = 0; i < count; i++)
        appendNumber(out, rep, p + 4 + i * rep.size);
    out += "\n] ";
}

void Converter::sequence(const unsigned char *p, size_t n)
{
    if (!seq_.open(p, n)) {
        note(ConvertProblem::Malformed);
        return;
    }
    // Objects take 8 bytes, so a body of 80 bytes allows 11 visits: one for each of its ten
    // possible slots and one spare.
    budget_ = seq_.bodyLength / 8 + 1;
    if (s_.programEncoding == DPS_ENCODING_BINOBJSEQ) {
        // Names as strings need the body changed; otherwise the body is copied as it stands and at
        // most the header is written anew.
        if (s_.nameEncoding == DPS_NAMES_AS_STRINGS)
            rewriteNames(n);
        else if (p[0] == DPS_SEQ_HI_IEEE && s_.numFormat == 0)
            out.append(reinterpret_cast<const char *>(p), n);
        else {
            appendSeqHeader(out, outputSeqToken(), seq_.headerLength, seq_.topCount, n);
            out.append(reinterpret_cast<const char *>(seq_.body), seq_.bodyLength);
        }
    } else if (s_.programEncoding == DPS_ENCODING_TOKENS) {
        list(0, seq_.topCount, 0, &Converter::tokenObject);
        out += '\n';
    } else {
        list(0, seq_.topCount, 0, &Converter::textObject);
        out += '\n';
    }
}

bool Converter::nameText(const BinObj &o, std::string *text, long *systemIndex)
{
    *systemIndex = -1;
    // The length field doubles as the kind of name: two reserved values mean that value is an
    // index, and other lengths count the characters found at offset value.
    if (o.length == DPS_USER_NAME_LENGTH) {
        const char *name = DPSNameFromIndex(long(o.value));
        if (!name) {
            note(ConvertProblem::Malformed);
            return false;
        }
        *text = name;
    } else if (o.length == DPS_SYSTEM_NAME_LENGTH) {
        const char *name = DPSSystemNameText(long(o.value));
        if (!name) {
            note(ConvertProblem::Internal);
            return false;
        }
        *text = name;
        *systemIndex = long(o.value);
    } else {
        const unsigned char *chars = seq_.data(o.value, o.length);
        if (!chars) {
            note(ConvertProblem::Malformed);
            return false;
        }
        text->assign(reinterpret_cast<const char *>(chars), o.length);
    }
    return true;
}

// The bytes of a string object that holds a number string, or null.
const unsigned char *Converter::numStringBytes(const BinObj &o)
{
    const unsigned char *bytes = seq_.data(o.value, o.length);
    if (!bytes) {
        note(ConvertProblem::Malformed);
        return nullptr;
    }
    // The settings listed this offset as a number string, so a different first byte counts as
    // Internal, not as Malformed. Testing the length first keeps bytes[0] inside the string.
    if (o.length < 1 || bytes[0] != DPS_NUMBER_ARRAY_TOKEN) {
        note(ConvertProblem::Internal);
        return nullptr;
    }
    return bytes;
}

// Every list of objects ends with a newline, with one more after each
// fifteen objects, in both the text and the token forms.
void Converter::list(size_t offset, size_t count, int depth, ObjectWriter write)
{
    for (size_t i = 0; i < count; i++) {
        BinObj o;
        // Objects lie 8 bytes apart: in a list at offset 40 the third one is at 56. A failure ends
        // the list, but the closing newline is still written.
        if (!seq_.object(offset + 8 * i, &o)) {
            note(ConvertProblem::Malformed);
            break;
        }
        // Charged before the object is written, so an array that contains itself runs out of depth
        // or budget instead of recursing without end.
        if (!visit(depth))
            break;
        (this->*write)(o, depth);
        if ((i + 1) % OBJECTS_PER_LINE == 0)
            out += "\n ";
    }
    out += '\n';
}

void Converter::textObject(const BinObj &o, int depth)
{
    switch (o.type) {
    case DPS_OBJ_NULL:
        break;
    case DPS_OBJ_INT:
        appendf(out, "%d ", int(o.intValue()));
        break;
    case DPS_OBJ_REAL:
        appendf(out, "%g ", double(o.realValue()));
        break;
    case DPS_OBJ_NAME:
    case DPS_OBJ_IMMEDIATE: {
        std::string text;
        long systemIndex;
        if (!nameText(o, &text, &systemIndex))
            break;
        // The two slashes take precedence over the executable flag. Abbreviations replace only
        // executable system names; a literal name keeps its full text, since there the name itself
        // is the value.
        if (o.type == DPS_OBJ_IMMEDIATE)
            out += "//";
        else if (!o.executable)
            out += '/';
        else if ((s_.flags & DPS_FLAG_USE_ABBREVS) && systemIndex >= 0) {
            if (const char *abbrev = DPSGetSysnameAbbrev(int(systemIndex)))
                text = abbrev;
        }
        out += text;
        out += ' ';
        break;
    }
    case DPS_OBJ_BOOL:
        out += o.value ? "true " : "false ";
        break;
    case DPS_OBJ_STRING:
        if (isNumString(o.value)) {
            if (const unsigned char *bytes = numStringBytes(o))
                numberArrayText(bytes, o.length);
        } else if (const unsigned char *chars = seq_.data(o.value, o.length))
            appendEscaped(out, chars, o.length);
        else
            note(ConvertProblem::Malformed);
        break;
    case DPS_OBJ_ARRAY:
        bracketed(o, depth, &Converter::textObject);
        break;
    case DPS_OBJ_MARK:
        out += o.executable ? "mark " : "/mark ";
        break;
    default:
        note(ConvertProblem::Internal);
        break;
    }
}

void Converter::tokenInteger(int32_t v)
{
    // Picks the shortest token that holds the value: 100 takes 2 bytes, 300 takes 3 (134, 1, 44)
    // and 70000 takes 5.
    if (v >= -128 && v <= 127) {
        out += char(TOKEN_INT8);
        out += char(v);
    } else if (v >= -32768 && v <= 32767) {
        out += char(TOKEN_INT16);
        appendBE16(out, uint32_t(v));
    } else {
        out += char(TOKEN_INT32);
        appendBE32(out, uint32_t(v));
    }
}

// A literal array of integers only or reals only goes out as one number
// array; false when the array is of another kind.
bool Converter::tokenNumberArray(const BinObj &array, int depth)
{
    // arrayInside() vouches for the elements, which is why the results of object() are not tested
    // below.
    if (array.executable || array.length == 0 || !seq_.arrayInside(array))
        return false;
    BinObj e;
    seq_.object(array.value, &e);
    unsigned kind = e.type;
    if (kind != DPS_OBJ_INT && kind != DPS_OBJ_REAL)
        return false;
    bool fitsShort = true;
    for (size_t i = 0; i < array.length; i++) {
        seq_.object(array.value + 8 * i, &e);
        // Nothing has been written yet, so returning false leaves out unchanged and tokenObject()
        // can fall back to brackets.
        if (e.type != kind)
            return false;
        if (kind == DPS_OBJ_INT && (e.intValue() < -32768 || e.intValue() > 32767))
            fitsShort = false;
    }
    // One representation serves all elements: 1, 2 and 300 go out as 16-bit integers (32), but a
    // single 40000 makes them all 32-bit (0). Reals take 49 for numFormat 1 and 48 otherwise.
    unsigned rep = kind == DPS_OBJ_REAL ? (s_.numFormat == 1 ? 49 : 48) : fitsShort ? 32 : 0;
    out += char(DPS_NUMBER_ARRAY_TOKEN);
    out += char(rep);
    appendBE16(out, array.length);
    for (size_t i = 0; i < array.length; i++) {
        // The array's header is already out, so this returns true to keep tokenObject() from
        // writing the array a second time; visit() has noted the problem.
        if (!visit(depth + 1))
            return true;
        seq_.object(array.value + 8 * i, &e);
        if (rep == 32)
            appendBE16(out, e.value);
        else
            appendBE32(out, e.value);
    }
    return true;
}

void Converter::tokenObject(const BinObj &o, int depth)
{
    const char *literal = o.executable ? "" : "/";
    switch (o.type) {
    case DPS_OBJ_NULL:
        break;
    case DPS_OBJ_INT:
        tokenInteger(o.intValue());
        break;
    case DPS_OBJ_REAL:
        out += char(TOKEN_REAL);
        appendBE32(out, o.value);
        break;
    case DPS_OBJ_BOOL:
        out += char(TOKEN_BOOL);
        out += char(o.value ? 1 : 0);
        break;
    case DPS_OBJ_NAME:
    case DPS_OBJ_IMMEDIATE: {
        // The token has one byte for the index. System names above 225 and user names from 256 on
        // fall through and are written as text, as are immediate names.
        if (o.type == DPS_OBJ_NAME && o.length == DPS_SYSTEM_NAME_LENGTH && o.value <= 225) {
            out += char(o.executable ? TOKEN_SYSNAME_EXEC : TOKEN_SYSNAME);
            out += char(o.value);
            break;
        }
        if (o.type == DPS_OBJ_NAME && o.length == DPS_USER_NAME_LENGTH &&
            s_.nameEncoding == DPS_NAMES_BY_INDEX && o.value < 256) {
            out += char(o.executable ? TOKEN_USERNAME_EXEC : TOKEN_USERNAME);
            out += char(o.value);
            break;
        }
        std::string text;
        long systemIndex;
        if (!nameText(o, &text, &systemIndex))
            break;
        out += o.type == DPS_OBJ_IMMEDIATE ? "//" : literal;
        out += text;
        out += ' ';
        break;
    }
    case DPS_OBJ_STRING: {
        if (isNumString(o.value)) {
            if (const unsigned char *bytes = numStringBytes(o))
                out.append(reinterpret_cast<const char *>(bytes), o.length);
            break;
        }
        const unsigned char *chars = seq_.data(o.value, o.length);
        if (!chars) {
            note(ConvertProblem::Malformed);
            break;
        }
        // A length of 255 still fits the one-byte form; 256 takes the two-byte form with 1 and 0.
        if (o.length < 256) {
            out += char(TOKEN_STRING8);
            out += char(o.length);
        } else {
            out += char(TOKEN_STRING16);
            appendBE16(out, o.length);
        }
        out.append(reinterpret_cast<const char *>(chars), o.length);
        break;
    }
    case DPS_OBJ_ARRAY:
        if (tokenNumberArray(o, depth))
            break;
        bracketed(o, depth, &Converter::tokenObject);
        break;
    case DPS_OBJ_MARK:
        out += o.executable ? "mark " : "/mark ";
        break;
    default:
        note(ConvertProblem::Internal);
        break;
    }
}

// Records offsets instead of objects because rewriteNames() changes the objects in its copy of the
// body. An array reachable by two paths adds its names twice.
void Converter::collectUserNames(size_t offset, size_t count, int depth, std::vector<size_t> &at)
{
    for (size_t i = 0; i < count; i++) {
        BinObj o;
        if (!seq_.object(offset + 8 * i, &o)) {
            note(ConvertProblem::Malformed);
            return;
        }
        if (!visit(depth))
            return;
        if ((o.type == DPS_OBJ_NAME || o.type == DPS_OBJ_IMMEDIATE) &&
            o.length == DPS_USER_NAME_LENGTH)
            at.push_back(o.offset);
        else if (o.type == DPS_OBJ_ARRAY)
            collectUserNames(o.value, o.length, depth + 1, at);
    }
}

// User names become names given by their text, placed after the sequence's
// own data in the order their objects stand.
void Converter::rewriteNames(size_t n)
{
    std::vector<size_t> at;
    collectUserNames(0, seq_.topCount, 0, at);
    // Sorting gives the texts the order of their objects. Removing repeats matters when two arrays
    // share an element: its text is then added once only.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());

    // Changes go into this copy; seq_ goes on reading the original bytes, so entries already
    // rewritten cannot disturb later lookups.
    std::string body(reinterpret_cast<const char *>(seq_.body), seq_.bodyLength);
    std::string names;
    for (size_t offset : at) {
        BinObj o;
        const char *name = seq_.object(offset, &o) ? DPSNameFromIndex(long(o.value)) : nullptr;
        if (!name) {
            note(ConvertProblem::Malformed);
            continue;
        }
        unsigned char *obj = reinterpret_cast<unsigned char *>(&body[offset]);
        size_t length = strlen(name);
        put16(obj + 2, uint32_t(length), seq_.lowFirst);
        // Offsets count from the start of the body: with a body of 40 bytes, a first name "abc"
        // lands at 40 and the next name at 43.
        put32(obj + 4, uint32_t(seq_.bodyLength + names.size()), seq_.lowFirst);
        names += name;
    }
    size_t headerLength = seq_.headerLength;
    size_t total = n + names.size();
    // 65530 bytes plus 10 of names make 65540, which needs the long header and a total of 65544.
    // The offsets written above still hold, as they do not count the header.
    if (headerLength == 4 && total > 0xFFFF) { // no longer fits the short header
        headerLength = 8;
        total += 4;
    }
    appendSeqHeader(out, outputSeqToken(), headerLength, seq_.topCount, total);
    out += body;
    out += names;
}

} // namespace

// Tells how many bytes must be at hand before tokenLength() may be called; at least one must be
// there already. For a sequence the answer can grow: 2 at first, then the header's length once the
// second byte is known, so the caller must ask again.
size_t tokenPrefixNeeded(const unsigned char *p, size_t available)
{
    switch (p[0]) {
    case DPS_SEQ_HI_IEEE:
    case DPS_SEQ_LO_IEEE:
    case DPS_SEQ_HI_NATIVE:
    case DPS_SEQ_LO_NATIVE:
        return available < 2 ? 2 : seqHeaderLength(p);
    case TOKEN_FIXED:
    case TOKEN_STRING8:
        return 2;
    case TOKEN_STRING16:
    case TOKEN_STRING16_LOW:
        return 3;
    case DPS_NUMBER_ARRAY_TOKEN:
        return 4;
    default:
        return 1;
    }
}

// Reads as far as tokenPrefixNeeded() asks for, so that many bytes must be present. A result of 0
// means a sequence whose stated length is not acceptable; other tokens give at least 1.
size_t tokenLength(const unsigned char *p)
{
    switch (p[0]) {
    case DPS_SEQ_HI_IEEE:
    case DPS_SEQ_LO_IEEE:
    case DPS_SEQ_HI_NATIVE:
    case DPS_SEQ_LO_NATIVE: {
        size_t total = seqTotalLength(p);
        return seqLengthAcceptable(total, seqHeaderLength(p)) ? total : 0;
    }
    case TOKEN_INT32:
    case TOKEN_INT32_LOW:
    case TOKEN_REAL:
    case TOKEN_REAL_LOW:
    case TOKEN_REAL_NATIVE:
        return 5;
    case TOKEN_INT16:
    case TOKEN_INT16_LOW:
        return 3;
    case TOKEN_INT8:
    case TOKEN_BOOL:
    case TOKEN_SYSNAME:
    case TOKEN_SYSNAME_EXEC:
    case TOKEN_USERNAME:
    case TOKEN_USERNAME_EXEC:
        return 2;
    case TOKEN_FIXED: {
        NumberRep rep = numberRep(p[1]);
        return rep.valid && !rep.real ? 2 + rep.size : 2;
    }
    case TOKEN_STRING8:
        return 2 + size_t(p[1]);
    case TOKEN_STRING16:
    case TOKEN_STRING16_LOW:
        return 3 + size_t(read16(p + 1, p[0] == TOKEN_STRING16_LOW));
    case DPS_NUMBER_ARRAY_TOKEN: {
        // Ten 16-bit numbers give 4 + 20 = 24. With a bad representation the size is 4, so
        // elements are still counted into the token, and numberArrayText() reports it.
        NumberRep rep = numberRep(p[1]);
        return 4 + size_t(read16(p + 2, rep.lowFirst)) * rep.size;
    }
    default:
        return 1;
    }
}

// p must hold one whole token of length bytes. When *problem is not None, the returned string
// holds whatever could be converted.
std::string convertToken(const ConvertSettings &settings, const unsigned char *p, size_t length,
                         ConvertProblem *problem)
{
    Converter converter(settings);
    converter.token(p, length);
    *problem = converter.problem;
    // out is a member, so without the move the return would copy it.
    return std::move(converter.out);
}

} // namespace dps
