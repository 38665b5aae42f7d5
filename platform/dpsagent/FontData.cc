#include "FontData.h"

#include "Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace dpsagent {

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// ---- The reader's objects ------------------------------------------------------

enum class Kind : uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict, Mark, Operator, File };

struct ArrayData;
struct DictData;

struct Object {
    Kind kind = Kind::Null;
    bool exec = false;
    bool boolean = false;
    long long integer = 0;
    double real = 0;
    const std::string* text = nullptr;  // a name's, interned
    std::string* string = nullptr;
    ArrayData* array = nullptr;
    DictData* dict = nullptr;
    int op = 0;
};

struct ArrayData {
    std::vector<Object> items;
    bool standardEncoding = false;  // the interpreter's own StandardEncoding
};

struct DictData {
    std::map<std::string, Object> entries;
};

// What ends reading: the program did something the reader does not do, or
// went past what it may take. The fonts defined before stay.
struct Stop {};

// The program and the eexec sections within it, one inside another.
const size_t kMaxSources = 4;

enum Op {
    OpPop, OpExch, OpDup, OpCopy, OpIndex, OpRoll, OpClear, OpCount, OpMark, OpArrayEnd,
    OpDictEnd, OpClearToMark, OpCountToMark, OpAdd, OpSub, OpMul, OpDiv, OpIdiv, OpMod, OpNeg,
    OpAbs, OpCvi, OpCvr, OpEq, OpNe, OpLt, OpLe, OpGt, OpGe, OpNot, OpAnd, OpOr, OpIf, OpIfelse,
    OpFor, OpRepeat, OpLoop, OpExit, OpExec, OpStop, OpDict, OpBegin, OpEnd, OpDef, OpGet, OpPut,
    OpKnown, OpWhere, OpLoad, OpCurrentDict, OpLength, OpArray, OpString, OpNoop, OpCvx, OpCvlit,
    OpCvn, OpCurrentFile, OpEexec, OpCloseFile, OpReadString, OpDefineFont, OpFindFont, OpTrue1,
    OpPop1, OpSystemDict, OpUserDict, OpFontDirectory, OpStandardEncoding, OpAload,
};

struct OpName {
    const char* name;
    Op op;
};

const OpName kOperators[] = {
    {"pop", OpPop}, {"exch", OpExch}, {"dup", OpDup}, {"copy", OpCopy}, {"index", OpIndex},
    {"roll", OpRoll}, {"clear", OpClear}, {"count", OpCount}, {"mark", OpMark}, {"[", OpMark},
    {"<<", OpMark}, {"]", OpArrayEnd}, {">>", OpDictEnd}, {"cleartomark", OpClearToMark},
    {"counttomark", OpCountToMark}, {"add", OpAdd}, {"sub", OpSub}, {"mul", OpMul}, {"div", OpDiv},
    {"idiv", OpIdiv}, {"mod", OpMod}, {"neg", OpNeg}, {"abs", OpAbs}, {"cvi", OpCvi},
    {"cvr", OpCvr}, {"eq", OpEq}, {"ne", OpNe}, {"lt", OpLt}, {"le", OpLe}, {"gt", OpGt},
    {"ge", OpGe}, {"not", OpNot}, {"and", OpAnd}, {"or", OpOr}, {"if", OpIf}, {"ifelse", OpIfelse},
    {"for", OpFor}, {"repeat", OpRepeat}, {"loop", OpLoop}, {"exit", OpExit}, {"exec", OpExec},
    {"stop", OpStop}, {"quit", OpStop}, {"dict", OpDict}, {"begin", OpBegin}, {"end", OpEnd},
    {"def", OpDef}, {"get", OpGet}, {"put", OpPut}, {"known", OpKnown}, {"where", OpWhere},
    {"load", OpLoad}, {"currentdict", OpCurrentDict}, {"length", OpLength}, {"array", OpArray},
    {"string", OpString}, {"readonly", OpNoop}, {"noaccess", OpNoop}, {"executeonly", OpNoop},
    {"bind", OpNoop}, {"flush", OpNoop}, {"cvx", OpCvx}, {"cvlit", OpCvlit}, {"cvn", OpCvn},
    {"currentfile", OpCurrentFile}, {"eexec", OpEexec}, {"closefile", OpCloseFile},
    {"readstring", OpReadString}, {"definefont", OpDefineFont}, {"findfont", OpFindFont},
    {"currentglobal", OpTrue1}, {"currentshared", OpTrue1}, {"currentpacking", OpTrue1},
    {"setglobal", OpPop1}, {"setshared", OpPop1}, {"setpacking", OpPop1}, {"print", OpPop1},
    {"=", OpPop1}, {"==", OpPop1}, {"systemdict", OpSystemDict}, {"userdict", OpUserDict},
    {"FontDirectory", OpFontDirectory}, {"SharedFontDirectory", OpFontDirectory},
    {"StandardEncoding", OpStandardEncoding}, {"aload", OpAload},
};

// StandardEncoding's names by code; every other code is .notdef.
const char* const kStandardPrintable =
    "space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
    "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
    "X Y Z bracketleft backslash bracketright asciicircum underscore quoteleft a b c d e f g h i j "
    "k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde";  // 32 to 126
