/*
 * Makes a cut-down copy of a Type 1 font that holds just the wanted glyphs, and turns a font file
 * into a Macintosh one by running t1mac. MakePreviewFont splits the PFB into its text and
 * encrypted parts, decrypts the private part, cuts its CharStrings, drops the font's identifiers
 * and puts the segments together again. The cutting needs decrypted text, and the whole part is
 * then encrypted anew, since the key for a byte depends on the cipher bytes before it.
 */
#include "PreviewFont.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

const uint16_t eexecKey = 55665;

struct Segments {
    std::string clear;     // text before the encrypted part
    std::string encrypted;
    std::string trailer;   // text after it (zeros and cleartomark)
};

bool readSegments(const std::string& pfb, Segments* out)
{
    size_t at = 0;
    bool seenBinary = false;
    // A segment is 0x80, a type byte and, for text (1) and binary (2), a little-endian 32-bit
    // length and the data. Success needs the end mark (3) after at least one binary segment; data
    // that just stops is refused.
    while (at + 2 <= pfb.size()) {
        unsigned char marker = static_cast<unsigned char>(pfb[at]);
        unsigned char type = static_cast<unsigned char>(pfb[at + 1]);
        if (marker != 0x80)
            return false;
        if (type == 3)
            return seenBinary;
        if (at + 6 > pfb.size() || (type != 1 && type != 2))
            return false;
        uint32_t length = 0;
        for (int i = 0; i < 4; i++)
            length |= uint32_t(static_cast<unsigned char>(pfb[at + 2 + i])) << (8 * i);
        at += 6;
        // Compared with what is left, as at + length could wrap where size_t has 32 bits.
        if (length > pfb.size() - at)
            return false;
        std::string data = pfb.substr(at, length);
        at += length;
        if (type == 2) {
            seenBinary = true;
            out->encrypted += data;
        } else {
            (seenBinary ? out->trailer : out->clear) += data;
        }
    }
    return false;
}

// Works both ways: the key moves on by the cipher byte, which is the input when decrypting and the
// output when encrypting. The first key is 0xD971, so a first plain byte 0 becomes 0xD9. The
// random bytes at the front are kept in the result, so encrypting again restores them.
std::string eexec(const std::string& in, bool decrypt)
{
    std::string out(in.size(), '\0');
    uint16_t r = eexecKey;
    for (size_t i = 0; i < in.size(); i++) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        unsigned char p = static_cast<unsigned char>(c ^ (r >> 8));
        unsigned char cipher = decrypt ? c : p;
        out[i] = static_cast<char>(p);
        r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
    }
    return out;
}

void appendSegment(std::string* pfb, int type, const std::string& data)
{
    pfb->push_back(static_cast<char>(0x80));
    pfb->push_back(static_cast<char>(type));
    uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; i++)
        pfb->push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    *pfb += data;
}

// Removes every "/KEY ... def" whose value is one token or one bracketed array.
void removeEntries(std::string* text, const std::string& key)
{
    // The slash and the blank make the search match the whole key. Erased text cannot be found
    // again, so the loop ends. "/UniqueID 5000001 def" goes together with its line end.
    for (size_t at; (at = text->find("/" + key + " ")) != std::string::npos;) {
        size_t end = text->find(" def", at);
        if (end == std::string::npos)
            return;
        end += 4;
        while (end < text->size() && ((*text)[end] == '\n' || (*text)[end] == '\r'))
            end++;
        text->erase(at, end - at);
    }
}

size_t skipBlanks(const std::string& s, size_t at)
{
    while (at < s.size() && isspace(static_cast<unsigned char>(s[at])))
        at++;
    return at;
}

size_t tokenEnd(const std::string& s, size_t at)
{
    while (at < s.size() && !isspace(static_cast<unsigned char>(s[at])))
        at++;
    return at;
}

