// The operators of the font reader: those a Type 1 font file uses, each as
// PostScript has it on what the reader keeps (FontReader.h), by name in one
// table. What reaches outside (files, other dictionaries, the interpreter's
// own fonts) ends reading instead.
#include "FontReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dpsagent {

namespace {

using R = FontReader;

// Gives an Int or a Real as a double. Any other kind throws Stop, which FontReader::read()
// catches: reading ends there, and the fonts defined before are still returned. The other
// operators refuse a bad operand the same way.
double number(const Object& x)
{
    if (x.kind == Kind::Int)
        return double(x.integer);
    if (x.kind == Kind::Real)
        return x.real;
    throw Stop();
}

// The equality behind eq and ne. The tests go from the loosest match to the strictest, so the
// order matters: numbers by value, then text, and only then kind against kind.
bool equal(const Object& a, const Object& b)
{
    // An Int and a Real can be equal, so 1 and 1.0 compare as the same double. This has to come
    // before the test that the kinds agree.
    bool numbers = (a.kind == Kind::Int || a.kind == Kind::Real) &&
                   (b.kind == Kind::Int || b.kind == Kind::Real);
    if (numbers)
        return number(a) == number(b);
    // A name and a string compare by their characters, so (abc) equals /abc. Other kinds give null
    // and fall through.
    auto text = [](const Object& o) -> const std::string* {
        return o.kind == Kind::Name ? o.text : o.kind == Kind::String ? o.string : nullptr;
    };
    if (text(a) && text(b))
        return *text(a) == *text(b);
    if (a.kind != b.kind)
        return false;
    // Both kinds agree from here on. Arrays and dictionaries are equal only when they are the same
    // object: two arrays made separately with the same items are not.
    switch (a.kind) {
    case Kind::Null: case Kind::Mark: case Kind::File: return true;
    case Kind::Bool: return a.boolean == b.boolean;
    case Kind::Array: return a.array == b.array;
    case Kind::Dict: return a.dict == b.dict;
    case Kind::Operator: return a.op == b.op;
    default: return false;
    }
}

// The lookup behind get. A dictionary takes a name or a string as key, an array or a string takes
// an index from 0, and a missing key or an index past the end ends reading.
Object element(const Object& container, const Object& key)
{
    if (container.kind == Kind::Dict) {
        auto found = container.dict->entries.find(R::keyOf(key));
        if (found == container.dict->entries.end())
            throw Stop();
        return found->second;
    }
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (key.kind != Kind::Int || key.integer < 0)
        throw Stop();
    size_t i = size_t(key.integer);
    if (container.kind == Kind::Array && i < container.array->items.size())
        return container.array->items[i];
    // The cast to unsigned char keeps bytes above 127 positive: byte 0xE9 gives 233, not -23.
    if (container.kind == Kind::String && i < container.string->size())
        return intObject(static_cast<unsigned char>((*container.string)[i]));
    throw Stop();
}

// ---- The operand stack ----

void pop(R& r, int) { r.pop(); }

void exch(R& r, int)
{
    // Declarators are initialised from left to right, so b is the top operand and a the one below
    // it. The two-operand and three-operand operators here rely on this order.
    Object b = r.pop(), a = r.pop();
    r.push(b);
    r.push(a);
}

void dup(R& r, int)
{
    Object a = r.pop();
    r.push(a);
    r.push(a);
}

// Three operators in one, chosen by the top operand: a count duplicates that many stack entries, a
// dictionary or an array receives the contents of the one below it.
void copy(R& r, int)
{
    Object top = r.pop();
    std::vector<Object>& stack = r.stack();
    if (top.kind == Kind::Int) {
        // The count is already off the stack, so it is held against the operands that remain.
        if (top.integer < 0 || size_t(top.integer) > stack.size())
            throw Stop();
        size_t n = size_t(top.integer);
        // The end is fixed before the first push, as the stack grows during the loop, and indexes
        // are used because growth can move the elements. With a b on the stack, 2 copy leaves a b
        // a b.
        for (size_t i = stack.size() - n, end = stack.size(); i < end; ++i)
            r.push(stack[i]);
    } else if (top.kind == Kind::Dict) {
        // Entries are merged into the destination: keys it alone has stay, keys in both take the
        // source's value. The change is made in place, so other objects that refer to that
        // dictionary see it.
        Object from = r.pop(Kind::Dict);
        for (const auto& [key, value] : from.dict->entries) {
            r.heap().spend(64);
            top.dict->entries[key] = value;
        }
        r.push(top);
    } else if (top.kind == Kind::Array) {
        Object from = r.pop(Kind::Array);
        // std::copy does not check the destination's room, so a source longer than the destination
        // has to stop here. A shorter one leaves the destination's last items as they were.
        if (from.array->items.size() > top.array->items.size())
            throw Stop();
        std::copy(from.array->items.begin(), from.array->items.end(), top.array->items.begin());
        r.push(top);
    } else {
        throw Stop();
    }
}

// Copies the operand n places below the top, counted after n itself is popped: with a b c, 0 index
// pushes c and 2 index pushes a.
void index(R& r, int)
{
    long long n = r.popInt();
    std::vector<Object>& stack = r.stack();
    if (n < 0 || size_t(n) >= stack.size())
        throw Stop();
    r.push(stack[stack.size() - 1 - size_t(n)]);
}

// Turns the top n operands by j places, upwards when j is positive: a b c 3 1 roll gives c a b,
// and a b c 3 -1 roll gives b c a.
void roll(R& r, int)
{
    long long j = r.popInt(), n = r.popInt();
    std::vector<Object>& stack = r.stack();
    if (n < 0 || size_t(n) > stack.size())
        throw Stop();
    // Nothing to turn, and the remainder below would divide by zero.
    if (n == 0)
        return;
    // Brings j into 0 to n - 1, as std::rotate needs a middle within the range. The remainder
    // keeps the sign of j, so -1 with n = 3 stays -1 and becomes 2 once n is added.
    j %= n;
    if (j < 0)
        j += n;
    std::rotate(stack.end() - n, stack.end() - j, stack.end());
}

void clear(R& r, int) { r.stack().clear(); }

void count(R& r, int) { r.push(intObject((long long)r.stack().size())); }

void mark(R& r, int)
{
    Object o;
    o.kind = Kind::Mark;
    r.push(o);
}

// Gathers what lies above the topmost mark into a new array, the lowest operand first. Nested
// brackets work because the inner array has replaced its own mark by the time the outer one
// closes.
void arrayEnd(R& r, int)
{
    size_t at = r.markAt();
    std::vector<Object>& stack = r.stack();
    // The mark itself is not counted: with the mark at 2 and six entries on the stack, 6 - 2 - 1 =
    // 3 items.
    ArrayData* a = r.heap().newArray(stack.size() - at - 1);
    std::copy(stack.begin() + long(at) + 1, stack.end(), a->items.begin());
    // Cuts the stack at the mark's own place, so the mark goes along with the items.
    stack.resize(at);
    r.push(arrayObject(a));
}

void dictEnd(R& r, int)
{
    size_t at = r.markAt();
    std::vector<Object>& stack = r.stack();
    // Keys and values come in pairs. An odd count would make the loop below read stack[i + 1] past
    // the end.
    if ((stack.size() - at - 1) % 2)
        throw Stop();
    DictData* d = r.heap().newDict();
    // The lower of each pair is the key. When a key comes twice, the later value wins.
    for (size_t i = at + 1; i < stack.size(); i += 2) {
        r.heap().spend(64);
        d->entries[R::keyOf(stack[i])] = stack[i + 1];
    }
    stack.resize(at);
    r.push(dictObject(d));
}

void clearToMark(R& r, int) { r.stack().resize(r.markAt()); }

void countToMark(R& r, int) { r.push(intObject((long long)(r.stack().size() - r.markAt() - 1))); }

// ---- Arithmetic and comparison ----

template <typename F>
void arithmetic(R& r, bool integral, F f)
{
    // Works in doubles and lets pushNumber choose the kind. The result is an Int only if the
    // operator allows it, both operands are Ints and it fits 32 bits: 2147483647 1 add gives the
    // real 2147483648.
    Object b = r.pop(), a = r.pop();
    double x = number(a), y = number(b);
    r.pushNumber(f(x, y), integral && a.kind == Kind::Int && b.kind == Kind::Int);
}

void add(R& r, int) { arithmetic(r, true, [](double x, double y) { return x + y; }); }
void sub(R& r, int) { arithmetic(r, true, [](double x, double y) { return x - y; }); }
void mul(R& r, int) { arithmetic(r, true, [](double x, double y) { return x * y; }); }
// The quotient is a real even for two integers: 4 2 div gives 2.0. A zero divisor gives NAN, which
// pushNumber refuses, so reading ends.
void div(R& r, int) { arithmetic(r, false, [](double x, double y) { return y == 0 ? NAN : x / y; }); }

// For idiv and mod, which take integers alone. Both follow C++ division, which cuts towards zero:
// -7 2 idiv is -3, and -5 3 mod is -2.
template <typename F>
void integers(R& r, F f)
{
    long long b = r.popInt(), a = r.popInt();
    // Integer division by zero is undefined in C++, so it must stop before f runs.
    if (b == 0)
        throw Stop();
    r.pushNumber(double(f(a, b)), true);
}

void idiv(R& r, int) { integers(r, [](long long a, long long b) { return a / b; }); }
void mod(R& r, int) { integers(r, [](long long a, long long b) { return a % b; }); }

// The negation is done in long long, where -(-2147483648) does not overflow. pushNumber then makes
// 2147483648 a real, as it is past the 32-bit range.
void neg(R& r, int)
{
    Object a = r.pop();
    if (a.kind == Kind::Int)
        r.pushNumber(double(-a.integer), true);
    else
        r.pushNumber(-number(a), false);
}

void abs(R& r, int)
{
    Object a = r.pop();
    if (a.kind == Kind::Int)
        r.pushNumber(double(std::llabs(a.integer)), true);
    else
        r.pushNumber(std::fabs(number(a)), false);
}

// Cuts towards zero, so -3.7 becomes -3. A value too large for an integer stays a real, 1e10 for
// one.
void cvi(R& r, int) { r.pushNumber(std::trunc(r.popNumber()), true); }
void cvr(R& r, int) { r.pushNumber(r.popNumber(), false); }

void eq(R& r, int)
{
    Object b = r.pop(), a = r.pop();
    r.push(boolObject(equal(a, b)));
}

void ne(R& r, int)
{
    Object b = r.pop(), a = r.pop();
    r.push(boolObject(!equal(a, b)));
}

// Orders numbers only: a string operand ends reading. b is popped first, so f gets its operands in
// the order they were written.
template <typename F>
void compare(R& r, F f)
{
    double b = r.popNumber(), a = r.popNumber();
    r.push(boolObject(f(a, b)));
}

void lt(R& r, int) { compare(r, [](double a, double b) { return a < b; }); }
void le(R& r, int) { compare(r, [](double a, double b) { return a <= b; }); }
void gt(R& r, int) { compare(r, [](double a, double b) { return a > b; }); }
void ge(R& r, int) { compare(r, [](double a, double b) { return a >= b; }); }

// Logical on a boolean, bitwise on an integer: 0 not gives -1.
void not_(R& r, int)
{
    Object a = r.pop();
    if (a.kind == Kind::Bool)
        a.boolean = !a.boolean;
    else if (a.kind == Kind::Int)
        a.integer = ~a.integer;
    else
        throw Stop();
    r.push(a);
}

// Shared by and and or: two booleans or two integers, never one of each. The result is written
// into a, which already has the right kind.
template <typename B, typename I>
void logic(R& r, B onBools, I onIntegers)
{
    Object b = r.pop(), a = r.pop();
    if (a.kind == Kind::Bool && b.kind == Kind::Bool)
        a.boolean = onBools(a.boolean, b.boolean);
    else if (a.kind == Kind::Int && b.kind == Kind::Int)
        a.integer = onIntegers(a.integer, b.integer);
    else
        throw Stop();
    r.push(a);
}

void and_(R& r, int)
{
    logic(r, [](bool a, bool b) { return a && b; }, [](long long a, long long b) { return a & b; });
}

void or_(R& r, int)
{
    logic(r, [](bool a, bool b) { return a || b; }, [](long long a, long long b) { return a | b; });
}

// ---- Control ----

void if_(R& r, int depth)
{
    // The procedure and the condition are both off the stack before the procedure runs, so it sees
    // only the operands below them. The procedure's kind is tested by runProc, so not when the
    // condition is false.
    Object proc = r.pop();
    if (r.popBool())
        r.runProc(proc, depth);
}

void ifelse(R& r, int depth)
{
    Object no = r.pop(), yes = r.pop();
    // The condition lies under both procedures, so it is popped last, as the argument is worked
    // out.
    r.runProc(r.popBool() ? yes : no, depth);
}

void for_(R& r, int depth)
{
    Object proc = r.pop();
    Object limit = r.pop(), increment = r.pop(), initial = r.pop();
    // The loop value is pushed as an integer only when all three numbers are integers. One real
    // among them makes every value a real.
    bool integral =
        limit.kind == Kind::Int && increment.kind == Kind::Int && initial.kind == Kind::Int;
    double to = number(limit), by = number(increment), v = number(initial);
    // A zero increment would never reach the limit.
    if (by == 0)
        throw Stop();
    // The limit is included, and the sign of the increment picks the direction: 1 1 3 gives 1, 2,
    // 3 and 3 -1 1 gives 3, 2, 1. The value is kept in v, so the body may do what it likes with
    // the pushed copy.
    for (; by > 0 ? v <= to : v >= to; v += by) {
        r.pushNumber(v, integral);
        if (r.loopBody(proc, depth))
            break;
    }
}

void repeat(R& r, int depth)
{
    Object proc = r.pop();
    long long n = r.popInt();
    if (n < 0)
        throw Stop();
    for (long long i = 0; i < n; ++i)
        if (r.loopBody(proc, depth))
            break;
}

void loop(R& r, int depth)
{
    Object proc = r.pop();
    // Ends when the body says exit or a Stop is thrown. loopBody counts a step each time round, so
    // an empty body is charged too.
    while (!r.loopBody(proc, depth)) {
    }
}

void exit(R& r, int) { r.exitLoop(); }

void exec(R& r, int depth)
{
    Object o = r.pop();
    // An executable object runs one level deeper, so a procedure that keeps calling exec on itself
    // meets the depth limit in execute(). A literal one goes back on the stack.
    if (o.exec)
        r.execute(o, depth + 1);
    else
        r.push(o);
}

// There is no operator in the table that catches a stop, so stop and quit both end the whole
// reading.
void stop(R&, int) { throw Stop(); }

// ---- Dictionaries, arrays and strings ----

void dict(R& r, int)
{
    // The size asked for is checked for its sign and then dropped: dictionaries grow as entries
    // are added.
    if (r.popInt() < 0)
        throw Stop();
    r.push(dictObject(r.heap().newDict()));
}

void begin(R& r, int)
{
    // The limit counts systemdict and userdict, which are on the stack from the start, so 62 more
    // can be opened.
    if (r.dictStack().size() >= 64)
        throw Stop();
    r.dictStack().push_back(r.pop(Kind::Dict).dict);
}

void end(R& r, int)
{
    // The two lowest are systemdict and userdict, put there by the constructor. Keeping them means
    // that back() in def and currentdict has a dictionary to give.
    if (r.dictStack().size() <= 2)
        throw Stop();
    r.dictStack().pop_back();
}

void def(R& r, int)
{
    Object value = r.pop(), key = r.pop();
    // A flat charge for each definition, paid before the entry is made. Redefining a key costs the
    // same again.
    r.heap().spend(64);
    r.dictStack().back()->entries[R::keyOf(key)] = value;
}

void get(R& r, int)
{
    Object key = r.pop(), container = r.pop();
    r.push(element(container, key));
}

void put(R& r, int)
{
    Object value = r.pop(), key = r.pop(), container = r.pop();
    if (container.kind == Kind::Dict) {
        r.heap().spend(64);
        container.dict->entries[R::keyOf(key)] = value;
    } else if (container.kind == Kind::Array) {
        // Besides the index, the array itself can refuse: put does not write to one flagged
        // standardEncoding.
        if (key.kind != Kind::Int || key.integer < 0 ||
            size_t(key.integer) >= container.array->items.size() || container.array->standardEncoding)
            throw Stop();
        container.array->items[size_t(key.integer)] = value;
    } else if (container.kind == Kind::String) {
        // Only the low byte of the value is stored: 321 is 256 + 65 and stores 65, the letter A.
        // The string changes in place, so duplicates of the object show it too.
        if (key.kind != Kind::Int || key.integer < 0 ||
            size_t(key.integer) >= container.string->size() || value.kind != Kind::Int)
            throw Stop();
        (*container.string)[size_t(key.integer)] = char(value.integer & 0xFF);
    } else {
        throw Stop();
    }
}

void known(R& r, int)
{
    Object key = r.pop();
    Object d = r.pop(Kind::Dict);
    r.push(boolObject(d.dict->entries.count(R::keyOf(key)) > 0));
}

// Searches from the innermost dictionary outwards, as lookup() does, but a missing key is an
// answer here: false alone. A found key leaves its dictionary with true above it.
void where(R& r, int)
{
    std::string key = R::keyOf(r.pop());
    std::vector<DictData*>& dicts = r.dictStack();
    for (size_t i = dicts.size(); i-- > 0;)
        if (dicts[i]->entries.count(key)) {
            r.push(dictObject(dicts[i]));
            r.push(boolObject(true));
            return;
        }
    r.push(boolObject(false));
}

// Pushes the value without running it, even a procedure or an operator. An unknown key ends
// reading inside lookup().
void load(R& r, int) { r.push(r.lookup(R::keyOf(r.pop()))); }

void currentDict(R& r, int) { r.push(dictObject(r.dictStack().back())); }

void length(R& r, int)
{
    Object a = r.pop();
    size_t n = a.kind == Kind::Dict     ? a.dict->entries.size()
               : a.kind == Kind::Array  ? a.array->items.size()
               : a.kind == Kind::String ? a.string->size()
               : a.kind == Kind::Name   ? a.text->size()
                                        : throw Stop();
    r.pushNumber(double(n), true);
}

void array(R& r, int)
{
    long long n = r.popInt();
    // The shift binds tighter than the comparison, so the limit is 1048576 items. It is tested
    // before anything is allocated.
    if (n < 0 || n > 1 << 20)
        throw Stop();
    r.push(arrayObject(r.heap().newArray(size_t(n))));
}

void string(R& r, int)
{
    long long n = r.popInt();
    // 65535 bytes is the longest string PostScript allows.
    if (n < 0 || n > 65535)
        throw Stop();
    Object o;
    o.kind = Kind::String;
    o.string = r.heap().newString(size_t(n));
    r.push(o);
}

// Spreads the items with the first one lowest, then the array itself on top: [1 2] aload gives 1 2
// [1 2].
void aload(R& r, int)
{
    Object a = r.pop(Kind::Array);
    for (const Object& item : a.array->items)
        r.push(item);
    r.push(a);
}

// readonly, noaccess, executeonly, bind, flush: their operand stays as it is.
void keep(R& r, int)
{
    if (r.stack().empty())
        throw Stop();
}

void cvx(R& r, int)
{
    Object o = r.pop();
    // The flag belongs to this object, not to the array or string it points at, so a duplicate
    // made before stays literal.
    o.exec = true;
    r.push(o);
}

void cvlit(R& r, int)
{
    Object o = r.pop();
    o.exec = false;
    r.push(o);
}

void cvn(R& r, int)
{
    Object o = r.pop(Kind::String);
    // The name keeps the string's executable flag: a literal string gives a literal name.
    r.push(r.heap().name(*o.string, o.exec));
}

// ---- Files: the program's own ----

void currentFile(R& r, int)
{
    Object o;
    o.kind = Kind::File;
    r.push(o);
}

void eexec(R& r, int)
{
    r.pop(Kind::File);
    // Only moves the scanner into the decrypted section. The next token read() asks for comes from
    // there; the rest of a procedure that is running comes first.
    r.scanner().enterEexec();
}

void closeFile(R& r, int)
{
    r.pop(Kind::File);
    r.scanner().closeFile();
}

void readString(R& r, int)
{
    Object s = r.pop(Kind::String);
    r.pop(Kind::File);
    // Fills the string in place with as many bytes as it is long. Too few bytes left is a Stop, so
    // true is the only result there is to push.
    r.scanner().read(s.string);
    r.push(s);
    r.push(boolObject(true));
}

// ---- Fonts and the interpreter's state ----

void defineFont(R& r, int)
{
    Object font = r.pop(Kind::Dict);
    // The key lies under the font, so it is popped second. The font goes back on the stack as the
    // operator's result.
    r.defineFont(R::keyOf(r.pop()), font.dict);
    r.push(font);
}

void findFont(R& r, int)
{
    std::string key = R::keyOf(r.pop());
    auto found = r.fontDirectory()->entries.find(key);
    if (found == r.fontDirectory()->entries.end())
        throw Stop();  // a font of the interpreter's own: not the program's
    r.push(found->second);
}

// currentglobal, currentshared, currentpacking.
void pushTrue(R& r, int) { r.push(boolObject(true)); }

// setglobal, setshared, setpacking, print, = and ==: their operand goes.
void drop(R& r, int) { r.pop(); }

void systemDict(R& r, int) { r.push(dictObject(r.systemDict())); }
void userDict(R& r, int) { r.push(dictObject(r.userDict())); }
void fontDirectory(R& r, int) { r.push(dictObject(r.fontDirectory())); }
void standardEncoding(R& r, int) { r.push(arrayObject(r.heap().standardEncoding())); }

}  // namespace

