#include "RequestLog.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dpsagent {

RequestLog::~RequestLog()
{
    if (_fd >= 0)
        close(_fd);
}

bool RequestLog::open(const std::string& path)
{
    // Never through a link: the log may sit in a shared directory.
    _fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return _fd >= 0;
}

void RequestLog::line(const char* format, ...)
{
    if (_fd < 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    size_t size = size_t(n) < sizeof text - 1 ? size_t(n) : sizeof text - 2;
    text[size++] = '\n';
    // One write a line, so that lines of several agents do not mix.
    ssize_t written = write(_fd, text, size);
    (void)written;
}

}  // namespace dpsagent
