#include "CatalogDescription.h"

#include "CatalogReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Ids go up to 0xFFFE: 0xFFFF is CD_NULL.
const uint32_t maxIds = CD_NULL;

class LineReader {
public:
    // The text ends in one NUL beyond its last line, where that line is cut.
    explicit LineReader(std::vector<char>& text)
        : pos_(text.data()), end_(text.data() + text.size() - 1) {}

    // Next line that is neither blank nor a comment, its line end replaced by
    // a NUL; null at the end of the text or at a line holding a control byte.
    char* next()
    {
        while (pos_ < end_) {
            ++number_;
            char* line = pos_;
            char* p = line;
            while (p < end_ && *p != '\n' && *p != '\r')
                ++p;
            char* stop = p;
            unterminated_ = p == end_;
            if (p < end_ && *p == '\r' && p + 1 < end_ && p[1] == '\n')
                ++p;
            pos_ = p < end_ ? p + 1 : end_;
            *stop = '\0';
            for (const char* c = line; c < stop; ++c) {
                unsigned char b = static_cast<unsigned char>(*c);
                if ((b < 0x20 && b != '\t') || b == 0x7F) {
                    damaged_ = true;
                    return nullptr;
                }
            }
            if (line == stop || line[0] == '#')
                continue;
            return line;
        }
        ended_ = true;
        return nullptr;
    }

    bool damaged() const { return damaged_; }
    // next() found no more lines, or the line it read last has no line
    // end: the text stops where it should not.
    bool ended() const { return ended_ || unterminated_; }
    // The number of the line next() read last, counted from 1.
    unsigned number() const { return number_; }

private:
    char* pos_;
    char* end_;
    unsigned number_ = 0;
    bool damaged_ = false;
    bool ended_ = false;
    bool unterminated_ = false;
};

const char kCutShort[] = "it ends before its \"end\" line: the file is cut short";

// Why a description is refused, in words for the user who started the
// program with it.
class Refusal {
public:
    explicit Refusal(std::string* reason) : reason_(reason) {}

    bool operator()(const std::string& text)
    {
        if (reason_)
            *reason_ = text;
        return false;
    }
    // A line that is not what the record needs there.
    bool line(const LineReader& lines, const std::string& what)
    {
        if (lines.damaged())
            return (*this)("line " + std::to_string(lines.number()) +
                           " holds a control character");
        if (lines.ended())
            return (*this)(kCutShort);
        return (*this)("line " + std::to_string(lines.number()) + ": " + what);
    }

private:
    std::string* reason_;
};

// The value of a line "keyword value" (empty for a bare "keyword"), or null
// when the line has another keyword.
char* valueOf(char* line, const char* keyword)
{
    if (!line)
        return nullptr;
    size_t n = strlen(keyword);
    if (strncmp(line, keyword, n) != 0)
        return nullptr;
    if (line[n] == '\0')
        return line + n;
    return line[n] == ' ' ? line + n + 1 : nullptr;
}

bool parseNumber(const char* text, uint32_t max, uint32_t* out)
{
    if (!text || !*text)
        return false;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > max)
            return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

bool numberLine(LineReader& lines, const char* keyword, uint32_t max, uint32_t* out)
{
    return parseNumber(valueOf(lines.next(), keyword), max, out);
}

// A name that is used as a path part on the disc must stay on the disc.
bool safePathPart(const char* begin, const char* end)
{
    return end > begin && *begin != '.' && std::find(begin, end, '/') == end;
}

bool safeFileName(const char* file)
{
    return !*file || safePathPart(file, file + strlen(file));
}

// The directory is appended to the disc root without a separator, so it
// must begin with '/'; every component must be a safe name.
bool safeDirectory(const char* dir)
{
    if (!*dir)
        return true;
    if (*dir != '/')
        return false;
    const char* end = dir + strlen(dir);
    for (const char* p = dir; p < end;) {
        const char* q = std::find(p, end, '/');
        if (q > p && !safePathPart(p, q))
            return false;
        p = q + 1;
    }
    return true;
}

// A line "keyword value" whose value is text: null, with the refusal said,
// when it is not there.
char* textLine(LineReader& lines, const char* keyword, Refusal& refuse)
{
    char* value = valueOf(lines.next(), keyword);
    if (!value)
        refuse.line(lines, std::string("expected \"") + keyword + "\"");
    return value;
}

bool checkedNumberLine(LineReader& lines, const char* keyword, uint32_t max, uint32_t* out,
                       Refusal& refuse)
{
    if (numberLine(lines, keyword, max, out))
        return true;
    return refuse.line(lines, std::string("expected \"") + keyword + "\" and a number up to " +
                                  std::to_string(max));
}

bool parseNode(LineReader& lines, CatalogNodeRecord* node, std::vector<uint32_t>* memberCodes,
               Refusal& refuse)
{
    uint32_t code, kind, type, accessible, count;
    if (!checkedNumberLine(lines, "node", UINT32_MAX, &code, refuse) ||
        !checkedNumberLine(lines, "kind", 4, &kind, refuse))
        return false;
    if (kind < 1)
        return refuse.line(lines, "the kind must be 1 to 4");
    if (!checkedNumberLine(lines, "type", 0xFFFF, &type, refuse) ||
        !checkedNumberLine(lines, "accessible", INT32_MAX, &accessible, refuse))
        return false;
    char* name = textLine(lines, "name", refuse);
    if (!name)
        return false;
    char* dir = textLine(lines, "dir", refuse);
    if (!dir)
        return false;
    if (!safeDirectory(dir))
        return refuse.line(lines, "the directory leads out of the disc");
    char* file = textLine(lines, "file", refuse);
    if (!file)
        return false;
    if (!safeFileName(file))
        return refuse.line(lines, "the file name leads out of its directory");
    if (!checkedNumberLine(lines, "members", INT32_MAX, &count, refuse))
        return false;
    if (kind == CD_ITEM && count > 0)
        return refuse("the item " + std::to_string(code) + " has members");

    node->code = code;
    node->kind = static_cast<uint16_t>(kind);
    node->type = static_cast<uint16_t>(type);
    node->parent = CD_NULL;
    node->accessible = static_cast<int>(accessible);
    node->name = name;
    node->dir = dir;
    node->file = file;
    node->firstMember = static_cast<uint32_t>(memberCodes->size());
    node->memberCount = count;
    node->mark = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t member;
        if (!checkedNumberLine(lines, "member", UINT32_MAX, &member, refuse))
            return false;
        memberCodes->push_back(member);
    }
    return true;
}