const struct {
    int code;
    const char* name;
} kStandardHigh[] = {
    {161, "exclamdown"}, {162, "cent"}, {163, "sterling"}, {164, "fraction"}, {165, "yen"},
    {166, "florin"}, {167, "section"}, {168, "currency"}, {169, "quotesingle"},
    {170, "quotedblleft"}, {171, "guillemotleft"}, {172, "guilsinglleft"}, {173, "guilsinglright"},
    {174, "fi"}, {175, "fl"}, {177, "endash"}, {178, "dagger"}, {179, "daggerdbl"},
    {180, "periodcentered"}, {182, "paragraph"}, {183, "bullet"}, {184, "quotesinglbase"},
    {185, "quotedblbase"}, {186, "quotedblright"}, {187, "guillemotright"}, {188, "ellipsis"},
    {189, "perthousand"}, {191, "questiondown"}, {193, "grave"}, {194, "acute"},
    {195, "circumflex"}, {196, "tilde"}, {197, "macron"}, {198, "breve"}, {199, "dotaccent"},
    {200, "dieresis"}, {202, "ring"}, {203, "cedilla"}, {205, "hungarumlaut"}, {206, "ogonek"},
    {207, "caron"}, {208, "emdash"}, {225, "AE"}, {227, "ordfeminine"}, {232, "Lslash"},
    {233, "Oslash"}, {234, "OE"}, {235, "ordmasculine"}, {241, "ae"}, {245, "dotlessi"},
    {248, "lslash"}, {249, "oslash"}, {250, "oe"}, {251, "germandbls"},
};

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool isDelimiter(unsigned char c)
{
    return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}

// The number a token spells, if it spells one (radix numbers included).
bool parseNumber(const std::string& t, Object* out)
{
    if (t.empty())
        return false;
    size_t hash = t.find('#');
    if (hash != std::string::npos) {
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
            if (v > 0xFFFFFFFFull)
                return false;
        }
        out->kind = Kind::Int;
        out->integer = (long long)(int32_t(uint32_t(v)));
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
    if (i != t.size())
        return false;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v))
        return false;
    if (!real && v >= -2147483648.0 && v <= 2147483647.0) {
        out->kind = Kind::Int;
        out->integer = std::strtoll(t.c_str(), nullptr, 10);
    } else {
        out->kind = Kind::Real;
        out->real = v;
    }
    return true;
}

// ---- The reader ------------------------------------------------------------------

class FontReader {
  public:
    explicit FontReader(const std::string& program)
        : _steps(program.size() * 16 + (1u << 20)), _bytes(program.size() * 2 + (1u << 20))
    {
        // Sources point at their own text: they never move.
        _sources.reserve(kMaxSources);
        _sources.push_back(Source{&program, {}, 0, false, 0});
        _system = newDict();
        _user = newDict();
        _fontDirectory = newDict();
        for (const OpName& o : kOperators) {
            Object op;
            op.kind = Kind::Operator;
            op.exec = true;
            op.op = o.op;
            _system->entries[o.name] = op;
        }
        Object value;
        value.kind = Kind::Bool;
        value.boolean = true;
        _system->entries["true"] = value;
        value.boolean = false;
        _system->entries["false"] = value;
        _system->entries["null"] = Object();
        _dictStack = {_system, _user};
    }

    struct Defined {
        std::string key;
        DictData* font;
    };

    // Reads the whole program; the fonts it defined, in order.
    std::vector<Defined> read()
    {
        try {
            Object token;
            while (nextToken(&token)) {
                step();
                if (token.exec && token.kind == Kind::Name)
                    execute(token, 0);
                else
                    push(token);
            }
        } catch (const Stop&) {
        }
        return _defined;
    }

  private:
    struct Source {
        const std::string* text;
        std::string owned;  // the decrypted part of an eexec section
        size_t at;
        bool eexec;
        size_t resume;  // in the source below: where reading goes on after it
    };

    // ---- Memory and time ----
    void step()
    {
        if (_steps == 0)
            throw Stop();
        --_steps;
    }
    void spend(size_t bytes)
    {
        if (bytes > _bytes)
            throw Stop();
        _bytes -= bytes;
    }
    DictData* newDict()
    {
        spend(64);
        _dicts.push_back(std::make_unique<DictData>());
        return _dicts.back().get();
    }
    ArrayData* newArray(size_t size)
    {
        spend(32 + size * sizeof(Object));
        _arrays.push_back(std::make_unique<ArrayData>());
        _arrays.back()->items.resize(size);
        return _arrays.back().get();
    }
    std::string* newString(size_t size)
    {
        spend(32 + size);
        _strings.push_back(std::make_unique<std::string>(size, '\0'));
        return _strings.back().get();
    }
    const std::string* intern(const std::string& text)
    {
        auto found = _names.find(text);
        if (found == _names.end()) {
            spend(32 + text.size());
            found = _names.insert(text).first;
        }
        return &*found;
    }
    Object name(const std::string& text, bool exec)
    {
        Object o;
        o.kind = Kind::Name;
        o.exec = exec;
        o.text = intern(text);
        return o;
    }
    Object dictObject(DictData* d)
    {
        Object o;
        o.kind = Kind::Dict;
        o.dict = d;
        return o;
    }
    Object arrayObject(ArrayData* a, bool exec = false)
    {
        Object o;
        o.kind = Kind::Array;
        o.array = a;
        o.exec = exec;
        return o;
    }

