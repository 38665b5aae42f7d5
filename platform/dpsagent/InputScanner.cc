/*
 * Splits PostScript input into plain text, which goes on as it came, and binary tokens that refer
 * to user names by index. scan drives a state machine byte by byte: scanText follows strings and
 * comments, and binaryByte collects a token until binaryTokenLength says that it is whole. Each
 * byte also passes endsDataLine, which ends a download in whatever state the machine is. The state
 * lives in members, so input may be broken anywhere between calls. The static rewrite functions
 * work on a complete sequence or token and take names from the caller's lookup.
 */
#include "InputScanner.h"

#include "Wire.h"

#include <algorithm>

namespace dpsagent {

namespace {

// A sequence larger than this goes through untouched rather than collected.
const uint64_t kMaxCollected = 16u << 20;

bool isWhite(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// The shape of a binary object sequence, read from its header.
struct SequenceLayout {
    WireOrder order;
    size_t header = 0;
    uint32_t count = 0;
    uint64_t total = 0;
};

// A nonzero second byte is the object count of a short header; zero announces the long one. The
// bytes 128 2 0 30 give header 4, count 2 and total 30: the top-level objects end at byte 20,
// which leaves 10 bytes for subarrays and strings. The total must equal the bytes at hand and
// leave room for the top-level objects.
bool readLayout(const std::string& seq, SequenceLayout* layout)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(seq.data());
    if (seq.size() < 4 || p[0] < 128 || p[0] > 131)
        return false;
    layout->order.bigEndian = p[0] == 128 || p[0] == 130;
    if (p[1] != 0) {
        layout->header = 4;
        layout->count = p[1];
        layout->total = layout->order.get16(p + 2);
    } else {
        if (seq.size() < 8)
            return false;
        layout->header = 8;
        layout->count = layout->order.get16(p + 2);
        layout->total = layout->order.get32(p + 4);
    }
    return layout->total == seq.size() && layout->total >= layout->header + 8ull * layout->count;
}

// Calls visit(offset) with the byte offset, within the object area, of every
// object reachable from the top level, each once whatever its alignment, so
// that arrays pointing at themselves or each other end. False when an array
// points outside the sequence.
template <typename Visit>
bool walkObjects(const std::string& seq, const SequenceLayout& layout, Visit visit)
{
    const uint8_t* objects = reinterpret_cast<const uint8_t*>(seq.data()) + layout.header;
    uint64_t area = layout.total - layout.header;
    std::vector<bool> seen(area, false);
    std::vector<std::pair<uint64_t, uint64_t>> lists{{0, layout.count}};  // offset, count
    while (!lists.empty()) {
        auto [offset, count] = lists.back();
        lists.pop_back();
        // The sum is done in 64 bits, so a large offset cannot wrap past this test. Objects
        // visited earlier have already been passed to visit, so a caller that changes them must
        // check the result.
        if (offset + 8 * count > area)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t at = offset + 8 * i;
            if (seen[at])
                continue;
            seen[at] = true;
            const uint8_t* o = objects + at;
            visit(at);
            // Type 9 is an array, whose value is the offset of its elements from the first object.
            // The masked top bit only tells executable from literal.
            if ((o[0] & 0x7f) == 9) {
                uint64_t elements = layout.order.get16(o + 2);
                uint64_t where = layout.order.get32(o + 4);
                if (elements > 0)
                    lists.push_back({where, elements});
            }
        }
    }
    return true;
}

// Types 3 and 6 are a name and an immediately evaluated name. With a length of 0 the value is a
// user-name index rather than the offset of the name's text.
bool isUserName(const uint8_t* o, const WireOrder& order)
{
    int type = o[0] & 0x7f;
    return (type == 3 || type == 6) && order.get16(o + 2) == 0;
}

}  // namespace