// Member codes become node ids; a code that names no node gets an id past
// the last node, so that it shows as a discontinued product.
bool resolveMembers(CatalogDescription* catalog, const std::vector<uint32_t>& memberCodes)
{
    std::vector<uint32_t> missing;
    for (uint32_t code : memberCodes) {
        auto it = std::lower_bound(catalog->byCode.begin(), catalog->byCode.end(),
                                   std::make_pair(code, uint16_t(0)));
        if (it == catalog->byCode.end() || it->first != code)
            missing.push_back(code);
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (catalog->nodes.size() + missing.size() > maxIds)
        return false;

    catalog->members.reserve(memberCodes.size());
    for (uint32_t code : memberCodes) {
        auto it = std::lower_bound(catalog->byCode.begin(), catalog->byCode.end(),
                                   std::make_pair(code, uint16_t(0)));
        if (it != catalog->byCode.end() && it->first == code) {
            catalog->members.push_back(it->second);
        } else {
            size_t k = std::lower_bound(missing.begin(), missing.end(), code) - missing.begin();
            catalog->members.push_back(static_cast<uint16_t>(catalog->nodes.size() + k));
        }
    }
    return true;
}

// Every walk down the member lists must end: refuse any cycle.
bool acyclic(CatalogDescription* catalog)
{
    const size_t count = catalog->nodes.size();
    enum : unsigned char { unseen, onPath, done };
    std::vector<unsigned char> state(count, unseen);
    std::vector<std::pair<uint16_t, uint32_t>> stack;  // node, next member index
    for (size_t start = 0; start < count; ++start) {
        if (state[start] != unseen)
            continue;
        stack.emplace_back(static_cast<uint16_t>(start), 0);
        state[start] = onPath;
        while (!stack.empty()) {
            auto& top = stack.back();
            const CatalogNodeRecord& node = catalog->nodes[top.first];
            if (top.second == node.memberCount) {
                state[top.first] = done;
                stack.pop_back();
                continue;
            }
            uint16_t member = catalog->members[node.firstMember + top.second++];
            if (member >= count)
                continue;
            if (state[member] == onPath)
                return false;
            if (state[member] == unseen) {
                state[member] = onPath;
                stack.emplace_back(member, 0);
            }
        }
    }
    return true;
}

} // namespace

bool ParseCatalogDescription(std::vector<char> text, CatalogDescription* out,
                             std::string* reason)
{
    Refusal refuse(reason);
    out->text = std::move(text);
    out->text.push_back('\0');
    out->nodes.clear();
    out->members.clear();
    out->byCode.clear();

    LineReader lines(out->text);
    uint32_t version, count;
    if (!numberLine(lines, "vorel-catalog", UINT32_MAX, &version) || version != 1)
        return refuse("it is not a catalog description (no \"vorel-catalog 1\" line)");
    if (!numberLine(lines, "nodes", maxIds, &count) || count == 0)
        return refuse.line(lines, "expected \"nodes\" and a number from 1 to " +
                                      std::to_string(maxIds));

    // A record takes well over 40 bytes: a count larger than the text can
    // hold fails below without having been allocated.
    std::vector<uint32_t> memberCodes;
    out->nodes.reserve(std::min<size_t>(count, out->text.size() / 40));
    for (uint32_t i = 0; i < count; ++i) {
        out->nodes.emplace_back();
        if (!parseNode(lines, &out->nodes.back(), &memberCodes, refuse))
            return false;
    }
    char* end = lines.next();
    if (lines.damaged())
        return refuse.line(lines, "");
    if (!end)
        return refuse(kCutShort);
    if (strcmp(end, "end") != 0)
        return refuse.line(lines, "expected \"end\" after " + std::to_string(count) +
                                      " records");
    if (lines.next() || lines.damaged())
        return refuse.line(lines, "nothing may follow the \"end\" line");

    out->byCode.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        out->byCode.emplace_back(out->nodes[i].code, static_cast<uint16_t>(i));
    std::sort(out->byCode.begin(), out->byCode.end());
    for (size_t i = 1; i < out->byCode.size(); ++i)
        if (out->byCode[i].first == out->byCode[i - 1].first)
            return refuse("the product code " + std::to_string(out->byCode[i].first) +
                          " has two records");

    if (!resolveMembers(out, memberCodes))
        return refuse("it names more products than a catalog can hold");
    if (!acyclic(out))
        return refuse("a set contains itself");

    for (size_t i = 0; i < count; ++i) {
        const CatalogNodeRecord& node = out->nodes[i];
        for (uint32_t k = 0; k < node.memberCount; ++k) {
            uint16_t member = out->members[node.firstMember + k];
            if (member < count && out->nodes[member].parent == CD_NULL)
                out->nodes[member].parent = static_cast<uint16_t>(i);
        }
    }
    return true;
}