    // ---- The operand stack ----
    void push(const Object& o)
    {
        if (_stack.size() >= 65536)
            throw Stop();
        _stack.push_back(o);
    }
    Object pop()
    {
        if (_stack.empty())
            throw Stop();
        Object o = _stack.back();
        _stack.pop_back();
        return o;
    }
    Object pop(Kind kind)
    {
        Object o = pop();
        if (o.kind != kind)
            throw Stop();
        return o;
    }
    long long popInt()
    {
        return pop(Kind::Int).integer;
    }
    double popNumber()
    {
        Object o = pop();
        if (o.kind == Kind::Int)
            return double(o.integer);
        if (o.kind == Kind::Real)
            return o.real;
        throw Stop();
    }
    bool popBool()
    {
        return pop(Kind::Bool).boolean;
    }
    size_t markAt()
    {
        for (size_t i = _stack.size(); i-- > 0;)
            if (_stack[i].kind == Kind::Mark)
                return i;
        throw Stop();
    }
    static std::string keyOf(const Object& key)
    {
        if (key.kind == Kind::Name)
            return *key.text;
        if (key.kind == Kind::String)
            return *key.string;
        throw Stop();
    }
    void pushNumber(double v, bool integral)
    {
        if (!std::isfinite(v))
            throw Stop();
        Object o;
        if (integral && v >= -2147483648.0 && v <= 2147483647.0) {
            o.kind = Kind::Int;
            o.integer = (long long)v;
        } else {
            o.kind = Kind::Real;
            o.real = v;
        }
        push(o);
    }

    // ---- Scanning ----
    Source& source() { return _sources.back(); }

    int peek()
    {
        Source& s = source();
        return s.at < s.text->size() ? static_cast<unsigned char>((*s.text)[s.at]) : -1;
    }

    // The next token of the program, or false at its end.
    bool nextToken(Object* out)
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
            if (isSpace(static_cast<unsigned char>(c))) {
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
        return scan(out, 0);
    }

