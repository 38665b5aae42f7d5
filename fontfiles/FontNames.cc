/*
 * Finds the font name that follows a keyword in the text of PFA, PFB and Macintosh font files.
 * Each reader opens its file, checks the leading bytes and passes the text to one FontNameMatcher,
 * block by block or, for Macintosh files, joined from several resources first. The names come back
 * in two static buffers, one for Macintosh files and one for the rest, so a result lasts until the
 * next successful lookup that uses the same buffer.
 */
#include "FontNames.h"

#include "FileUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char keyword[] = "/FontName";
const size_t keywordLength = sizeof keyword - 1;

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The /FontName matcher, fed the text in pieces. After the keyword, white
// space, '(' or '/' must follow; then blanks are skipped and the name runs
// to the next blank or ')'. A leading '/' or '(' is not part of the name.
class FontNameMatcher {
public:
    // False once the matcher needs no more text.
    bool feed(const unsigned char* bytes, size_t count)
    {
        const unsigned char* end = bytes + count;
        // State lives in the members, so a keyword or name cut by a block boundary is carried on
        // by the next call.
        while (bytes < end && state_ != done) {
            // Nothing of the keyword matched: no byte before its first can
            // start a match, so they are passed over at once.
            if (state_ == seeking && matched_ == 0) {
                bytes = static_cast<const unsigned char*>(memchr(bytes, keyword[0], static_cast<size_t>(end - bytes)));
                if (!bytes)
                    break;
            }
            step(*bytes++);
        }
        return state_ != done;
    }

    // The name, or NULL when there is none or it cannot be a file name.
    const char* result(char* buffer)
    {
        // Text that ends while the name is being collected still gives the part read so far. A
        // leading '.' would make a hidden file.
        if (refused_ || name_.empty() || name_[0] == '.')
            return nullptr;
        memcpy(buffer, name_.data(), name_.size());
        buffer[name_.size()] = '\0';
        return buffer;
    }

private:
    enum State { seeking, afterKeyword, skipping, collecting, done };

    void step(unsigned char c)
    {
        switch (state_) {
        case seeking:
            if (c == static_cast<unsigned char>(keyword[matched_])) {
                if (++matched_ == keywordLength)
                    state_ = afterKeyword;
            } else {
                matched_ = 0;
            }
            break;
        case afterKeyword:
            // The byte after the keyword is only looked at: it is taken
            // again by the state it leads to.
            matched_ = 0;
            // For "/FontName/Foo" the second slash leads to skipping, which then drops it; for
            // "/FontNames" the 's' goes back to seeking.
            state_ = isspace(c) || c == '(' || c == '/' ? skipping : seeking;
            step(c);
            break;
        case skipping:
            if (isBlank(c))
                break;
            state_ = collecting;
            // Just one opening character is dropped: "(Foo)" gives "Foo", while "//Foo" is refused
            // by append at its second slash.
            if (c != '/' && c != '(')
                append(c);
            break;
        case collecting:
            if (isBlank(c) || c == ')')
                state_ = done;
            else
                append(c);
            break;
        case done:
            break;
        }
    }

    void append(unsigned char c)
    {
        // A name that is too long is refused whole, not cut short, and ends the search; later
        // keywords are not tried.
        if (c < 0x20 || c == 0x7F || c == '/' || name_.size() == FONTNAME_MAX) {
            refused_ = true;
            state_ = done;
            return;
        }
        name_ += static_cast<char>(c);
    }

    State state_ = seeking;
    size_t matched_ = 0;
    std::string name_;
    bool refused_ = false;
};

char streamName[1024 + 1];
char macName[1024 + 1];

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

long bytesLeft(FILE* stream)
{
    // The size is asked for anew on each call; -1 also covers a stream that has no position.
    struct stat st;
    long here = ftell(stream);
    if (here < 0 || fstat(fileno(stream), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size) - here;
}

bool readBigEndian32(FILE* stream, uint32_t* value)
{
    unsigned char bytes[4];
    if (fread(bytes, 1, 4, stream) != 4)
        return false;
    *value = BigEndian32(bytes);
    return true;
}

} // namespace

const char* ReadFontNameFromText(FILE* stream, long count)
{
    FontNameMatcher matcher;
    unsigned char block[4096];
    while (count > 0) {
        // At most count bytes are taken. Once the name is complete the stream stands after the
        // last block read, not after the name.
        size_t got = fread(block, 1, std::min<size_t>(sizeof block, static_cast<size_t>(count)), stream);
        if (got == 0 || !matcher.feed(block, got))
            break;
        count -= static_cast<long>(got);
    }
    return matcher.result(streamName);
}