uint64_t binaryTokenLength(const uint8_t* p, size_t have)
{
    if (have < 1)
        return 0;
    uint8_t token = p[0];
    switch (token) {
    case 128: case 129: case 130: case 131: {
        if (have < 2)
            return 0;
        size_t header = p[1] == 0 ? 8 : 4;
        if (have < header)
            return 0;
        WireOrder order;
        order.bigEndian = token == 128 || token == 130;
        uint64_t total = header == 4 ? order.get16(p + 2) : order.get32(p + 4);
        // A length field of 0 must not be returned as it is: 0 means that more bytes are needed,
        // and the token would never end.
        return std::max<uint64_t>(total, header);
    }
    case 132: case 133: case 138: case 139: case 140:
        return 5;
    case 134: case 135:
        return 3;
    case 136: case 141: case 145: case 146: case 147: case 148:
        return 2;
    case 137: {
        if (have < 2)
            return 0;
        int representation = p[1] & 127;
        return representation < 32 ? 6 : representation < 48 ? 4 : 2;
    }
    case 142:
        return have < 2 ? 0 : 2 + uint64_t(p[1]);
    case 143: case 144: {
        if (have < 3)
            return 0;
        WireOrder order;
        order.bigEndian = token == 143;
        return 3 + uint64_t(order.get16(p + 1));
    }
    case 149: {
        if (have < 4)
            return 0;
        WireOrder order;
        order.bigEndian = p[1] < 128;
        uint64_t count = order.get16(p + 2);
        int representation = p[1] & 127;
        // The bytes 149 32 0 3 announce three high-byte-first numbers of two bytes each, 4 + 3 * 2
        // = 10 bytes in all; representations outside 32 to 47 take four bytes a number.
        uint64_t size = representation >= 32 && representation < 48 ? 2 : 4;
        return 4 + count * size;
    }
    default:
        return 1;
    }
}

const std::string InputScanner::kEndOfData =
    "Magic end of data line )))))))))) 99#2 2#99 <xyz> // 7gsad,32h4ghNmndFgj2";

// The count of flushing sequences and a pending _cut are left as they are; scan relies on neither
// being cleared at a download's end.
void InputScanner::reset()
{
    _state = State::Text;
    _stringDepth = 0;
    _escape = false;
    _inToken = false;
    _binary.clear();
    _binaryLength = 0;
    _passRemaining = 0;
    _lineStart = true;
    _endMatched = 0;
}

bool InputScanner::atTokenBoundary() const
{
    return _state == State::Text && !_inToken;
}

// Text joins the last piece where it can, so a run broken by a binary token that needs no
// rewriting still comes out as one piece.
void InputScanner::appendText(const char* data, size_t size, std::vector<Piece>* out)
{
    if (size == 0)
        return;
    if (_cut || out->empty() || out->back().kind != Piece::Text || out->back().endsDownload)
        out->push_back({Piece::Text, std::string()});
    _cut = false;
    out->back().bytes.append(data, size);
}

// Matching starts only at the beginning of a line and goes on across calls, as _endMatched keeps
// the position. The line counts only when a newline follows its last byte directly; another byte
// there, or a mismatch before it, starts the search over at the next line.
bool InputScanner::endsDataLine(unsigned char c)
{
    bool ends = false;
    if (_endMatched == kEndOfData.size()) {
        ends = c == '\n';
        _endMatched = 0;
    } else if (c == static_cast<unsigned char>(kEndOfData[_endMatched]) &&
               (_endMatched > 0 || _lineStart)) {
        ++_endMatched;
    } else {
        _endMatched = 0;
    }
    _lineStart = c == '\n' || c == '\r';
    return ends;
}

void InputScanner::scanText(unsigned char c, std::vector<Piece>*)
{
    switch (_state) {
    case State::Text:
        if (c == '%') {
            _state = State::Comment;
        } else if (c == '(') {
            _state = State::String;
            _stringDepth = 1;
            _escape = false;
        } else if (c == '<') {
            _state = State::AfterLess;
        }
        _inToken = !isWhite(c) && !isDelimiter(c) && c != ')' && c != '>';
        break;
    case State::Comment:
        if (c == '\n' || c == '\r' || c == '\f') {
            _state = State::Text;
            _inToken = false;
        }
        break;
    case State::String:
        // The byte after a backslash is skipped, so an escaped parenthesis does not change the
        // depth. In (a(b)c) the depth goes 1, 2, 1, 0.
        if (_escape) {
            _escape = false;
        } else if (c == '\\') {
            _escape = true;
        } else if (c == '(') {
            ++_stringDepth;
        } else if (c == ')' && --_stringDepth == 0) {
            _state = State::Text;
            _inToken = false;
        }
        break;
    case State::AfterLess:
        if (c == '<') {
            _state = State::Text;
        } else if (c == '~') {
            _state = State::Ascii85;
        } else if (c == '>') {
            _state = State::Text;
        } else {
            _state = State::HexString;
        }
        _inToken = false;
        break;
    case State::HexString:
        if (c == '>')
            _state = State::Text;
        break;
    case State::Ascii85:
        if (c == '~')
            _state = State::Ascii85Tilde;
        break;
    case State::Ascii85Tilde:
        if (c == '>')
            _state = State::Text;
        else if (c != '~')
            _state = State::Ascii85;
        break;
    case State::Binary:
    case State::PassThrough:
        break;
    }
}

