/*
 * Runs the browser program as a child process in a fresh temporary directory and learns what it
 * does from the files it writes. The constructor starts it and polls the record until a
 * "listening" line gives the port; exchange() and waitFor() reread that record from the start at
 * each call. stop(), ended() and the destructor reap the child, and a pid_ of -1 tells them that
 * nothing is left to signal or wait for.
 */
#include "CciBrowser.h"

#include "Harness.h"
#include "ScratchDirectory.h"

#include <errno.h>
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

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Every browser a test program starts, itself or through the plug-in, ends
// with the program, however the program ends.
struct OwnBrowsers {
  // Runs before main, as the object has namespace scope, so children started by a test inherit the
  // variable.
  OwnBrowsers() { setenv("CCIBROWSER_OWNER", std::to_string(getpid()).c_str(), 1); }
} gOwnBrowsers;

}  // namespace

void StopRecordedBrowser(const std::string &recordFile) {
  for (const std::string &line : harness::fileLines(recordFile)) {
    if (line.compare(0, 4, "pid ") != 0) continue;
    pid_t pid = (pid_t)atol(line.c_str() + 4);
    // A pid of 0 or below would signal a whole process group, and atol gives 0 for text that is no
    // number.
    if (pid <= 1 || kill(pid, SIGTERM) != 0) continue;
    // Signal 0 only asks whether the process exists; waitpid would not do for a process that is
    // not a child.
    for (int waited = 0; waited < 5000 && kill(pid, 0) == 0; waited += 10) Pause(10);
  }
}

CciBrowser::CciBrowser(const std::vector<std::string> &args, const std::string &portFile) {
  std::string pattern = harness::temporaryPattern("ccibrowser-test");
  if (mkdtemp(&pattern[0]) == nullptr) return;
  dir_ = pattern;
  portFile_ = portFile.empty() ? dir_ + "/port" : portFile;
  record_ = dir_ + "/record";
  std::vector<std::string> argv = {CCIBROWSER, "-portfile", portFile_, "-record", record_};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output = dir_ + "/output";
  pid_ = harness::startChild(argv, output);
  for (int waited = 0; waited < 10000 && port_ == 0; waited += 10) {
    for (const std::string &line : harness::fileLines(record_))
      if (line.compare(0, 10, "listening ") == 0) port_ = atoi(line.c_str() + 10);
    if (port_ == 0) {
      // A browser that ended early cuts the wait short, and -1 keeps the destructor from
      // signalling a pid that may be in use again.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      Pause(10);
    }
  }
}

CciBrowser::~CciBrowser() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    for (const char *name : {"/port", "/record", "/output"}) unlink((dir_ + name).c_str());
    rmdir(dir_.c_str());
  }
}

int CciBrowser::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  pid_t waited = waitpid(pid_, &status, 0);
  pid_ = -1;
  return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CciBrowser::ended(int ms) {
  for (int waited = 0; pid_ > 0; waited += 10) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    if (pid_ <= 0 || waited >= ms) break;
    Pause(10);
  }
  return pid_ <= 0;
}

std::vector<std::string> CciBrowser::exchange() const {
  std::vector<std::string> lines = harness::fileLines(record_), after;
  bool listening = false;
  for (const std::string &line : lines) {
    // Tested before the flag is set, so the "listening" line itself stays out.
    if (listening) after.push_back(line);
    if (line.compare(0, 10, "listening ") == 0) listening = true;
  }
  return after;
}

std::vector<std::string> CciBrowser::waitFor(const std::string &line, int ms, int times) const {
  for (int waited = 0;; waited += 10) {
    std::vector<std::string> lines = exchange();
    int seen = 0;
    for (const std::string &l : lines) seen += l == line;
    if (seen >= times || waited >= ms) return lines;
    Pause(10);
  }
}

std::string CciBrowser::output() const {
  std::ifstream in(dir_ + "/output");
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
