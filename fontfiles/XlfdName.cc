#include "XlfdName.h"

#include "FileUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names and fields are held to this many bytes, the whole name to kNameSize.
const size_t kFieldSize = 256;
const size_t kNameSize = 1024;

bool IsValueEnd(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ')';
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The slant is read from the style, the part of the FontName after its
// family: a family such as NimbusRoman says nothing about the face. A style
// that names no slant ("BdIta") leaves it to the font's own italic angle.
const char* Slant(const std::string& fontName, const std::string& italicAngle)
{
    size_t dash = fontName.find('-');
    std::string style = dash == std::string::npos ? fontName : fontName.substr(dash + 1);
    if (ContainsNoCase(style.c_str(), "roman") || ContainsNoCase(style.c_str(), "regular"))
        return "r";
    if (ContainsNoCase(style.c_str(), "italic"))
        return "i";
    if (ContainsNoCase(style.c_str(), "oblique"))
        return "o";
    return strtod(italicAngle.c_str(), nullptr) != 0 ? "i" : "r";
}

std::string Setwidth(const char* fontName, const char* weight)
{
    std::string width;
    if (ContainsNoCase(fontName, "extra") || ContainsNoCase(weight, "extra"))
        width = "extra";
    else if (ContainsNoCase(fontName, "ultra") || ContainsNoCase(weight, "ultra"))
        width = "ultra";
    for (const char* narrowing : {"condensed", "compressed", "narrow"}) {
        if (ContainsNoCase(fontName, narrowing)) {
            width += narrowing;
            break;
        }
    }
    return width.empty() ? "normal" : width;
}

// The key reader fed one byte at a time, so that the keys of an X name are
// all looked for in one pass over the font. Seeking: a byte that does not
// continue the key starts the match again (it is not tried as a new start);
// after the whole key, the next byte must be white space, '(' or '/', and
// is then taken by the skipping state. Skipping: blanks are passed; the
// first other byte begins the value, a leading '/' or '(' excepted.
// Collecting: a blank or ')' ends the value, as does the end of the text.
class KeyValueMatcher {
public:
    explicit KeyValueMatcher(const char* key) : key_(key), keyLength_(strlen(key)) {}

    // False once the value is complete.
    bool feed(int c)
    {
        switch (state_) {
        case seeking:
            if (c != key_[matched_])
                matched_ = 0;
            else if (++matched_ == keyLength_)
                state_ = afterKey;
            break;
        case afterKey:
            matched_ = 0;
            state_ = isspace(c) || c == '(' || c == '/' ? skipping : seeking;
            return feed(c);
        case skipping:
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                break;
            state_ = collecting;
            if (c != '/' && c != '(')
                value_ += static_cast<char>(c);
            break;
        case collecting:
            if (IsValueEnd(c))
                state_ = complete;
            else if (value_.size() < kFieldSize - 1)
                value_ += static_cast<char>(c);
            break;
        case complete:
            break;
        }
        return state_ != complete;
    }

    // The same over a piece of text: false once the value is complete.
    // While no part of the key is matched, the bytes up to the key's first
    // byte are passed over at once: none of them could start a match.
    bool feed(const unsigned char* bytes, size_t count)
    {
        const unsigned char* end = bytes + count;
        while (bytes < end) {
            if (state_ == seeking && matched_ == 0) {
                bytes = static_cast<const unsigned char*>(memchr(bytes, key_[0], static_cast<size_t>(end - bytes)));
                if (!bytes)
                    return true;
            }
            if (!feed(*bytes++))
                return false;
        }
        return state_ != complete;
    }

    bool finished() const { return state_ == complete; }
    // What was collected, the text having ended or not; "" for a key never
    // met (or met without a value).
    const std::string& value() const { return value_; }

private:
    enum State { seeking, afterKey, skipping, collecting, complete };
    const char* key_;
    size_t keyLength_;
    size_t matched_ = 0;
    State state_ = seeking;
    std::string value_;
};

} // namespace

struct XlfdKeyReader::Matchers {
    KeyValueMatcher keys[4] = {KeyValueMatcher("/Weight"), KeyValueMatcher("/ItalicAngle"),
                               KeyValueMatcher("/isFixedPitch"), KeyValueMatcher("/Encoding")};
};