    bool scan(Object* out, int depth)
    {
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
                    if (--nesting == 0)
                        break;
                } else if (ch == '\\') {
                    if (s.at >= text.size())
                        throw Stop();
                    char e = text[s.at++];
                    switch (e) {
                    case 'n': ch = '\n'; break;
                    case 'r': ch = '\r'; break;
                    case 't': ch = '\t'; break;
                    case 'b': ch = '\b'; break;
                    case 'f': ch = '\f'; break;
                    case '\r':
                        if (s.at < text.size() && text[s.at] == '\n')
                            ++s.at;
                        continue;
                    case '\n': continue;
                    default:
                        if (e >= '0' && e <= '7') {
                            int v = e - '0';
                            for (int k = 0; k < 2 && s.at < text.size() && text[s.at] >= '0' &&
                                            text[s.at] <= '7';
                                 ++k)
                                v = v * 8 + (text[s.at++] - '0');
                            ch = char(v & 0xFF);
                        } else {
                            ch = e;
                        }
                    }
                }
                value += ch;
            }
            stringToken(value, out);
            return true;
        }
        if (c == '<') {
            ++s.at;
            if (peek() == '<') {
                ++s.at;
                *out = name("<<", true);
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
                if (isSpace(ch))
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
            if (high >= 0)
                value += char(high << 4);
            stringToken(value, out);
            return true;
        }
        if (c == '>') {
            ++s.at;
            if (peek() != '>')
                throw Stop();
            ++s.at;
            *out = name(">>", true);
            return true;
        }
        if (c == '[' || c == ']') {
            ++s.at;
            *out = name(std::string(1, char(c)), true);
            return true;
        }
        if (c == '{') {
            ++s.at;
            std::vector<Object> items;
            for (;;) {
                int d = peek();
                if (d < 0)
                    throw Stop();
                if (isSpace(static_cast<unsigned char>(d))) {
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
                scan(&item, depth + 1);
                step();
                items.push_back(item);
            }
            ArrayData* proc = newArray(items.size());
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
            if (peek() == '/') {
                ++s.at;
                immediate = true;
            }
        }
        size_t start = s.at;
        while (s.at < text.size() && !isSpace(static_cast<unsigned char>(text[s.at])) &&
               !isDelimiter(static_cast<unsigned char>(text[s.at])))
            ++s.at;
        std::string word = text.substr(start, s.at - start);
        // The one white-space character that ends a token is part of it:
        // what a readstring after it reads starts after that.
        if (s.at < text.size() && isSpace(static_cast<unsigned char>(text[s.at]))) {
            if (text[s.at] == '\r' && s.at + 1 < text.size() && text[s.at + 1] == '\n')
                ++s.at;
            ++s.at;
        }
        if (!literal && parseNumber(word, out))
            return true;
        if (immediate) {
            *out = lookup(word);
            return true;
        }
        *out = name(word, !literal);
        return true;
    }

    void stringToken(const std::string& value, Object* out)
    {
        out->kind = Kind::String;
        out->exec = false;
        out->string = newString(0);
        spend(value.size());
        *out->string = value;
    }

    // ---- eexec ----
    void enterEexec()
    {
        Source& outer = source();
        const std::string& text = *outer.text;
        size_t at = outer.at;
        while (at < text.size() && isSpace(static_cast<unsigned char>(text[at])))
            ++at;
        bool hex = at + 4 <= text.size();
        for (size_t i = at; hex && i < at + 4; ++i)
            hex = hexDigit(static_cast<unsigned char>(text[i])) >= 0;
        std::string cipher;
        size_t end = at;
        if (hex) {
            int high = -1;
            for (; end < text.size(); ++end) {
                unsigned char ch = static_cast<unsigned char>(text[end]);
                if (isSpace(ch))
                    continue;
                int d = hexDigit(ch);
                if (d < 0)
                    break;
                if (high < 0) {
                    high = d;
                } else {
                    cipher += char(high << 4 | d);
                    high = -1;
                }
            }
        } else {
            cipher = text.substr(at);
            end = text.size();
        }
        Source inner{nullptr, std::string(), 0, true, 0};
        inner.owned.reserve(cipher.size());
        spend(cipher.size());
        uint16_t r = 55665;
        for (unsigned char c : cipher) {
            inner.owned += char(c ^ (r >> 8));
            r = uint16_t((c + r) * 52845u + 22719u);
        }
        inner.at = 4;  // the four random bytes that begin it
        // Reading goes on after the section, at the cleartomark that ends
        // a font file, else where the section ends.
        size_t clear = text.find("cleartomark", at);
        inner.resume = clear != std::string::npos ? clear : end;
        _sources.push_back(std::move(inner));
        _sources.back().text = &_sources.back().owned;
    }

    void leaveEexec()
    {
        size_t resume = source().resume;
        _sources.pop_back();
        source().at = resume;
    }

    // ---- Execution ----
    Object lookup(const std::string& key)
    {
        for (size_t i = _dictStack.size(); i-- > 0;) {
            auto found = _dictStack[i]->entries.find(key);
            if (found != _dictStack[i]->entries.end())
                return found->second;
        }
        throw Stop();
    }

    void execute(const Object& o, int depth)
    {
        if (depth > 32)
            throw Stop();
        switch (o.kind) {
        case Kind::Name: {
            Object value = lookup(*o.text);
            if (value.exec && (value.kind == Kind::Operator || value.kind == Kind::Array))
                execute(value, depth + 1);
            else if (value.exec && value.kind == Kind::Name)
                execute(value, depth + 1);
            else
                push(value);
            break;
        }
        case Kind::Operator:
            operate(Op(o.op), depth);
            break;
        case Kind::Array:
            if (!o.exec) {
                push(o);
                break;
            }
            for (size_t i = 0; i < o.array->items.size() && !_exiting; ++i) {
                step();
                const Object item = o.array->items[i];
                if (item.exec && (item.kind == Kind::Name || item.kind == Kind::Operator))
                    execute(item, depth + 1);
                else
                    push(item);
            }
            break;
        default:
            if (o.exec)
                throw Stop();
            push(o);
        }
    }

    void runProc(const Object& proc, int depth)
    {
        if (proc.kind != Kind::Array || !proc.exec) {
            if (proc.exec && proc.kind == Kind::Operator)
                return execute(proc, depth);
            throw Stop();
        }
        execute(proc, depth + 1);
    }

    // Runs proc as a loop's body; true when it said exit.
    bool loopBody(const Object& proc, int depth)
    {
        step();
        runProc(proc, depth);
        if (_exiting) {
            _exiting = false;
            return true;
        }
        return false;
    }

    void operate(Op op, int depth)
    {
        switch (op) {
        case OpPop:
            pop();
            break;
        case OpExch: {
            Object b = pop(), a = pop();
            push(b);
            push(a);
            break;
        }
        case OpDup: {
            Object a = pop();
            push(a);
            push(a);
            break;
        }
        case OpCopy: {
            Object top = pop();
            if (top.kind == Kind::Int) {
                if (top.integer < 0 || size_t(top.integer) > _stack.size())
                    throw Stop();
                size_t n = size_t(top.integer);
                for (size_t i = _stack.size() - n, end = _stack.size(); i < end; ++i)
                    push(_stack[i]);
            } else if (top.kind == Kind::Dict) {
                Object from = pop(Kind::Dict);
                for (const auto& [key, value] : from.dict->entries) {
                    spend(64);
                    top.dict->entries[key] = value;
                }
                push(top);
            } else if (top.kind == Kind::Array) {
                Object from = pop(Kind::Array);
                if (from.array->items.size() > top.array->items.size())
                    throw Stop();
                std::copy(from.array->items.begin(), from.array->items.end(),
                          top.array->items.begin());
                push(top);
            } else {
                throw Stop();
            }
            break;
        }
        case OpIndex: {
            long long n = popInt();
            if (n < 0 || size_t(n) >= _stack.size())
                throw Stop();
            push(_stack[_stack.size() - 1 - size_t(n)]);
            break;
        }
        case OpRoll: {
            long long j = popInt(), n = popInt();
            if (n < 0 || size_t(n) > _stack.size())
                throw Stop();
            if (n == 0)
                break;
            j %= n;
            if (j < 0)
                j += n;
            std::rotate(_stack.end() - n, _stack.end() - j, _stack.end());
            break;
        }
        case OpClear:
            _stack.clear();
            break;
        case OpCount: {
            Object o;
            o.kind = Kind::Int;
            o.integer = (long long)_stack.size();
            push(o);
            break;
        }
        case OpMark: {
            Object o;
            o.kind = Kind::Mark;
            push(o);
            break;
        }
        case OpArrayEnd: {
            size_t at = markAt();
            ArrayData* a = newArray(_stack.size() - at - 1);
            std::copy(_stack.begin() + long(at) + 1, _stack.end(), a->items.begin());
            _stack.resize(at);
            push(arrayObject(a));
            break;
        }
        case OpDictEnd: {
            size_t at = markAt();
            if ((_stack.size() - at - 1) % 2)
                throw Stop();
            DictData* d = newDict();
            for (size_t i = at + 1; i < _stack.size(); i += 2) {
                spend(64);
                d->entries[keyOf(_stack[i])] = _stack[i + 1];
            }
            _stack.resize(at);
            push(dictObject(d));
            break;
        }
        case OpClearToMark:
            _stack.resize(markAt());
            break;
        case OpCountToMark: {
            Object o;
            o.kind = Kind::Int;
            o.integer = (long long)(_stack.size() - markAt() - 1);
            push(o);
            break;
        }
        case OpAdd: case OpSub: case OpMul: case OpDiv: {
            Object b = pop(), a = pop();
            auto number = [](const Object& x) {
                if (x.kind == Kind::Int)
                    return double(x.integer);
                if (x.kind == Kind::Real)
                    return x.real;
                throw Stop();
            };
            double x = number(a), y = number(b);
            bool integral = a.kind == Kind::Int && b.kind == Kind::Int && op != OpDiv;
            double v = op == OpAdd ? x + y : op == OpSub ? x - y : op == OpMul ? x * y : y == 0 ? NAN : x / y;
            pushNumber(v, integral);
            break;
        }
        case OpIdiv: case OpMod: {
            long long b = popInt(), a = popInt();
            if (b == 0)
                throw Stop();
            pushNumber(double(op == OpIdiv ? a / b : a % b), true);
            break;
        }
        case OpNeg: case OpAbs: {
            Object a = pop();
            if (a.kind == Kind::Int)
                pushNumber(double(op == OpNeg ? -a.integer : std::llabs(a.integer)), true);
            else if (a.kind == Kind::Real)
                pushNumber(op == OpNeg ? -a.real : std::fabs(a.real), false);
            else
                throw Stop();
            break;
        }
        case OpCvi:
            pushNumber(std::trunc(popNumber()), true);
            break;
        case OpCvr:
            pushNumber(popNumber(), false);
            break;
        case OpEq: case OpNe: {
            Object b = pop(), a = pop();
            bool same = equal(a, b);
            Object o;
            o.kind = Kind::Bool;
            o.boolean = op == OpEq ? same : !same;
            push(o);
            break;
        }
        case OpLt: case OpLe: case OpGt: case OpGe: {
            double b = popNumber(), a = popNumber();
            Object o;
            o.kind = Kind::Bool;
            o.boolean = op == OpLt ? a < b : op == OpLe ? a <= b : op == OpGt ? a > b : a >= b;
            push(o);
            break;
        }
        case OpNot: {
            Object a = pop();
            if (a.kind == Kind::Bool)
                a.boolean = !a.boolean;
            else if (a.kind == Kind::Int)
                a.integer = ~a.integer;
            else
                throw Stop();
            push(a);
            break;
        }
        case OpAnd: case OpOr: {
            Object b = pop(), a = pop();
            if (a.kind == Kind::Bool && b.kind == Kind::Bool)
                a.boolean = op == OpAnd ? a.boolean && b.boolean : a.boolean || b.boolean;
            else if (a.kind == Kind::Int && b.kind == Kind::Int)
                a.integer = op == OpAnd ? (a.integer & b.integer) : (a.integer | b.integer);
            else
                throw Stop();
            push(a);
            break;
        }
        case OpIf: {
            Object proc = pop();
            if (popBool())
                runProc(proc, depth);
            break;
        }
        case OpIfelse: {
            Object no = pop(), yes = pop();
            runProc(popBool() ? yes : no, depth);
            break;
        }
        case OpFor: {
            Object proc = pop();
            Object limit = pop(), increment = pop(), initial = pop();
            bool integral = limit.kind == Kind::Int && increment.kind == Kind::Int &&
                            initial.kind == Kind::Int;
            push(limit);
            double to = popNumber();
            push(increment);
            double by = popNumber();
            push(initial);
            double v = popNumber();
            if (by == 0)
                throw Stop();
            for (; by > 0 ? v <= to : v >= to; v += by) {
                pushNumber(v, integral);
                if (loopBody(proc, depth))
                    break;
            }
            break;
        }
        case OpRepeat: {
            Object proc = pop();
            long long n = popInt();
            if (n < 0)
                throw Stop();
            for (long long i = 0; i < n; ++i)
                if (loopBody(proc, depth))
                    break;
            break;
        }
        case OpLoop: {
            Object proc = pop();
            while (!loopBody(proc, depth)) {
            }
            break;
        }
        case OpExit:
            _exiting = true;
            break;
        case OpExec: {
            Object o = pop();
            if (o.exec)
                execute(o, depth + 1);
            else
                push(o);
            break;
        }
        case OpStop:
            throw Stop();
        case OpDict:
            if (popInt() < 0)
                throw Stop();
            push(dictObject(newDict()));
            break;
        case OpBegin:
            if (_dictStack.size() >= 64)
                throw Stop();
            _dictStack.push_back(pop(Kind::Dict).dict);
            break;
        case OpEnd:
            if (_dictStack.size() <= 2)
                throw Stop();
            _dictStack.pop_back();
            break;
        case OpDef: {
            Object value = pop(), key = pop();
            spend(64);
            _dictStack.back()->entries[keyOf(key)] = value;
            break;
        }
        case OpGet: {
            Object key = pop(), container = pop();
            push(element(container, key));
            break;
        }
        case OpPut: {
            Object value = pop(), key = pop(), container = pop();
            if (container.kind == Kind::Dict) {
                spend(64);
                container.dict->entries[keyOf(key)] = value;
            } else if (container.kind == Kind::Array) {
                if (key.kind != Kind::Int || key.integer < 0 ||
                    size_t(key.integer) >= container.array->items.size() ||
                    container.array->standardEncoding)
                    throw Stop();
                container.array->items[size_t(key.integer)] = value;
            } else if (container.kind == Kind::String) {
                if (key.kind != Kind::Int || key.integer < 0 ||
                    size_t(key.integer) >= container.string->size() || value.kind != Kind::Int)
                    throw Stop();
                (*container.string)[size_t(key.integer)] = char(value.integer & 0xFF);
            } else {
                throw Stop();
            }
            break;
        }
        case OpKnown: {
            Object key = pop();
            Object d = pop(Kind::Dict);
            Object o;
            o.kind = Kind::Bool;
            o.boolean = d.dict->entries.count(keyOf(key)) > 0;
            push(o);
            break;
        }
        case OpWhere: {
            std::string key = keyOf(pop());
            Object o;
            o.kind = Kind::Bool;
            for (size_t i = _dictStack.size(); i-- > 0;)
                if (_dictStack[i]->entries.count(key)) {
                    push(dictObject(_dictStack[i]));
                    o.boolean = true;
                    break;
                }
            push(o);
            break;
        }
        case OpLoad:
            push(lookup(keyOf(pop())));
            break;
        case OpCurrentDict:
            push(dictObject(_dictStack.back()));
            break;
        case OpLength: {
            Object a = pop();
            size_t n = a.kind == Kind::Dict     ? a.dict->entries.size()
                       : a.kind == Kind::Array  ? a.array->items.size()
                       : a.kind == Kind::String ? a.string->size()
                       : a.kind == Kind::Name   ? a.text->size()
                                                : throw Stop();
            pushNumber(double(n), true);
            break;
        }
        case OpArray: {
            long long n = popInt();
            if (n < 0 || n > 1 << 20)
                throw Stop();
            push(arrayObject(newArray(size_t(n))));
            break;
        }
        case OpString: {
            long long n = popInt();
            if (n < 0 || n > 65535)
                throw Stop();
            Object o;
            o.kind = Kind::String;
            o.string = newString(size_t(n));
            push(o);
            break;
        }
        case OpNoop:
            if (_stack.empty())
                throw Stop();
            break;
        case OpCvx: case OpCvlit: {
            Object o = pop();
            o.exec = op == OpCvx;
            push(o);
            break;
        }
        case OpCvn: {
            Object o = pop(Kind::String);
            push(name(*o.string, o.exec));
            break;
        }
        case OpCurrentFile: {
            Object o;
            o.kind = Kind::File;
            push(o);
            break;
        }
        case OpEexec:
            pop(Kind::File);
            if (_sources.size() >= kMaxSources)
                throw Stop();
            enterEexec();
            break;
        case OpCloseFile:
            pop(Kind::File);
            if (_sources.size() == 1)
                throw Stop();  // the program closed its own input: nothing follows
            leaveEexec();
            break;
        case OpReadString: {
            Object s = pop(Kind::String);
            pop(Kind::File);
            Source& src = source();
            size_t n = s.string->size();
            if (src.at + n > src.text->size())
                throw Stop();
            s.string->assign(*src.text, src.at, n);
            src.at += n;
            push(s);
            Object o;
            o.kind = Kind::Bool;
            o.boolean = true;
            push(o);
            break;
        }
        case OpDefineFont: {
            Object font = pop(Kind::Dict);
            std::string key = keyOf(pop());
            if (_defined.size() >= 4096)
                throw Stop();
            _defined.push_back({key, font.dict});
            spend(64);
            _fontDirectory->entries[key] = font;
            push(font);
            break;
        }
        case OpFindFont: {
            std::string key = keyOf(pop());
            auto found = _fontDirectory->entries.find(key);
            if (found == _fontDirectory->entries.end())
                throw Stop();  // a font of the interpreter's own: not the program's
            push(found->second);
            break;
        }
        case OpTrue1: {
            Object o;
            o.kind = Kind::Bool;
            o.boolean = true;
            push(o);
            break;
        }
        case OpPop1:
            pop();
            break;
        case OpSystemDict:
            push(dictObject(_system));
            break;
        case OpUserDict:
            push(dictObject(_user));
            break;
        case OpFontDirectory:
            push(dictObject(_fontDirectory));
            break;
        case OpStandardEncoding:
            push(arrayObject(standardEncoding()));
            break;
        case OpAload: {
            Object a = pop(Kind::Array);
            for (const Object& item : a.array->items)
                push(item);
            push(a);
            break;
        }
        }
    }

    Object element(const Object& container, const Object& key)
    {
        if (container.kind == Kind::Dict) {
            auto found = container.dict->entries.find(keyOf(key));
            if (found == container.dict->entries.end())
                throw Stop();
            return found->second;
        }
        if (key.kind != Kind::Int || key.integer < 0)
            throw Stop();
        size_t i = size_t(key.integer);
        if (container.kind == Kind::Array && i < container.array->items.size())
            return container.array->items[i];
        if (container.kind == Kind::String && i < container.string->size()) {
            Object o;
            o.kind = Kind::Int;
            o.integer = static_cast<unsigned char>((*container.string)[i]);
            return o;
        }
        throw Stop();
    }

    static bool equal(const Object& a, const Object& b)
    {
        bool numbers = (a.kind == Kind::Int || a.kind == Kind::Real) &&
                       (b.kind == Kind::Int || b.kind == Kind::Real);
        if (numbers) {
            double x = a.kind == Kind::Int ? double(a.integer) : a.real;
            double y = b.kind == Kind::Int ? double(b.integer) : b.real;
            return x == y;
        }
        auto text = [](const Object& o) -> const std::string* {
            return o.kind == Kind::Name ? o.text : o.kind == Kind::String ? o.string : nullptr;
        };
        if (text(a) && text(b))
            return *text(a) == *text(b);
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::Null: case Kind::Mark: case Kind::File: return true;
        case Kind::Bool: return a.boolean == b.boolean;
        case Kind::Array: return a.array == b.array;
        case Kind::Dict: return a.dict == b.dict;
        case Kind::Operator: return a.op == b.op;
        default: return false;
        }
    }

    ArrayData* standardEncoding()
    {
        if (_standard)
            return _standard;
        _standard = newArray(256);
        _standard->standardEncoding = true;
        for (Object& item : _standard->items)
            item = name(".notdef", false);
        int code = 32;
        const char* p = kStandardPrintable;
        while (*p) {
            const char* end = std::strchr(p, ' ');
            size_t length = end ? size_t(end - p) : std::strlen(p);
            _standard->items[size_t(code++)] = name(std::string(p, length), false);
            p += length + (end ? 1 : 0);
        }
        for (const auto& high : kStandardHigh)
            _standard->items[size_t(high.code)] = name(high.name, false);
        return _standard;
    }

    std::vector<Source> _sources;
    std::vector<Object> _stack;
    std::vector<DictData*> _dictStack;
    DictData* _system;
    DictData* _user;
    DictData* _fontDirectory;
    ArrayData* _standard = nullptr;
    std::vector<Defined> _defined;
    bool _exiting = false;
    size_t _steps;
    size_t _bytes;
    std::set<std::string> _names;
    std::vector<std::unique_ptr<DictData>> _dicts;
    std::vector<std::unique_ptr<ArrayData>> _arrays;
    std::vector<std::unique_ptr<std::string>> _strings;
};

