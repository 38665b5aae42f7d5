/*
 * Cuts a font program into tokens and turns them into heap objects: numbers, names, strings and
 * whole procedures. It reads from a stack of sources, the program at the bottom and decrypted
 * eexec sections above it, and the innermost is the one read. next() skips blanks and comments and
 * leaves finished sections, then scan() reads one object, calling itself for procedures. Position
 * is shared with the operators: enterEexec(), closeFile() and read() act right where the last
 * token ended, so the scanner must not read ahead.
 */
#include "FontScanner.h"

#include "Eexec.h"
#include "FontData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dpsagent {

namespace {

// The program and the eexec sections within it, one inside another.
const size_t kMaxSources = 4;

bool isDelimiter(unsigned char c)
{
    // strchr also finds the zero that ends its list, so a zero byte has to be excluded by hand.
    return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}

// The number a token spells, if it spells one (radix numbers included).
bool parseNumber(const std::string& t, Object* out)
{
    if (t.empty())
        return false;
    size_t hash = t.find('#');
    if (hash != std::string::npos) {
        // The base has one or two digits and something must follow the sign. A word that fails is
        // not an error: scan() makes a name of it.
        if (hash == 0 || hash > 2 || hash + 1 == t.size())
            return false;
        int base = 0;
        for (size_t i = 0; i < hash; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            base = base * 10 + (t[i] - '0');
        }
        if (base < 2 || base > 36)
            return false;
        unsigned long long v = 0;
        for (size_t i = hash + 1; i < t.size(); ++i) {
            int d = hexDigit(static_cast<unsigned char>(t[i]));
            if (d < 0 && t[i] >= 'g' && t[i] <= 'z')
                d = t[i] - 'a' + 10;
            if (d < 0 && t[i] >= 'G' && t[i] <= 'Z')
                d = t[i] - 'A' + 10;
            if (d < 0 || d >= base)
                return false;
            v = v * unsigned(base) + unsigned(d);
            // Tested after each digit, so v cannot overflow its 64 bits. Values up to 32 bits are
            // allowed and then read as signed: 16#FF is 255, 16#FFFFFFFF is -1.
            if (v > 0xFFFFFFFFull)
                return false;
        }
        *out = intObject((long long)(int32_t(uint32_t(v))));
        return true;
    }
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        ++i;
    size_t digits = 0, fraction = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    bool real = false;
    if (i < t.size() && t[i] == '.') {
        real = true;
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++fraction;
    }
    // At least one digit on either side of the point: 4. and -.5 are numbers, while a lone - or .
    // is a name.
    if (digits + fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        real = true;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    // Anything left over makes the whole word a name, such as 12abc.
    if (i != t.size())
        return false;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v))
        return false;
    // A whole number beyond 32 bits becomes a real: 3000000000 does.
    if (!real && v >= -2147483648.0 && v <= 2147483647.0) {
        *out = intObject(std::strtoll(t.c_str(), nullptr, 10));
    } else {
        out->kind = Kind::Real;
        out->real = v;
    }
    return true;
}

// The character a backslash escape in a string stands for; false for a
// line continuation, which stands for none.
bool escaped(const std::string& text, size_t* at, char* ch)
{
    if (*at >= text.size())
        throw Stop();
    char e = text[(*at)++];
    switch (e) {
    case 'n': *ch = '\n'; return true;
    case 'r': *ch = '\r'; return true;
    case 't': *ch = '\t'; return true;
    case 'b': *ch = '\b'; return true;
    case 'f': *ch = '\f'; return true;
    case '\r':
        // A carriage return and line feed together are one line end, so both are skipped.
        if (*at < text.size() && text[*at] == '\n')
            ++*at;
        return false;
    case '\n':
        return false;
    default:
        if (e >= '0' && e <= '7') {
            int v = e - '0';
            // Up to two more octal digits: \101 is 65, the letter A. Three digits can reach 511,
            // so only the low byte is kept: \777 gives 255.
            for (int k = 0; k < 2 && *at < text.size() && text[*at] >= '0' && text[*at] <= '7'; ++k)
                v = v * 8 + (text[(*at)++] - '0');
            *ch = char(v & 0xFF);
        } else {
            *ch = e;
        }
        return true;
    }
}

}  // namespace

// The first source points at the caller's program text and does not copy it, so that string must
// stay alive and unchanged while the scanner is used.
FontScanner::FontScanner(const std::string& program, FontHeap& heap, Lookup lookup)
    : _heap(heap), _lookup(std::move(lookup))
{
    // Sources point at their own text: they never move.
    _sources.reserve(kMaxSources);
    _sources.push_back(Source{&program, {}, 0, 0});
}

// The next byte of the innermost source, not taken, or -1 at that source's end, even if text
// remains in the one around it.
int FontScanner::peek()
{
    Source& s = source();
    return s.at < s.text->size() ? static_cast<unsigned char>((*s.text)[s.at]) : -1;
}

bool FontScanner::next(Object* token)
{
    for (;;) {
        int c = peek();
        if (c < 0) {
            // An eexec section that ends without closefile goes back to
            // the text around it.
            if (_sources.size() == 1)
                return false;
            leaveEexec();
            continue;
        }
        if (isWhiteSpace(static_cast<unsigned char>(c))) {
            ++source().at;
            continue;
        }
        if (c == '%') {
            while (peek() >= 0 && peek() != '\n' && peek() != '\r')
                ++source().at;
            continue;
        }
        break;
    }
    return scan(token, 0);
}