// Bytes from run up to i are text not yet handed out. For the input "ab", 147, 5, " c", byte 147
// sends "ab" out and starts _binary; byte 5 completes the two-byte token, which becomes a
// UserNameToken piece; run then stands at " c", which goes out as text after the loop.
void InputScanner::scan(const char* data, size_t size, std::vector<Piece>* out)
{
    size_t run = 0;  // start of the bytes that go on as plain text
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        bool endLine = endsDataLine(c);
        if (_state == State::PassThrough) {
            // These bytes are only counted, not collected: run stays where it is, so they leave
            // with the surrounding text.
            if (--_passRemaining == 0) {
                _state = State::Text;
                _inToken = false;
            }
        } else if (_state == State::Binary) {
            _binary.push_back(char(c));
            run = i + 1;
            binaryByte(c, out);
        } else if (_state == State::Text && c >= 128 && c <= 159) {
            appendText(data + run, i - run, out);
            _state = State::Binary;
            _binary.assign(1, char(c));
            _binaryLength = 0;
            run = i + 1;
            binaryByte(c, out);
        } else {
            scanText(c, out);
        }
        if (endLine) {
            // The download ends here, whatever its program left open: a
            // token begun goes on as text, and the next piece starts afresh.
            if (_state == State::Binary)
                appendText(_binary.data(), _binary.size(), out);
            appendText(data + run, i + 1 - run, out);
            // The newline may itself have been the last byte of a collected sequence. An empty
            // text piece then carries the mark.
            if (out->empty() || out->back().kind != Piece::Text)
                out->push_back({Piece::Text, std::string(), true});
            else
                out->back().endsDownload = true;
            run = i + 1;
            reset();
            _cut = true;
        }
    }
    appendText(data + run, size - run, out);
}

void InputScanner::binaryByte(unsigned char, std::vector<Piece>* out)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(_binary.data());
    if (_binaryLength == 0)
        _binaryLength = binaryTokenLength(p, _binary.size());
    if (_binaryLength == 0)
        return;
    // The length is known from the header, long before the bytes are all there. A sequence of
    // 20,000,000 bytes is let go after 8, with 19,999,992 left to pass through.
    if (_binaryLength > kMaxCollected) {
        // Too large to hold: it goes on as it comes, unchanged.
        _passRemaining = _binaryLength - _binary.size();
        std::string collected;
        collected.swap(_binary);
        appendText(collected.data(), collected.size(), out);
        _state = _passRemaining ? State::PassThrough : State::Text;
        _inToken = false;
        return;
    }
    if (_binary.size() < _binaryLength)
        return;
    uint8_t token = p[0];
    Piece::Kind kind = Piece::Text;
    // Counted when the sequence is complete in the input, not when it runs, and whether or not it
    // also needs rewriting.
    if (token >= 128 && token <= 131 && sequenceFlushes(_binary))
        ++_flushingSequences;
    if (token >= 128 && token <= 131 && sequenceHasUserNames(_binary))
        kind = Piece::Sequence;
    else if (token == 147 || token == 148)
        kind = Piece::UserNameToken;
    if (kind == Piece::Text) {
        appendText(_binary.data(), _binary.size(), out);
    } else {
        out->push_back({kind, std::string()});
        out->back().bytes.swap(_binary);
    }
    _binary.clear();
    _binaryLength = 0;
    _state = State::Text;
    _inToken = false;
}

bool InputScanner::sequenceHasUserNames(const std::string& sequence)
{
    SequenceLayout layout;
    if (!readLayout(sequence, &layout))
        return false;
    const uint8_t* objects = reinterpret_cast<const uint8_t*>(sequence.data()) + layout.header;
    bool found = false;
    walkObjects(sequence, layout, [&](uint64_t at) {
        if (isUserName(objects + at, layout.order))
            found = true;
    });
    return found;
}