XlfdKeyReader::XlfdKeyReader() : matchers_(new Matchers) {}

XlfdKeyReader::~XlfdKeyReader() = default;

bool XlfdKeyReader::feed(const char* bytes, size_t count)
{
    bool wanted = false;
    for (KeyValueMatcher& key : matchers_->keys) {
        if (!key.finished())
            key.feed(reinterpret_cast<const unsigned char*>(bytes), count);
        wanted = wanted || !key.finished();
    }
    return wanted;
}

XlfdKeys XlfdKeyReader::keys() const
{
    const KeyValueMatcher* k = matchers_->keys;
    return {k[0].value(), k[1].value(), k[2].value(), k[3].value()};
}

int ContainsNoCase(const char* string, const char* word)
{
    if (!string || !*string || !word)
        return 0;
    size_t n = strlen(word);
    if (n == 0)
        return 1;
    // Only where the first letter matches is the rest compared.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    char first = lower(word[0]);
    for (const char* s = string; *s; ++s) {
        if (lower(*s) == first && strncasecmp(s, word, n) == 0)
            return 1;
    }
    return 0;
}

const char* ReadFontKeyValue(FILE* font, const char* key)
{
    static char value[kFieldSize];
    KeyValueMatcher matcher(key);
    flockfile(font);
    for (int c; (c = getc_unlocked(font)) != EOF && matcher.feed(c);) {
    }
    funlockfile(font);
    memcpy(value, matcher.value().c_str(), matcher.value().size() + 1);
    return value;
}

XlfdKeys ReadXlfdKeys(const char* path)
{
    // One pass, as far as the last of the keys (in a font, its head).
    XlfdKeyReader reader;
    struct stat st;
    int fd = OpenRegularFile(path, &st);
    if (fd < 0)
        return reader.keys();
    char block[4096];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !reader.feed(block, static_cast<size_t>(n)))
            break;
    }
    close(fd);
    return reader.keys();
}

XlfdKeys XlfdKeysOfText(const std::string& text)
{
    XlfdKeyReader reader;
    reader.feed(text.data(), text.size());
    return reader.keys();
}

std::string XlfdFieldText(const std::string& text)
{
    std::string field;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool graphic = (byte > 0x20 && byte < 0x7F) || byte >= 0xA0;
        if (graphic && !strchr("-*?,\"\\", c) && field.size() < kFieldSize - 1)
            field += c;
    }
    return field;
}

std::string XlfdFromKeys(const char* fontName, const XlfdKeys& keys, const std::string& addStyle)
{
    std::string name(fontName, strnlen(fontName, kFieldSize - 1));
    std::string weight = XlfdFieldText(keys.weight);
    bool standard = EqualsNoCase(keys.encoding, "standardencoding");
    // A font that fills an encoding array of its own (a symbol or dingbat
    // font) is drawn through that encoding: as ISO 8859-1 X would look for
    // Latin letters it does not have and draw nothing.
    bool own = !keys.encoding.empty() && isdigit(static_cast<unsigned char>(keys.encoding[0]));
    const char* registry = standard ? "vorel" : own ? "adobe" : "iso8859";
    const char* encoding = standard || own ? "fontspecific" : "1";
    char xlfd[kNameSize];
    snprintf(xlfd, sizeof xlfd, "-vorel-%s-%s-%s-%s-%s-0-0-0-0-%s-0-%s-%s",
             XlfdFieldText(name.substr(0, name.find('-'))).c_str(), weight.c_str(),
             Slant(name, keys.italicAngle), Setwidth(name.c_str(), weight.c_str()).c_str(),
             XlfdFieldText(addStyle).c_str(), EqualsNoCase(keys.fixedPitch, "true") ? "m" : "P",
             registry, encoding);
    return xlfd;
}

std::string MakeXLFDName(const char* fontName, const char* path, const std::string& addStyle)
{
    return XlfdFromKeys(fontName, ReadXlfdKeys(path), addStyle);
}

char* MakeXLFD(const char* fontName, const char* path)
{
    return strdup(MakeXLFDName(fontName, path, "").c_str());
}
