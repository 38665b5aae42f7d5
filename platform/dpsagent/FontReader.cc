/*
 * Runs a font program token by token and collects the fonts it defines. read() pushes literal
 * tokens and procedures and hands executable names to execute(), which looks them up in the
 * dictionary stack and runs the operator or procedure found. Operators work back on the same
 * reader: its stacks, its heap and its scanner. A Stop thrown anywhere below read() unwinds to it
 * and ends reading, so no step needs to restore state. A flag set by exit unwinds procedures as
 * far as the nearest loopBody().
 */
#include "FontReader.h"

#include <cmath>

namespace dpsagent {

// The heap must be declared before the scanner, which takes a reference to it. Both limits grow
// with the program: 1000 bytes give 1050576 and 1064576. The lookup given to the scanner holds
// this reader's address.
FontReader::FontReader(const std::string& program)
    : _heap(program.size() * 2 + (1u << 20), program.size() * 16 + (1u << 20)),
      _scanner(program, _heap, [this](const std::string& key) { return lookup(key); })
{
    _system = _heap.newDict();
    _user = _heap.newDict();
    _fontDirectory = _heap.newDict();
    for (size_t i = 0; i < kFontOperatorCount; ++i) {
        Object op;
        op.kind = Kind::Operator;
        op.exec = true;
        op.op = &kFontOperators[i];
        _system->entries[kFontOperators[i].name] = op;
    }
    _system->entries["true"] = boolObject(true);
    _system->entries["false"] = boolObject(false);
    _system->entries["null"] = Object();
    // systemdict lies at the bottom, so a plain def goes to userdict and hides an operator of the
    // same name.
    _dictStack = {_system, _user};
}

std::vector<FontReader::Defined> FontReader::read()
{
    try {
        Object token;
        while (_scanner.next(&token)) {
            _heap.step();
            // A procedure token is executable too, but must wait on the stack for the operator
            // that takes it, so the kind is tested as well.
            if (token.exec && token.kind == Kind::Name)
                execute(token, 0);
            else
                push(token);
        }
    } catch (const Stop&) {
    }
    return _defined;
}

// ---- The operand stack ----

void FontReader::push(const Object& o)
{
    if (_stack.size() >= 65536)
        throw Stop();
    _stack.push_back(o);
}

Object FontReader::pop()
{
    if (_stack.empty())
        throw Stop();
    Object o = _stack.back();
    _stack.pop_back();
    return o;
}

Object FontReader::pop(Kind kind)
{
    Object o = pop();
    if (o.kind != kind)
        throw Stop();
    return o;
}

long long FontReader::popInt()
{
    return pop(Kind::Int).integer;
}

double FontReader::popNumber()
{
    Object o = pop();
    if (o.kind == Kind::Int)
        return double(o.integer);
    if (o.kind == Kind::Real)
        return o.real;
    throw Stop();
}

bool FontReader::popBool()
{
    return pop(Kind::Bool).boolean;
}

void FontReader::pushNumber(double v, bool integral)
{
    if (!std::isfinite(v))
        throw Stop();
    // Integers are held to 32 bits although the field is wider; a larger whole number becomes a
    // real.
    if (integral && v >= -2147483648.0 && v <= 2147483647.0) {
        push(intObject((long long)v));
    } else {
        Object o;
        o.kind = Kind::Real;
        o.real = v;
        push(o);
    }
}

size_t FontReader::markAt()
{
    for (size_t i = _stack.size(); i-- > 0;)
        if (_stack[i].kind == Kind::Mark)
            return i;
    throw Stop();
}

// Names and strings share one set of keys, so /A and (A) find the same entry. Other kinds end
// reading.
std::string FontReader::keyOf(const Object& key)
{
    if (key.kind == Kind::Name)
        return *key.text;
    if (key.kind == Kind::String)
        return *key.string;
    throw Stop();
}

// ---- Execution ----

Object FontReader::lookup(const std::string& key)
{
    for (size_t i = _dictStack.size(); i-- > 0;) {
        auto found = _dictStack[i]->entries.find(key);
        if (found != _dictStack[i]->entries.end())
            return found->second;
    }
    throw Stop();
}

void FontReader::execute(const Object& o, int depth)
{
    // Bounds the C++ recursion. It also ends a name that is defined as itself.
    if (depth > 32)
        throw Stop();
    switch (o.kind) {
    case Kind::Name: {
        Object value = lookup(*o.text);
        if (value.exec && (value.kind == Kind::Operator || value.kind == Kind::Array ||
                           value.kind == Kind::Name))
            execute(value, depth + 1);
        else
            push(value);
        break;
    }
    case Kind::Operator:
        o.op->run(*this, depth);
        break;
    case Kind::Array:
        if (!o.exec) {
            push(o);
            break;
        }
        // Once exit has been said, the remaining items are skipped at each level on the way out to
        // the loop.
        for (size_t i = 0; i < o.array->items.size() && !_exiting; ++i) {
            _heap.step();
            const Object item = o.array->items[i];
            // A procedure inside a procedure is pushed, not run: it is an operand for if, for and
            // the like.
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

void FontReader::runProc(const Object& proc, int depth)
{
    if (proc.kind != Kind::Array || !proc.exec) {
        // An operator object can stand in for a procedure, as load pushes one for a built-in name.
        if (proc.exec && proc.kind == Kind::Operator)
            return execute(proc, depth);
        throw Stop();
    }
    execute(proc, depth + 1);
}

bool FontReader::loopBody(const Object& proc, int depth)
{
    _heap.step();
    runProc(proc, depth);
    if (_exiting) {
        // Cleared here, so exit leaves the innermost loop and the one around it goes on.
        _exiting = false;
        return true;
    }
    return false;
}

void FontReader::defineFont(const std::string& key, DictData* font)
{
    if (_defined.size() >= 4096)
        throw Stop();
    // A key defined twice is listed twice, in order, while the font directory keeps the later
    // font.
    _defined.push_back({key, font});
    _heap.spend(64);
    _fontDirectory->entries[key] = dictObject(font);
}

}  // namespace dpsagent
