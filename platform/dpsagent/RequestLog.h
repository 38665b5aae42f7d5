#ifndef DPSAGENT_REQUESTLOG_H
#define DPSAGENT_REQUESTLOG_H

// A line for every request, message and set-up the agent handles, appended
// to a file, so that whoever started the agent can see what it was asked.

#include <string>

namespace dpsagent {

class RequestLog {
  public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Appends to `path` from now on; false (with errno) when it cannot be opened.
    bool open(const std::string& path);
    bool enabled() const { return _fd >= 0; }
    int fd() const { return _fd; }

    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    int _fd = -1;
};

}  // namespace dpsagent

#endif