// FontReader's constructor enters each row into systemdict and keeps a pointer to it, so the rows
// must stay where they are. Several names may share one function. A program can define any of
// these names anew in userdict, which is searched first.
const FontOperator kFontOperators[] = {
    {"pop", pop}, {"exch", exch}, {"dup", dup}, {"copy", copy}, {"index", index},
    {"roll", roll}, {"clear", clear}, {"count", count}, {"mark", mark}, {"[", mark},
    {"<<", mark}, {"]", arrayEnd}, {">>", dictEnd}, {"cleartomark", clearToMark},
    {"counttomark", countToMark}, {"add", add}, {"sub", sub}, {"mul", mul}, {"div", div},
    {"idiv", idiv}, {"mod", mod}, {"neg", neg}, {"abs", abs}, {"cvi", cvi}, {"cvr", cvr},
    {"eq", eq}, {"ne", ne}, {"lt", lt}, {"le", le}, {"gt", gt}, {"ge", ge}, {"not", not_},
    {"and", and_}, {"or", or_}, {"if", if_}, {"ifelse", ifelse}, {"for", for_},
    {"repeat", repeat}, {"loop", loop}, {"exit", exit}, {"exec", exec}, {"stop", stop},
    {"quit", stop}, {"dict", dict}, {"begin", begin}, {"end", end}, {"def", def}, {"get", get},
    {"put", put}, {"known", known}, {"where", where}, {"load", load},
    {"currentdict", currentDict}, {"length", length}, {"array", array}, {"string", string},
    {"aload", aload}, {"readonly", keep}, {"noaccess", keep}, {"executeonly", keep},
    {"bind", keep}, {"flush", keep}, {"cvx", cvx}, {"cvlit", cvlit}, {"cvn", cvn},
    {"currentfile", currentFile}, {"eexec", eexec}, {"closefile", closeFile},
    {"readstring", readString}, {"definefont", defineFont}, {"findfont", findFont},
    {"currentglobal", pushTrue}, {"currentshared", pushTrue}, {"currentpacking", pushTrue},
    {"setglobal", drop}, {"setshared", drop}, {"setpacking", drop}, {"print", drop},
    {"=", drop}, {"==", drop}, {"systemdict", systemDict}, {"userdict", userDict},
    {"FontDirectory", fontDirectory}, {"SharedFontDirectory", fontDirectory},
    {"StandardEncoding", standardEncoding},
};

// Has to be worked out here, where the array's length is known: the header declares it without
// one, and sizeof would not compile there.
const size_t kFontOperatorCount = sizeof kFontOperators / sizeof kFontOperators[0];

}  // namespace dpsagent