// Keeps the CharStrings entries of the wanted glyphs in the decrypted private part.
bool cutCharStrings(std::string* plain, std::set<std::string> wanted, std::string* error)
{
    size_t dictAt = plain->find("/CharStrings ");
    size_t beginAt = dictAt == std::string::npos ? dictAt : plain->find("begin", dictAt);
    if (beginAt == std::string::npos) {
        *error = "no CharStrings dictionary";
        return false;
    }
    std::string kept;
    int count = 0;
    size_t at = beginAt + 5;
    for (;;) {
        size_t entry = skipBlanks(*plain, at);
        if (plain->compare(entry, 3, "end") == 0)
            break;
        if (entry >= plain->size() || (*plain)[entry] != '/') {
            *error = "unexpected text in CharStrings";
            return false;
        }
        size_t nameEnd = tokenEnd(*plain, entry);
        std::string name = plain->substr(entry + 1, nameEnd - entry - 1);
        size_t lengthAt = skipBlanks(*plain, nameEnd);
        // In "/A 120 RD " the length is 120, and rdEnd stands on the one blank after RD; the data
        // are the 120 bytes behind it. They are skipped by count, since binary data may hold
        // blanks, newlines or "end".
        size_t length = strtoul(plain->c_str() + lengthAt, nullptr, 10);
        size_t rdEnd = tokenEnd(*plain, skipBlanks(*plain, tokenEnd(*plain, lengthAt)));
        size_t dataEnd = rdEnd + 1 + length;
        if (dataEnd > plain->size()) {
            *error = "CharStrings entry /" + name + " runs past the font";
            return false;
        }
        size_t lineEnd = plain->find('\n', dataEnd);
        size_t next = lineEnd == std::string::npos ? plain->size() : lineEnd + 1;
        // .notdef is kept unasked, as a Type 1 font needs it. Erasing ticks off a name once found,
        // so what is left in wanted is missing from the font.
        if (name == ".notdef" || wanted.erase(name)) {
            kept += plain->substr(entry, next - entry);
            count++;
        }
        at = next;
    }
    if (!wanted.empty()) {
        *error = "the font has no glyph /" + *wanted.begin();
        return false;
    }
    // 12 is the length of "/CharStrings". The old count gives way to that of the kept entries:
    // "229 dict" becomes "3 dict" when three are kept.
    size_t countAt = skipBlanks(*plain, dictAt + 12);
    size_t countEnd = tokenEnd(*plain, countAt);
    size_t entriesAt = beginAt + 5;
    std::string head = plain->substr(0, countAt) + std::to_string(count) +
                       plain->substr(countEnd, entriesAt - countEnd) + "\n";
    *plain = head + kept + plain->substr(skipBlanks(*plain, at));
    return true;
}

} // namespace

bool MakePreviewFont(const std::string& pfb, const std::vector<std::string>& glyphs,
                     std::string* preview, std::string* error)
{
    Segments font;
    if (!readSegments(pfb, &font)) {
        *error = "not a PFB font";
        return false;
    }
    std::string plain = eexec(font.encrypted, true);
    if (!cutCharStrings(&plain, std::set<std::string>(glyphs.begin(), glyphs.end()), error))
        return false;
    // The cut font must not carry the identifiers of the full one, or an interpreter could take
    // cached glyphs of one for the other.
    removeEntries(&font.clear, "UniqueID");
    removeEntries(&font.clear, "XUID");
    removeEntries(&plain, "UniqueID");
    removeEntries(&plain, "XUID");
    preview->clear();
    appendSegment(preview, 1, font.clear);
    appendSegment(preview, 2, eexec(plain, false));
    appendSegment(preview, 1, font.trailer);
    preview->push_back(static_cast<char>(0x80));
    preview->push_back(3);
    return true;
}

bool WriteMacintoshFont(const std::string& pfbPath, const std::string& macPath,
                        std::string* error)
{
    // The arguments go to t1mac directly, not through a shell, so blanks and quotes in the paths
    // need no escaping.
    const char* argv[] = {"t1mac", "-r", pfbPath.c_str(), macPath.c_str(), nullptr};
    pid_t pid;
    int failed = posix_spawnp(&pid, "t1mac", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (failed) {
        *error = std::string("cannot run t1mac: ") + strerror(failed);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; after EINTR t1mac is still to be waited for.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "t1mac could not make " + macPath;
        return false;
    }
    return true;
}