// ---- The font as data ------------------------------------------------------------

// Tags of the encoded tree.
enum Tag : uint8_t {
    TagNull = 'z', TagTrue = 'T', TagFalse = 'F', TagInt = 'i', TagReal = 'r', TagName = 'n',
    TagString = 's', TagArray = 'a', TagProc = 'p', TagDict = 'd', TagStandardEncoding = 'E',
};

const int kMaxDepth = 6;
// The most items an array or dictionary may hold, within what the interpreter's
// operand stack takes when the font is made again from literals.
const size_t kMaxItems = 65536;

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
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

// Writes fonts as data, within a number of bytes for all of them: a part the
// program refers to many times is written each time, so that what a font
// makes is bounded by what the data may hold, not by the reader's memory.
class Encoder {
  public:
    explicit Encoder(size_t limit) : _left(limit) {}

    // A Type 1 font dictionary as data; false when it is no such font, or
    // its data would pass the bound (over() says which).
    bool font(const DictData& font, std::string* out)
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
        size_t start = 0;
        if (!put(*out, TagDict) || !put32(*out, 0))
            return undo(*out, start);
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
                Object keptObject;
                keptObject.kind = Kind::Dict;
                keptObject.dict = &kept;
                // Subrs that are not data through and through are no Subrs.
                ok = (subrs == kept.entries.end() || data(subrs->second, 2)) &&
                     this->value(keptObject, 1, *out);
            } else if (ok) {
                ok = this->value(value, 1, *out);
            }
            if (!ok) {
                undo(*out, before);
                if (_over || key == "CharStrings" || key == "Private" || key == "Encoding")
                    return undo(*out, start);
                continue;
            }
            ++count;
        }
        if (count > kMaxItems)
            return undo(*out, start);
        patch32(*out, 1, count);
        return true;
    }

    bool over() const { return _over; }

  private:
    // Writes a value that is data through and through; false (and nothing
    // written) when it holds anything else: an operator, a file, a mark, an
    // executable name, a procedure that does something. A dictionary keeps
    // the entries that are data and leaves the rest out.
    bool value(const Object& o, int depth, std::string& out)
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
    bool data(const Object& o, int depth)
    {
        std::string scratch;
        size_t left = _left;
        bool ok = value(o, depth, scratch);
        _left = left;
        return ok;
    }

    bool room(size_t bytes)
    {
        if (bytes > _left) {
            _over = true;
            return false;
        }
        _left -= bytes;
        return true;
    }
    bool put(std::string& out, uint8_t v)
    {
        if (!room(1))
            return false;
        out += char(v);
        return true;
    }
    bool put32(std::string& out, uint32_t v)
    {
        if (!room(4))
            return false;
        dpsagent::put32(out, v);
        return true;
    }
    bool putText(std::string& out, const std::string& text)
    {
        if (!room(4 + text.size()))
            return false;
        dpsagent::put32(out, uint32_t(text.size()));
        out += text;
        return true;
    }
    static void patch32(std::string& out, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = char(v >> (8 * i));
    }
    // Takes back what was written from `at` on; false, for the caller's return.
    bool undo(std::string& out, size_t at)
    {
        _left += out.size() - at;
        out.resize(at);
        return false;
    }

    size_t _left;
    bool _over = false;
};

