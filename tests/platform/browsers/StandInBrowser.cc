/*
 * Runs xpbrowser as a child process with a new temporary directory for its record and output
 * files. The constructor polls the record until its first line names the window; the accessors
 * reread the files at every call, so they show what has been written so far. Once ended() has
 * reaped the child it sets the pid to -1, which keeps the destructor from signalling a process
 * number that may have been reused.
 */
#include "StandInBrowser.h"

#include "Harness.h"
#include "ScratchDirectory.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    // A pair is consumed whole, so backslash, backslash, n gives a backslash and an n, not a
    // newline. A lone backslash at the end is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      i++;
    } else {
      out += text[i];
    }
  }
  return out;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

StandInBrowser::StandInBrowser(const std::string &display, const std::vector<std::string> &args) {
  std::string pattern = harness::temporaryPattern("xpbrowser-test");
  // Leaves dir_ empty and pid_ at -1, so the destructor has nothing to stop or remove.
  if (mkdtemp(&pattern[0]) == nullptr) return;
  dir_ = pattern;
  std::vector<std::string> argv = {XPBROWSER, "-display", display, "-record", dir_ + "/record"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output = dir_ + "/output";
  pid_ = harness::startChild(argv, output);
  for (int waited = 0; waited < 10000 && window_ == 0; waited += 10) {
    std::vector<std::string> l = harness::fileLines(dir_ + "/record");
    if (!l.empty() && l[0].compare(0, 7, "window ") == 0)
      window_ = (Window)strtoul(l[0].c_str() + 7, nullptr, 16);
    else if (ended(0))
      break;
    else
      Pause(10);
  }
}

StandInBrowser::~StandInBrowser() {
  if (pid_ > 0 && !ended(0)) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    // rmdir takes only an empty directory, so the files go first.
    unlink((dir_ + "/record").c_str());
    unlink((dir_ + "/output").c_str());
    rmdir(dir_.c_str());
  }
}

bool StandInBrowser::ended(int ms) {
  if (pid_ <= 0) return true;
  // The check comes before the sleep: ms 0 looks once, ms 25 looks at 0, 10, 20 and 30.
  for (int waited = 0;; waited += 10) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    if (waited >= ms) return false;
    Pause(10);
  }
}

std::vector<std::string> StandInBrowser::lines() const { return harness::fileLines(dir_ + "/record"); }

std::vector<std::string> StandInBrowser::record() const {
  std::vector<std::string> l = lines();
  if (!l.empty()) l.erase(l.begin());
  return l;
}

std::vector<std::string> StandInBrowser::opened() const {
  std::vector<std::string> urls;
  for (const std::string &line : lines())
    if (line.compare(0, 5, "open ") == 0) urls.push_back(Unescape(line.substr(5)));
  return urls;
}

std::string StandInBrowser::output() const {
  std::ifstream in(dir_ + "/output");
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void CloseWindow(Display *dpy, Window window) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(dpy, window, False, NoEventMask, &e);
  XFlush(dpy);
}
