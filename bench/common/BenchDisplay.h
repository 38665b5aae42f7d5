// An X server of a benchmark's own: an Xvfb whose display number the server
// chooses, so that benchmarks running side by side never meet.
#ifndef BENCH_COMMON_BENCHDISPLAY_H
#define BENCH_COMMON_BENCHDISPLAY_H

#include <sys/types.h>

#include <string>

namespace bench {

class PrivateDisplay {
  public:
    explicit PrivateDisplay(const std::string& screen = "1280x1024x24");
    ~PrivateDisplay();  // ends the server
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool started() const { return !_name.empty(); }
    const std::string& name() const { return _name; }  // ":N"

  private:
    pid_t _pid = -1;
    std::string _name;
};

} // namespace bench

#endif