// ---- Reading the data back -------------------------------------------------------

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

class Decoder {
  public:
    explicit Decoder(const std::string& data) : _in(data), _left(data.size()) {}

    // The value as PostScript literals, appended to out; false when malformed.
    bool value(int depth, std::string* out, const std::string& key = std::string())
    {
        if (depth > kMaxDepth + 1)
            return false;
        uint8_t tag = _in.u8();
        if (!_in.ok())
            return false;
        switch (tag) {
        case TagNull: *out += "null "; return true;
        case TagTrue: *out += "true "; return true;
        case TagFalse: *out += "false "; return true;
        case TagInt: *out += std::to_string(_in.i32()) + " "; return _in.ok();
        case TagReal: {
            uint64_t low = _in.u32(), high = _in.u32();
            uint64_t bits = low | high << 32;
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (!_in.ok() || !std::isfinite(v))
                return false;
            char text[40];
            std::snprintf(text, sizeof text, "%.9g", v);
            *out += text;
            if (!std::strpbrk(text, ".eE"))
                *out += ".0";
            *out += " ";
            return true;
        }
        case TagName: {
            std::string text = _in.str(65535);
            if (!_in.ok())
                return false;
            *out += hex(text) + " cvn ";
            return true;
        }
        case TagString: {
            std::string text = _in.str(1u << 20);
            if (!_in.ok())
                return false;
            *out += hex(text) + " ";
            return true;
        }
        case TagStandardEncoding:
            *out += "StandardEncoding ";
            return true;
        case TagArray: case TagProc: {
            uint32_t count = _in.u32();
            if (!_in.ok() || count > _left || count > kMaxItems)
                return false;
            *out += "[ ";
            for (uint32_t i = 0; i < count; ++i)
                if (!value(depth + 1, out))
                    return false;
            *out += tag == TagProc ? "] cvx " : "] ";
            return true;
        }
        case TagDict: {
            uint32_t count = _in.u32();
            if (!_in.ok() || count > _left || count > kMaxItems)
                return false;
            *out += "<< ";
            for (uint32_t i = 0; i < count; ++i) {
                std::string entryKey = _in.str(65535);
                if (!_in.ok())
                    return false;
                *out += hex(entryKey) + " cvn ";
                if (!value(depth + 1, out, entryKey))
                    return false;
                *out += "\n";
            }
            *out += ">> ";
            // A font's private entries are kept from its users, as the font
            // program kept them.
            if (depth == 1 && key == "Private")
                *out += "noaccess ";
            return true;
        }
        default:
            return false;
        }
    }

