// Logical lines of a .upr file. The format's lexical rules live here and
// nowhere else: the length limit, continuation lines, comments, trailing
// blanks, and the escapes that the field parsers resolve.
#ifndef FONTPANEL_UPRREADER_H
#define FONTPANEL_UPRREADER_H

#include "PSResourcePrivate.h"

#include <cstddef>

class UprReader {
public:
    enum OpenResult { Opened, Missing, Failed };
    static constexpr std::size_t MaxLine = 255;

    UprReader() = default;
    ~UprReader();
    UprReader(const UprReader&) = delete;
    UprReader& operator=(const UprReader&) = delete;

    // Missing only for a file that does not exist (or a directory of its
    // path); Failed leaves the reason in error().
    OpenResult open(const char* path);
    const char* error() const { return errorText_; }

    long tell() const { return bufferStart_ + static_cast<long>(pos_); }
    // Fails for an offset past the end the file had when it was opened.
    bool seek(long offset);

    // The next logical line that is not empty after comments and trailing
    // blanks are dropped, with its escapes still in it. False at the end of
    // the file, where an unfinished line is not read, and after a read error.
    // The line's length() characters stay valid until the next call; they
    // need not be followed by a NUL.
    bool nextLine();
    const char* line() const { return line_; }
    std::size_t length() const { return textLength_; }
    bool lineIs(const char* s, std::size_t n) const;
    bool readFailed() const { return readFailed_; }

private:
    bool fill();
    // A line that lies whole in the buffer and holds no backslash, taken
    // where it stands: false when the line needs readLine.
    bool takeSimpleLine(std::size_t* kept);
    // One logical line into text_, continuation lines joined; false at the end.
    bool readLine(std::size_t* kept);

    int fd_ = -1;
    long size_ = 0;
    long bufferStart_ = 0;
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    bool readFailed_ = false;
    const char* errorText_ = "";
    std::size_t textLength_ = 0;
    const char* line_ = text_;
    char text_[MaxLine + 1] = {};
    char buffer_[32768];
};

// Appends a field of a line with its escapes resolved: a backslash makes the
// next character literal and goes, except that `keepCommaEscape` keeps it
// before a comma.
void PSResAppendUnescaped(ResString& out, const char* s, std::size_t n, bool keepCommaEscape);

// Where the first '=' that is not escaped stands, or n.
std::size_t PSResFindSeparator(const char* s, std::size_t n);

#endif
