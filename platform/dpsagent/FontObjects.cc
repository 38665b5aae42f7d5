/*
 * Makes the reader's objects and charges each one to a fixed allowance before its memory is taken,
 * so a program that asks for too much ends in Stop rather than in a large allocation. The heap
 * owns what it makes and frees nothing before it is destroyed itself, so Objects can hold plain
 * pointers and be copied freely, but must not be used after the heap is gone. Names and the
 * standard encoding are shared, the rest is made anew on each call.
 */
#include "FontObjects.h"

#include <cstring>

namespace dpsagent {

namespace {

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

}  // namespace

void FontHeap::step()
{
    if (_steps == 0)
        throw Stop();
    --_steps;
}

// Spending exactly what is left is allowed. The test comes before the subtraction because an
// unsigned count would wrap round to a huge allowance.
void FontHeap::spend(size_t bytes)
{
    if (bytes > _bytes)
        throw Stop();
    _bytes -= bytes;
}

DictData* FontHeap::newDict()
{
    spend(64);
    _dicts.push_back(std::make_unique<DictData>());
    return _dicts.back().get();
}

// The items start as Null objects, and the fixed 32 bytes make even an empty array cost something.
ArrayData* FontHeap::newArray(size_t size)
{
    spend(32 + size * sizeof(Object));
    _arrays.push_back(std::make_unique<ArrayData>());
    _arrays.back()->items.resize(size);
    return _arrays.back().get();
}

std::string* FontHeap::newString(size_t size)
{
    spend(32 + size);
    _strings.push_back(std::make_unique<std::string>(size, '\0'));
    return _strings.back().get();
}

// Equal names share one string, charged only the first time. A set's elements stay where they are
// as it grows, so the pointer remains good.
const std::string* FontHeap::intern(const std::string& text)
{
    auto found = _names.find(text);
    if (found == _names.end()) {
        spend(32 + text.size());
        found = _names.insert(text).first;
    }
    return &*found;
}

Object FontHeap::name(const std::string& text, bool exec)
{
    Object o;
    o.kind = Kind::Name;
    o.exec = exec;
    o.text = intern(text);
    return o;
}

Object FontHeap::string(const std::string& value)
{
    Object o;
    o.kind = Kind::String;
    // Charged in two parts, 32 bytes here and the length before the copy, which adds up to what
    // newString(size) takes.
    o.string = newString(0);
    spend(value.size());
    *o.string = value;
    return o;
}

// Later calls return the same array at no charge, so a change to its items would show wherever it
// is used.
ArrayData* FontHeap::standardEncoding()
{
    if (_standard)
        return _standard;
    _standard = newArray(256);
    _standard->standardEncoding = true;
    // Every code gets .notdef first, and the two tables then overwrite the codes they name.
    for (Object& item : _standard->items)
        item = name(".notdef", false);
    int code = 32;
    const char* p = kStandardPrintable;
    while (*p) {
        // Each word takes the next code: "space" gets 32, "exclam" 33, "A" 65. The last word has
        // no space after it, so p stops on the terminator.
        const char* end = std::strchr(p, ' ');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        _standard->items[size_t(code++)] = name(std::string(p, length), false);
        p += length + (end ? 1 : 0);
    }
    for (const auto& high : kStandardHigh)
        _standard->items[size_t(high.code)] = name(high.name, false);
    return _standard;
}

}  // namespace dpsagent