bool InputScanner::sequenceFlushes(const std::string& sequence)
{
    // flush by its index in the system-name table, or by its text.
    const uint32_t kFlushSystemName = 70;
    SequenceLayout layout;
    if (!readLayout(sequence, &layout))
        return false;
    const uint8_t* objects = reinterpret_cast<const uint8_t*>(sequence.data()) + layout.header;
    uint64_t area = layout.total - layout.header;
    bool found = false;
    walkObjects(sequence, layout, [&](uint64_t at) {
        const uint8_t* o = objects + at;
        // Only an executable name, type 3 with the top bit set, runs the operator; a literal one
        // merely pushes the name. Length 0xFFFF marks a system-name index.
        if (o[0] != (0x80 | 3))
            return;
        uint32_t length = layout.order.get16(o + 2);
        uint64_t value = layout.order.get32(o + 4);
        if (length == 0xFFFF)
            found = found || value == kFlushSystemName;
        else if (length == 5 && value + 5 <= area)
            found = found || std::string(reinterpret_cast<const char*>(objects + value), 5) == "flush";
    });
    return found;
}

// The names' text goes after the old content, so existing offsets stay valid. Take a short header,
// one object and total 12, with the name "moveto": the object area is 8 bytes, so the object gets
// length 6 and offset 8, and the total becomes 4 + 8 + 6 = 18. The walk reads the untouched
// original while the copy in body changes.
bool InputScanner::rewriteSequence(const std::string& sequence, const NameLookup& names,
                                   std::string* out)
{
    SequenceLayout layout;
    if (!readLayout(sequence, &layout))
        return false;
    std::string body = sequence.substr(layout.header);
    uint8_t* objects = reinterpret_cast<uint8_t*>(&body[0]);
    std::string text;
    uint64_t area = layout.total - layout.header;
    bool complete = walkObjects(sequence, layout, [&](uint64_t at) {
        uint8_t* o = objects + at;
        if (!isUserName(o, layout.order))
            return;
        uint32_t index = layout.order.get32(o + 4);
        const std::string* name = names(index);
        // An index nobody defined becomes a name nobody defines, so that the
        // interpreter says undefined rather than guess at a name table.
        std::string unknown = "%username:" + std::to_string(index);
        // Lengths 0 and 0xFFFF cannot be used for a name's text, as they mark user-name and
        // system-name indexes.
        if (!name || name->empty() || name->size() >= 0xFFFF)
            name = &unknown;
        layout.order.put16(o + 2, uint16_t(name->size()));
        layout.order.put32(o + 4, uint32_t(area + text.size()));
        text += *name;
    });
    if (!complete || text.empty() || area + text.size() + 8 > 0xFFFFFFFFull)
        return false;
    uint64_t total = layout.header + area + text.size();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(sequence.data());
    std::string header;
    // A sequence that outgrows the 16-bit length field has to change to the long header.
    if (layout.header == 4 && total <= 0xFFFF) {
        header.assign(4, '\0');
        header[0] = char(p[0]);
        header[1] = char(p[1]);
        layout.order.put16(reinterpret_cast<uint8_t*>(&header[2]), uint16_t(total));
    } else {
        // The long header; offsets count from the first object, so they stand.
        total = 8 + area + text.size();
        header.assign(8, '\0');
        header[0] = char(p[0]);
        layout.order.put16(reinterpret_cast<uint8_t*>(&header[2]), uint16_t(layout.count));
        layout.order.put32(reinterpret_cast<uint8_t*>(&header[4]), uint32_t(total));
    }
    *out = header + body + text;
    return true;
}

// With index 5 standing for "box", the bytes 147 5 become "/box " and 148 5 become "box ". The
// space at the end keeps the name from running into the text that follows.
std::string InputScanner::rewriteToken(const std::string& token, const NameLookup& names)
{
    if (token.size() != 2)
        return token;
    const std::string* name = names(static_cast<unsigned char>(token[1]));
    if (!name || name->empty())
        return token;
    for (unsigned char c : *name)
        if (c <= ' ' || c >= 127 || isDelimiter(c) || c == ')' || c == '>')
            return token;
    return (static_cast<unsigned char>(token[0]) == 147 ? "/" : "") + *name + " ";
}

}  // namespace dpsagent
