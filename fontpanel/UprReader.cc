/*
 * Reads a file as logical lines through one buffer, so that a caller can remember tell() and come
 * back with seek(). After a successful open, nextLine first tries takeSimpleLine, which hands out
 * a line in place in buffer_, and falls back on readLine, which assembles it in text_. Both draw
 * on the same pos_, and bufferStart_ + pos_ is the file offset of the next unread byte. The two
 * free functions work on the escapes that lines still carry when handed out.
 */
#include "UprReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UprReader::~UprReader()
{
    if (fd_ >= 0)
        close(fd_);
}

UprReader::OpenResult UprReader::open(const char* path)
{
    // Not blocking on open: a FIFO or device named like a .upr file must not
    // hang the caller; it is refused below as not a regular file.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        errorText_ = strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? Missing : Failed;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        errorText_ = strerror(errno);
        return Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        errorText_ = S_ISDIR(st.st_mode) ? strerror(EISDIR) : psres_text::NotRegular;
        // Makes fill() refuse, so nothing is ever read from such a descriptor.
        readFailed_ = true;
        return Failed;
    }
    size_ = static_cast<long>(st.st_size);
    return Opened;
}

bool UprReader::seek(long offset)
{
    if (offset < 0 || offset > size_)
        return false;
    // The buffer's end counts as inside: pos_ then equals length_ and the next read refills from
    // there.
    if (offset >= bufferStart_ && offset <= bufferStart_ + static_cast<long>(length_)) {
        pos_ = static_cast<std::size_t>(offset - bufferStart_);
        return true;
    }
    if (lseek(fd_, offset, SEEK_SET) < 0)
        return false;
    bufferStart_ = offset;
    // An empty buffer makes the next fill() add 0 to bufferStart_, which keeps it equal to the
    // descriptor's position.
    pos_ = length_ = 0;
    return true;
}

bool UprReader::fill()
{
    if (readFailed_)
        return false;
    // Must come before length_ is cleared: the new block starts where the old one ended.
    bufferStart_ += static_cast<long>(length_);
    pos_ = length_ = 0;
    ssize_t n;
    do
        n = read(fd_, buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        errorText_ = strerror(errno);
        readFailed_ = true;
        return false;
    }
    length_ = static_cast<std::size_t>(n);
    return n > 0;
}

namespace {

// Drops a comment and the trailing blanks; an escaped '%' or blank stays.
std::size_t stripCommentAndBlanks(const char* s, std::size_t n)
{
    if (!memchr(s, '\\', n) && !memchr(s, '%', n)) {
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t'))
            n--;
        return n;
    }
    std::size_t keep = 0, i = 0;
    while (i < n) {
        char c = s[i];
        if (c == '\\') {
            i = i + 2 < n ? i + 2 : n;
            keep = i;
            continue;
        }
        if (c == '%')
            break;
        i++;
        if (c != ' ' && c != '\t')
            keep = i;
    }
    return keep;
}

}  // namespace

bool UprReader::takeSimpleLine(std::size_t* kept)
{
    const char* start = buffer_ + pos_;
    std::size_t avail = length_ - pos_;
    const char* nl = static_cast<const char*>(memchr(start, '\n', avail));
    if (!nl)
        return false;
    std::size_t n = static_cast<std::size_t>(nl - start);
    // pos_ has not moved yet, so readLine can start over on the same line.
    if (n > MaxLine || memchr(start, '\\', n))
        return false;
    pos_ += n + 1;
    if (const char* comment = static_cast<const char*>(memchr(start, '%', n)))
        n = static_cast<std::size_t>(comment - start);
    while (n > 0 && (start[n - 1] == ' ' || start[n - 1] == '\t'))
        n--;
    line_ = start;
    *kept = n;
    return true;
}

bool UprReader::readLine(std::size_t* keptOut)
{
    std::size_t kept = 0;   // characters in text_
    std::size_t total = 0;  // characters of the logical line, kept or not
    for (;;) {
        // One physical line; its trailing run of backslashes tells whether
        // the last one is unescaped and so continues the line.
        std::size_t backslashes = 0;
        for (;;) {
            if (pos_ == length_ && !fill())
                return false;  // end of file before the newline
            const char* start = buffer_ + pos_;
            std::size_t avail = length_ - pos_;
            const char* nl = static_cast<const char*>(memchr(start, '\n', avail));
            std::size_t n = nl ? static_cast<std::size_t>(nl - start) : avail;
            if (kept < MaxLine) {
                std::size_t take = n < MaxLine - kept ? n : MaxLine - kept;
                memcpy(text_ + kept, start, take);
                kept += take;
            }
            total += n;
            std::size_t run = 0;
            while (run < n && start[n - 1 - run] == '\\')
                run++;
            // A chunk made only of backslashes, or an empty one before a newline that opens the
            // new buffer, extends the run from the previous chunk.
            backslashes = run == n ? backslashes + run : run;
            pos_ += n;
            if (nl) {
                pos_++;
                break;
            }
        }
        if (backslashes % 2 == 0)
            break;
        // kept is the smaller of total and MaxLine. With total at 256 the continuing backslash was
        // never stored, so only total drops, to 255, and kept stays 255.
        if (total <= MaxLine)
            kept--;
        total--;
    }
    line_ = text_;
    *keptOut = stripCommentAndBlanks(text_, kept);
    text_[*keptOut] = '\0';
    return true;
}

bool UprReader::nextLine()
{
    for (;;) {
        std::size_t kept;
        if (!takeSimpleLine(&kept) && !readLine(&kept))
            return false;
        if (kept > 0) {
            textLength_ = kept;
            return true;
        }
    }
}

bool UprReader::lineIs(const char* s, std::size_t n) const
{
    return textLength_ == n && memcmp(line_, s, n) == 0;
}

// With keepCommaEscape "a\,b" stays as it is; without it the result is "a,b".
void PSResAppendUnescaped(ResString& out, const char* s, std::size_t n, bool keepCommaEscape)
{
    std::size_t i = 0;
    while (i < n) {
        auto* escape = static_cast<const char*>(memchr(s + i, '\\', n - i));
        std::size_t plain = escape ? static_cast<std::size_t>(escape - s) : n;
        out.append(s + i, plain - i);
        i = plain;
        if (i + 1 >= n)
            break;  // done, or a backslash cut off from its character by the length limit
        if (keepCommaEscape && s[i + 1] == ',')
            out += '\\';
        out += s[i + 1];
        i += 2;
    }
}

// For "a\=b=c" the result is 4. A trailing backslash steps past n, which ends the loop and gives
// n.
std::size_t PSResFindSeparator(const char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        if (s[i] == '\\')
            i += 2;
        else if (s[i] == '=')
            return i;
        else
            i++;
    }
    return n;
}
