// The stand-in browser xpbrowser run in the background for a test, on the
// display given, with a record file of its own.
#ifndef TESTS_STANDINBROWSER_H
#define TESTS_STANDINBROWSER_H

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

class StandInBrowser {
 public:
  // Starts it with args and waits (up to 10 s) for its window to carry its
  // properties; window() is 0 when it did not come up.
  StandInBrowser(const std::string &display, const std::vector<std::string> &args = {});
  ~StandInBrowser();  // stops it when still running
  StandInBrowser(const StandInBrowser &) = delete;
  StandInBrowser &operator=(const StandInBrowser &) = delete;

  Window window() const { return window_; }
  // Lines of the record after "window": "open <url>", "start <url>", ...
  std::vector<std::string> record() const;
  // The URLs of "open" lines, unescaped.
  std::vector<std::string> opened() const;
  // Waits up to ms for the process to end by itself; true when it has.
  bool ended(int ms);
  // What it wrote on standard output and error.
  std::string output() const;

 private:
  std::vector<std::string> lines() const;

  pid_t pid_ = -1;
  std::string dir_;
  Window window_ = 0;
};

// Waits up to ms for the file to hold a line equal to `line`; returns all
// its lines.
std::vector<std::string> WaitForLine(const std::string &path, const std::string &line, int ms);

// Sends the window the window manager's WM_DELETE_WINDOW message.
void CloseWindow(Display *dpy, Window window);

#endif