bool FontScanner::scan(Object* out, int depth)
{
    // Limits how deep procedures may nest, as each level is a call of this function.
    if (depth > 32)
        throw Stop();
    int c = peek();
    if (c < 0)
        throw Stop();
    Source& s = source();
    const std::string& text = *s.text;
    if (c == '(') {
        ++s.at;
        std::string value;
        int nesting = 1;
        for (;;) {
            if (s.at >= text.size())
                throw Stop();
            char ch = text[s.at++];
            if (ch == '(') {
                ++nesting;
            } else if (ch == ')') {
                // Balanced parentheses are part of the string: (a(b)c) holds a(b)c. An escaped one
                // reaches ch only after these tests, so it is not counted.
                if (--nesting == 0)
                    break;
            } else if (ch == '\\' && !escaped(text, &s.at, &ch)) {
                continue;
            }
            value += ch;
        }
        *out = _heap.string(value);
        return true;
    }
    if (c == '<') {
        ++s.at;
        // A second < makes this the dictionary mark, an executable name that runs like any
        // operator. Otherwise a hex string follows.
        if (peek() == '<') {
            ++s.at;
            *out = _heap.name("<<", true);
            return true;
        }
        std::string value;
        int high = -1;
        for (;;) {
            if (s.at >= text.size())
                throw Stop();
            unsigned char ch = static_cast<unsigned char>(text[s.at++]);
            if (ch == '>')
                break;
            if (isWhiteSpace(ch))
                continue;
            int d = hexDigit(ch);
            if (d < 0)
                throw Stop();
            if (high < 0) {
                high = d;
            } else {
                value += char(high << 4 | d);
                high = -1;
            }
        }
        // An odd last digit counts as if a 0 followed: <901> gives the bytes 0x90 and 0x10.
        if (high >= 0)
            value += char(high << 4);
        *out = _heap.string(value);
        return true;
    }
    if (c == '>') {
        ++s.at;
        if (peek() != '>')
            throw Stop();
        ++s.at;
        *out = _heap.name(">>", true);
        return true;
    }
    if (c == '[' || c == ']') {
        ++s.at;
        *out = _heap.name(std::string(1, char(c)), true);
        return true;
    }
    if (c == '{') {
        ++s.at;
        std::vector<Object> items;
        for (;;) {
            int d = peek();
            // A procedure must close in the source it began in; the end of an eexec section does
            // not carry on into the outer text.
            if (d < 0)
                throw Stop();
            if (isWhiteSpace(static_cast<unsigned char>(d))) {
                ++source().at;
                continue;
            }
            if (d == '%') {
                while (peek() >= 0 && peek() != '\n' && peek() != '\r')
                    ++source().at;
                continue;
            }
            if (d == '}') {
                ++source().at;
                break;
            }
            Object item;
            // The result needs no test: scan() either fills the item or throws.
            scan(&item, depth + 1);
            _heap.step();
            items.push_back(item);
        }
        ArrayData* proc = _heap.newArray(items.size());
        // newArray is asked for the full count first, then its items are replaced by those
        // gathered here.
        proc->items = std::move(items);
        *out = arrayObject(proc, true);
        return true;
    }
    if (c == '}' || c == ')')
        throw Stop();
    bool literal = false, immediate = false;
    if (c == '/') {
        ++s.at;
        literal = true;
        // Two slashes ask for the name's value at once, while scanning, even within a procedure
        // that has not run yet.
        if (peek() == '/') {
            ++s.at;
            immediate = true;
        }
    }
    size_t start = s.at;
    while (s.at < text.size() && !isWhiteSpace(static_cast<unsigned char>(text[s.at])) &&
           !isDelimiter(static_cast<unsigned char>(text[s.at])))
        ++s.at;
    std::string word = text.substr(start, s.at - start);
    // The one white-space character that ends a token is part of it: what a
    // readstring after it reads starts after that.
    if (s.at < text.size() && isWhiteSpace(static_cast<unsigned char>(text[s.at]))) {
        if (text[s.at] == '\r' && s.at + 1 < text.size() && text[s.at + 1] == '\n')
            ++s.at;
        ++s.at;
    }
    // A word after a slash is not tried as a number, so /12 is a name.
    if (!literal && parseNumber(word, out))
        return true;
    if (immediate) {
        *out = _lookup(word);
        return true;
    }
    *out = _heap.name(word, !literal);
    return true;
}

void FontScanner::enterEexec()
{
    // Also keeps the vector within what the constructor reserved. Growing past it would move the
    // sources and leave their text pointers dangling.
    if (_sources.size() >= kMaxSources)
        throw Stop();
    Source& outer = source();
    EexecSection section = eexecSection(*outer.text, outer.at);
    _heap.spend(section.plain.size());
    Source inner{nullptr, std::move(section.plain), 4, 0};  // after the four random bytes
    // Reading goes on after the section, at the cleartomark that ends a font
    // file, else where the section ends.
    size_t clear = outer.text->find("cleartomark", outer.at);
    // The search starts at the encrypted bytes, before the inner source is read, so the place to
    // resume is settled on entry.
    inner.resume = clear != std::string::npos ? clear : section.end;
    _sources.push_back(std::move(inner));
    // Set only after the move, since the text must be found at its final place in the vector.
    _sources.back().text = &_sources.back().owned;
}

void FontScanner::leaveEexec()
{
    // Taken before the pop, which destroys the inner source; source() then means the outer one.
    size_t resume = source().resume;
    _sources.pop_back();
    source().at = resume;
}

void FontScanner::closeFile()
{
    if (_sources.size() == 1)
        throw Stop();  // the program closed its own input: nothing follows
    leaveEexec();
}

void FontScanner::read(std::string* into)
{
    Source& src = source();
    size_t n = into->size();
    // All or nothing: a string longer than what is left in this source stops before anything is
    // written.
    if (src.at + n > src.text->size())
        throw Stop();
    into->assign(*src.text, src.at, n);
    src.at += n;
}

}  // namespace dpsagent