const char* FindFontNameInBuffer(const char* buffer, size_t length)
{
    FontNameMatcher matcher;
    matcher.feed(reinterpret_cast<const unsigned char*>(buffer), length);
    return matcher.result(macName);
}

const char* FindFontNameInPfa(const char* path)
{
    return FindFontNameInPfaFeeding(path, nullptr);
}

const char* FindFontNameInPfaFeeding(const char* path, const FontTextSink& sink, bool* missing)
{
    struct stat st;
    int fd = OpenRegularFile(path, &st);
    // errno means something only after a failed open, and must be read before another call can
    // change it.
    if (missing)
        *missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
    if (fd < 0)
        return nullptr;
    FontNameMatcher matcher;
    // The matcher reads what follows "%!", which cannot be part of a match.
    long nameBytes = static_cast<long>(st.st_size) - 2;
    // The name and the sink are served independently: the loop goes on until both are finished, so
    // a sink may receive text long after the name is known.
    bool wantName = true, wantText = static_cast<bool>(sink), started = false;
    char block[4096];
    while (wantName || wantText) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size_t from = 0;
        if (!started) {
            started = true;
            // This is settled before the sink is called, so a file of another kind feeds it
            // nothing.
            if (n < 2 || block[0] != '%' || block[1] != '!') {
                close(fd);
                return nullptr;
            }
            from = 2;
        }
        if (wantName) {
            // The matcher stops at the size the file had when opened, even if the file has grown;
            // the sink gets whole blocks, "%!" included.
            size_t count = std::min(static_cast<size_t>(n) - from, static_cast<size_t>(std::max(nameBytes, 0L)));
            nameBytes -= static_cast<long>(count);
            wantName = matcher.feed(reinterpret_cast<const unsigned char*>(block) + from, count) &&
                       nameBytes > 0;
        }
        if (wantText)
            wantText = sink(block, static_cast<size_t>(n));
    }
    close(fd);
    if (!started)
        return nullptr;
    return matcher.result(streamName);
}

const char* FindFontNameInPfb(const char* path)
{
    File file(OpenRegularFileStream(path));
    unsigned char header[6];
    if (!file || fread(header, 1, 6, file.get()) != 6 || header[0] != 0x80)
        return nullptr;
    // The text length is the four little-endian bytes at offset 2: 00 10 00 00 gives 4096.
    return ReadFontNameFromText(file.get(), static_cast<long>(LittleEndian32(header + 2)));
}

const char* FindFontNameInMac(const char* path)
{
    File file(OpenRegularFileStream(path));
    uint32_t length;
    // The length is tested for zero before the type byte is taken off it below, since the unsigned
    // subtraction would wrap.
    if (!file || fseek(file.get(), 256, SEEK_SET) != 0 || !readBigEndian32(file.get(), &length) ||
        length < 1 || getc(file.get()) != 1)
        return nullptr;
    return ReadMacPostResources(file.get(), length - 1);
}

const char* ReadMacPostResources(FILE* stream, uint32_t remaining)
{
    // Every length is checked against what the file still holds before
    // anything is allocated for it.
    std::string text;
    // Expects the length without the type byte, which the caller has read. One more byte is passed
    // over and the rest is text: a resource of length 10 arrives as 9 and adds 8 bytes.
    auto appendData = [&](uint32_t length) {
        if (length < 1 || getc(stream) == EOF)
            return false;
        --length;
        long left = bytesLeft(stream);
        if (left < 0 || length > static_cast<unsigned long>(left))
            return false;
        size_t at = text.size();
        text.resize(at + length);
        return fread(&text[at], 1, length, stream) == length;
    };
    if (!appendData(remaining))
        return nullptr;
    for (;;) {
        uint32_t length;
        if (!readBigEndian32(stream, &length))
            return nullptr;
        // An empty resource has no type byte to read, and length - 1 would wrap. Endless zeros
        // still stop at the end of the file.
        if (length == 0)
            continue;
        int type = getc(stream);
        if (type == EOF)
            return nullptr;
        // The first resource of another type ends the text. Reaching the end of the file before
        // one gives no name at all.
        if (type != 1)
            break;
        if (!appendData(length - 1))
            return nullptr;
    }
    // The search runs on the joined text, so a name split between two resources is found whole.
    return FindFontNameInBuffer(text.data(), text.size());
}
