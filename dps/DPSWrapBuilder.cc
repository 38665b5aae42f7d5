// The template builder: PostScript text in, a binary object sequence out
// (token 128: high-order byte first, IEEE reals). Objects are laid out level
// by level: the top-level objects first, then the elements of each array in
// the order the arrays were met, then the characters of constant strings.
#include "DPSWrapBuilder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dpsprivate.h"

namespace dps {

// Turns PostScript text into the bytes of a binary object sequence, plus lists of the positions
// where each call has to put its own values. The parser builds a tree of nodes; the constructor
// walks it breadth first, appends constant characters, picks a header and shifts the noted
// positions by its length. WrapCall later writes arguments and name indices at those positions.
// Names found in the system table get their index here, while others wait as user names to be
// mapped at call time.
int systemNameIndex(const char *name, size_t length)
{
    // Built once, on the first call. Empty entries are skipped, and if a name occurs twice the
    // lower index stays.
    static const std::unordered_map<std::string, int> indices = [] {
        std::unordered_map<std::string, int> map;
        for (long i = 0; i <= 477; i++) {
            const char *text = DPSSystemNameText(i);
            if (text && *text)
                map.emplace(text, int(i));
        }
        return map;
    }();
    auto found = indices.find(std::string(name, length));
    return found == indices.end() ? -1 : found->second;
}

namespace {

// The kind decides which of the other fields count. For a Real, value holds the bits of an IEEE
// single and not a converted integer.
struct Node {
    enum Kind { Int, Real, Bool, String, Name, Proc, LiteralArray, Argument } kind = Int;
    bool executable = false;
    std::string text;    // a string's characters or a name's text
    uint32_t value = 0;  // integer, real bits or boolean
    size_t arg = 0;      // for Argument
    bool asName = false; // a text argument written /NAME
    std::vector<Node> children;
};

bool isDelimiter(char c)
{
    // strchr also finds the terminating zero, so '\0' counts as a delimiter too.
    return strchr("{}[]()/", c) != nullptr;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Parser {
public:
    // Only a reference to the arguments is kept, so the vector must outlive the parser.
    Parser(const char *text, const std::vector<WrapParameter> &args) : p_(text), args_(args) {}

    bool parse(std::vector<Node> *top)
    {
        *top = list('\0');
        return !failed_;
    }

private:
    // Objects up to the closing character (or the end of the text for '\0').
    std::vector<Node> list(char closer)
    {
        std::vector<Node> nodes;
        for (;;) {
            while (isBlank(*p_))
                p_++;
            char c = *p_;
            if (c == '\0' || c == '}' || c == ']') {
                // Covers both a stray closer and text that ends inside an open array.
                if (c != closer)
                    failed_ = true;
                // The end of the text is not stepped over, so the enclosing lists see it as well
                // and return.
                if (c != '\0')
                    p_++;
                return nodes;
            }
            // Needed to end the loop: a stray ')' makes object() fail without moving p_, and the
            // same character would be met forever.
            if (failed_)
                return nodes;
            nodes.push_back(object());
        }
    }

    Node object()
    {
        Node n;
        char c = *p_;
        if (c == '{' || c == '[') {
            p_++;
            n.kind = c == '{' ? Node::Proc : Node::LiteralArray;
            n.executable = c == '{';
            n.children = list(c == '{' ? '}' : ']');
            // [NAME] for an array argument: the array itself is the argument.
            if (c == '[' && n.children.size() == 1 && n.children[0].kind == Node::Argument &&
                args_[n.children[0].arg].kind == WrapArg::Array)
                return n.children[0];
            return n;
        }
        if (c == '(') {
            p_++;
            n.kind = Node::String;
            n.text = stringText();
            return textArgument(n);
        }
        bool literal = c == '/';
        if (literal)
            p_++;
        const char *start = p_;
        while (*p_ && !isBlank(*p_) && !isDelimiter(*p_))
            p_++;
        std::string word(start, size_t(p_ - start));
        // Reached for a lone '/' or a ')' that closes nothing.
        if (word.empty()) {
            failed_ = true;
            return n;
        }
        if (literal) {
            n.kind = Node::Name;
            n.text = word;
            return textArgument(n);
        }
        return bareWord(word);
    }

    // A string or literal name whose text names a text argument stands for it.
    Node textArgument(Node n)
    {
        // The whole text must match: with an argument str, (str) stands for it, but (a str) stays
        // a constant string.
        int arg = argumentNamed(n.text);
        if (arg < 0)
            return n;
        if (args_[arg].kind != WrapArg::Text) {
            failed_ = true;
            return n;
        }
        n.arg = size_t(arg);
        n.executable = false;
        // Has to be read before kind is overwritten in the next statement.
        n.asName = n.kind == Node::Name;
        n.kind = Node::Argument;
        return n;
    }

    Node bareWord(const std::string &word)
    {
        Node n;
        // Arguments are looked up first, so an argument named like an operator hides that
        // operator.
        int arg = argumentNamed(word);
        if (arg >= 0) {
            WrapArg kind = args_[arg].kind;
            // A text argument has to be written (NAME) or /NAME, which tells whether it becomes a
            // string or a name.
            if (kind == WrapArg::Text)
                failed_ = true;
            n.kind = Node::Argument;
            n.arg = size_t(arg);
            return n;
        }
        if (word == "true" || word == "false") {
            n.kind = Node::Bool;
            n.value = word == "true";
            return n;
        }
        if (number(word, &n))
            return n;
        n.kind = Node::Name;
        n.executable = true;
        n.text = word;
        return n;
    }

    bool number(const std::string &word, Node *n)
    {
        char first = word[0];
        // Keeps words such as nan, which strtod would accept, as names.
        if (!(first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9')))
            return false;
        const char *s = word.c_str();
        char *end;
        errno = 0;
        long v = strtol(s, &end, 10);
        // A long may be wider than 32 bits, hence the range test. 12 becomes an integer;
        // 3000000000 and 1.5 fall through and become reals; a lone - passes neither conversion and
        // ends up a name.
        if (*end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
            n->kind = Node::Int;
            n->value = uint32_t(int32_t(v));
            return true;
        }
        double d = strtod(s, &end);
        if (*end != '\0')
            return false;
        float f = float(d);
        n->kind = Node::Real;
        memcpy(&n->value, &f, sizeof f);
        return true;
    }

    // Characters of a string up to its balancing ')', with \ escapes.
    std::string stringText()
    {
        std::string text;
        // The opening parenthesis is already consumed, so depth starts at 1. For a(b)c) it goes to
        // 2, back to 1 and then 0, giving a(b)c.
        int depth = 1;
        for (;;) {
            char c = *p_++;
            if (c == '\0') {
                failed_ = true;
                // Steps back onto the terminator, so that list() finds the end instead of reading
                // past it.
                p_--;
                return text;
            }
            if (c == '\\') {
                char e = *p_++;
                if (e == 'n')
                    text += '\n';
                else if (e == '\0') {
                    failed_ = true;
                    p_--;
                    return text;
                } else
                    text += e;
                continue;
            }
            if (c == '(')
                depth++;
            else if (c == ')' && --depth == 0)
                return text;
            text += c;
        }
    }

    int argumentNamed(const std::string &word) const
    {
        for (size_t i = 0; i < args_.size(); i++)
            if (word == args_[i].name)
                return int(i);
        return -1;
    }

    const char *p_;
    const std::vector<WrapParameter> &args_;
    bool failed_ = false;
};

void putObject(unsigned char *o, unsigned char type, uint32_t length, uint32_t value)
{
    o[0] = type;
    o[1] = 0;
    DPSPutBE16(o + 2, length);
    DPSPutBE32(o + 4, value);
}

} // namespace

WrapTemplate::WrapTemplate(const char *postscript, std::initializer_list<WrapParameter> args)
{
    std::vector<WrapParameter> params(args);
    for (const WrapParameter &a : params)
        argKinds_.push_back(a.kind);
    // Kinds and slots are both indexed by an argument's position in the list, the number callers
    // pass to the WrapCall setters.
    argSlots_.resize(params.size());

    std::vector<Node> top;
    Parser parser(postscript, params);
    if (!parser.parse(&top) || top.empty()) {
        DPSCantHappen();
        return;
    }

    // Objects, level by level; offsets here count from the first object.
    struct Pending {
        // Points into the parsed tree, which is not changed after parsing, so the pointer stays
        // valid.
        const std::vector<Node> *nodes;
        size_t offset;
    };
    std::vector<Pending> lists{{&top, 0}};
    std::vector<unsigned char> objects(top.size() * 8);
    std::vector<std::pair<size_t, const std::string *>> constantTexts;
    std::vector<std::pair<size_t, const char *>> names;
    bool textArguments = false;
    for (size_t k = 0; k < lists.size(); k++) {
        // A copy, because the push_back below may move the elements of lists.
        Pending here = lists[k];
        for (size_t i = 0; i < here.nodes->size(); i++) {
            const Node &n = (*here.nodes)[i];
            size_t at = here.offset + 8 * i;
            unsigned char *o = &objects[at];
            unsigned char exec = n.executable ? DPS_OBJ_EXEC : 0;
            switch (n.kind) {
            case Node::Int:
                putObject(o, DPS_OBJ_INT, 0, n.value);
                break;
            case Node::Real:
                putObject(o, DPS_OBJ_REAL, 0, n.value);
                break;
            case Node::Bool:
                putObject(o, DPS_OBJ_BOOL, 0, n.value);
                break;
            case Node::String:
                // The offset stays 0 for now, since the characters follow the last object and that
                // place is not known yet.
                putObject(o, DPS_OBJ_STRING, uint32_t(n.text.size()), 0);
                constantTexts.emplace_back(at, &n.text);
                break;
            case Node::Name: {
                int index = systemNameIndex(n.text.data(), n.text.size());
                if (index >= 0) {
                    putObject(o, DPS_OBJ_NAME | exec, DPS_SYSTEM_NAME_LENGTH, uint32_t(index));
                } else {
                    putObject(o, DPS_OBJ_NAME | exec, DPS_USER_NAME_LENGTH, 0);
                    // The atom is kept instead of n.text, which goes away with the tree when the
                    // constructor returns.
                    names.emplace_back(at, DPSMakeAtom(n.text.c_str()));
                }
                break;
            }
            case Node::Proc:
            case Node::LiteralArray: {
                size_t offset = objects.size();
                // Written before the resize, which can move the objects and leave o dangling. For
                // "{ 1 add } exec" the two top objects take 16 bytes, so the procedure gets length
                // 2 and offset 16, and objects grows to 32 bytes.
                putObject(o, DPS_OBJ_ARRAY | exec, uint32_t(n.children.size()), uint32_t(offset));
                objects.resize(offset + 8 * n.children.size());
                lists.push_back({&n.children, offset});
                break;
            }
            case Node::Argument: {
                WrapArg kind = argKinds_[n.arg];
                unsigned char type = kind == WrapArg::Int    ? DPS_OBJ_INT
                                     : kind == WrapArg::Real ? DPS_OBJ_REAL
                                     : kind == WrapArg::Bool ? DPS_OBJ_BOOL
                                     : kind == WrapArg::Array
                                         ? DPS_OBJ_ARRAY
                                         : (n.asName ? DPS_OBJ_NAME : DPS_OBJ_STRING);
                putObject(o, type, 0, 0);
                // An argument used twice has two slots. Numbers are written to both, whereas each
                // addText call takes the next one, in layout order and not in the order of the
                // text.
                argSlots_[n.arg].push_back(at);
                if (type == DPS_OBJ_NAME)
                    nameSlots_.push_back(at);
                textArguments = textArguments || kind == WrapArg::Text;
                break;
            }
            }
        }
    }

    std::string data;
    for (auto &[at, text] : constantTexts) {
        // With 24 bytes of objects, a first string "ab" gets offset 24 and the string after it 26.
        DPSPutBE32(&objects[at + 4], uint32_t(objects.size() + data.size()));
        data += *text;
    }

    size_t body = objects.size() + data.size();
    // The short header has one byte for the top-level count and 16 bits for the total length. Text
    // arguments have unknown lengths, so they get the long form at once; for an array that
    // outgrows the short form, transmit sends a long header instead.
    headerLength_ = textArguments || top.size() > 255 || body + 4 > 0xFFFF ? 8 : 4;
    bytes_.resize(headerLength_);
    bytes_[0] = DPS_SEQ_HI_IEEE;
    if (headerLength_ == 4) {
        bytes_[1] = (unsigned char)top.size();
        DPSPutBE16(&bytes_[2], unsigned(4 + body));
    } else {
        // A zero count byte is what marks the 8-byte header.
        bytes_[1] = 0;
        DPSPutBE16(&bytes_[2], unsigned(top.size()));
        DPSPutBE32(&bytes_[4], uint32_t(8 + body));
    }
    bytes_.insert(bytes_.end(), objects.begin(), objects.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());

    // Slots become positions in bytes_ here. The offsets stored inside the objects are not
    // shifted, as they count from the first object under either header.
    for (std::vector<size_t> &slots : argSlots_)
        for (size_t &slot : slots)
            slot += headerLength_;
    for (size_t &slot : nameSlots_)
        slot += headerLength_;
    for (auto &[at, name] : names) {
        // Names and slots run in parallel, so a name used twice is listed twice.
        userNames_.push_back(name);
        userNameSlots_.push_back(at + headerLength_);
    }
    // -1 means not mapped yet. The pointers refer to elements of this vector, so it must not be
    // resized afterwards.
    userNameIndices_.assign(userNames_.size(), -1);
    for (int &index : userNameIndices_)
        userNameIndexPointers_.push_back(&index);
}

// Expects a position in bytes_, header included, as slots() returns it after construction.
bool WrapTemplate::isNameSlot(size_t slot) const
{
    for (size_t s : nameSlots_)
        if (s == slot)
            return true;
    return false;
}

} // namespace dps