    bool atEnd() { return _in.ok() && (_in.u8(), !_in.ok()); }

  private:
    Reader _in;
    size_t _left;
};

}  // namespace

size_t fontDataBound(size_t programBytes)
{
    return std::min(2 * programBytes + (1u << 20), kMaxFontData);
}

FontsToShare fontsToShare(const std::string& program,
                          const std::vector<std::pair<std::string, std::string>>& defined)
{
    FontReader reader(program);
    std::vector<FontReader::Defined> fonts = reader.read();
    // The interpreter's fonts, as it saw them: a name the reader saw defined
    // last with a font of the same FontName is that font.
    std::map<std::string, const DictData*> byKey;
    for (const FontReader::Defined& font : fonts)
        byKey[font.key] = font.font;
    std::map<const DictData*, size_t> slot;
    FontsToShare shared;
    std::set<std::string> taken;
    Encoder encoder(fontDataBound(program.size()));
    for (const auto& [key, fontName] : defined) {
        auto found = byKey.find(key);
        if (found == byKey.end() || !taken.insert(key).second)
            continue;
        const DictData* font = found->second;
        auto named = font->entries.find("FontName");
        if (named == font->entries.end() || named->second.kind != Kind::Name ||
            *named->second.text != fontName)
            continue;
        auto known = slot.find(font);
        if (known == slot.end()) {
            SharedFontData data;
            if (!encoder.font(*font, &data.data)) {
                if (!encoder.over())
                    continue;
                shared.fonts.clear();
                shared.refused = "its fonts as data pass " +
                                 std::to_string(fontDataBound(program.size())) + " bytes";
                return shared;
            }
            known = slot.emplace(font, shared.fonts.size()).first;
            shared.fonts.push_back(std::move(data));
        }
        shared.fonts[known->second].names.push_back(key);
    }
    return shared;
}

bool fontDataValid(const std::string& data)
{
    Decoder decoder(data);
    std::string text;
    return decoder.value(0, &text) && decoder.atEnd() && text.compare(0, 3, "<< ") == 0;
}

std::string fontDataProgram(const std::string& key, const std::string& data)
{
    Decoder decoder(data);
    std::string font;
    if (key.empty() || key.size() > 65535 || !decoder.value(0, &font) || !decoder.atEnd() ||
        font.compare(0, 3, "<< ") != 0)
        return std::string();
    // Whatever the data says, the font is one the Type 1 rasteriser draws
    // from its charstrings: no procedure of its own ever runs.
    return hex(key) + " cvn\n" + font + "\ndup /FontType 1 put\n";
}

}  // namespace dpsagent
