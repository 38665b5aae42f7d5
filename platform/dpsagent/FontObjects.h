#ifndef DPSAGENT_FONTOBJECTS_H
#define DPSAGENT_FONTOBJECTS_H

// The objects of the font reader (FontReader.h): the numbers, names,
// strings, arrays and dictionaries a font program makes, from a heap that
// counts what the program has made the reader take, in bytes and in steps.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dpsagent {

struct FontOperator;  // FontReader.h
struct ArrayData;
struct DictData;

enum class Kind : uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict, Mark, Operator, File };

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
    const FontOperator* op = nullptr;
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

inline Object boolObject(bool v)
{
    Object o;
    o.kind = Kind::Bool;
    o.boolean = v;
    return o;
}

inline Object intObject(long long v)
{
    Object o;
    o.kind = Kind::Int;
    o.integer = v;
    return o;
}

inline Object dictObject(DictData* d)
{
    Object o;
    o.kind = Kind::Dict;
    o.dict = d;
    return o;
}

inline Object arrayObject(ArrayData* a, bool exec = false)
{
    Object o;
    o.kind = Kind::Array;
    o.array = a;
    o.exec = exec;
    return o;
}

class FontHeap {
  public:
    FontHeap(size_t bytes, size_t steps) : _bytes(bytes), _steps(steps) {}
    FontHeap(const FontHeap&) = delete;
    FontHeap& operator=(const FontHeap&) = delete;

    // Takes a step, or bytes; past what the program may take, Stop.
    void step();
    void spend(size_t bytes);

    DictData* newDict();
    ArrayData* newArray(size_t size);
    std::string* newString(size_t size);
    Object name(const std::string& text, bool exec);
    Object string(const std::string& value);
    // The interpreter's StandardEncoding, made once.
    ArrayData* standardEncoding();

  private:
    const std::string* intern(const std::string& text);

    size_t _bytes;
    size_t _steps;
    std::set<std::string> _names;
    std::vector<std::unique_ptr<DictData>> _dicts;
    std::vector<std::unique_ptr<ArrayData>> _arrays;
    std::vector<std::unique_ptr<std::string>> _strings;
    ArrayData* _standard = nullptr;
};

}  // namespace dpsagent

#endif
