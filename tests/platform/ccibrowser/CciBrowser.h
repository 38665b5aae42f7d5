// The stand-in CCI browser ccibrowser run in the background for a test, in
// a directory of its own that holds its port file and its record.
#ifndef TESTS_CCIBROWSER_H
#define TESTS_CCIBROWSER_H

#include <sys/types.h>

#include <string>
#include <vector>

class CciBrowser {
 public:
  // Starts it with args (after its port file and record options) and waits
  // up to 10 s for it to listen; port() is 0 when it did not come up. The
  // port file goes where portFile says, else into its own directory.
  explicit CciBrowser(const std::vector<std::string> &args = {},
                      const std::string &portFile = "");
  ~CciBrowser();  // stops it when still running
  CciBrowser(const CciBrowser &) = delete;
  CciBrowser &operator=(const CciBrowser &) = delete;

  int port() const { return port_; }
  const std::string &portFile() const { return portFile_; }
  const std::string &recordFile() const { return record_; }
  // What it recorded after "listening": "connected", "received ...", ...
  std::vector<std::string> exchange() const;
  // Waits up to ms for the record to hold line `times` times; returns
  // exchange().
  std::vector<std::string> waitFor(const std::string &line, int ms = 5000, int times = 1) const;
  // What it wrote on standard output and error.
  std::string output() const;
  // Sends it SIGTERM and waits for it: its exit status, -1 when it did not
  // exit by itself.
  int stop();
  // Waits up to ms for it to end by itself; true when it has.
  bool ended(int ms);

 private:
  pid_t pid_ = -1;
  std::string dir_, portFile_, record_;
  int port_ = 0;
};

// Stops a browser the test did not start itself (one the plug-in launched)
// by the pid in its record, and waits until it has gone.
void StopRecordedBrowser(const std::string &recordFile);

#endif
