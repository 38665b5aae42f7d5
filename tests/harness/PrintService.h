#ifndef HARNESS_PRINTSERVICE_H
#define HARNESS_PRINTSERVICE_H

// A print service of the test's own, and printed pages read back.
//
// PrivateCups runs Debian's CUPS scheduler (cupsd) as a child of the test,
// in a temporary directory with its own configuration, spool and logs,
// listening on nothing but a socket in that directory. Its printers' devices
// keep every job as a file (platform/printing/capture), so what lp sent is
// there to read or to render with Ghostscript:
//
//   harness::PrivateCups cups({{"lw", true, true}, {"Alpha"}, {"zulu", false}});
//   ASSERT_TRUE(cups.started()) << cups.error();
//   cups.useForThisProcess();          // lpstat and lp of this process and its children
//   ... lp -d lw ...                   // or runChild(..., cups.environment())
//   ASSERT_TRUE(cups.waitForJobs("lw", 1, 10000));
//   harness::PrintedText text = harness::readPrintedText(cups.jobFiles("lw")[0]);
//
// Should the test program die, the scheduler is stopped with it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

struct PrinterSpec {
    std::string name;
    bool accepting = true;  // false: the queue rejects requests
    bool isDefault = false; // the system's default destination (at most one)
};

class PrivateCups {
  public:
    explicit PrivateCups(const std::vector<PrinterSpec>& printers);
    ~PrivateCups();  // stops the scheduler, removes its directory, restores the environment
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Ready for requests; otherwise error() says why, with the scheduler's log.
    bool started() const { return _error.empty(); }
    const std::string& error() const { return _error; }

    const std::string& directory() const { return _directory; }
    const std::string& socketPath() const { return _socket; }
    pid_t pid() const { return _pid; }  // the scheduler's process

    // The environment changes for harness::runChild that point CUPS's
    // clients here: CUPS_SERVER set, LPDEST and PRINTER removed (they would
    // override the default destination).
    std::vector<std::string> environment() const;
    // The same changes made to this process, so that popen and system
    // children use this scheduler too; undone by the destructor.
    void useForThisProcess();

    // The files the printer's device received, one per job, oldest first.
    std::vector<std::string> jobFiles(const std::string& printer) const;
    // Waits until the printer's device holds at least `count` jobs.
    bool waitForJobs(const std::string& printer, size_t count, unsigned long timeoutMs) const;
    // Waits until the scheduler has no job left to process.
    bool waitUntilIdle(unsigned long timeoutMs) const;

    // Requests the scheduler has answered so far (one line each in its access log).
    size_t requestCount() const;
    // The scheduler's error log.
    std::string log() const;

    // Stops the scheduler, as on a machine whose print service is down: its
    // clients, still pointed here, find no scheduler. Its files stay.
    void stop();

  private:
    bool prepare(const std::vector<PrinterSpec>& printers);
    bool start();

    std::string _directory;
    std::string _socket;
    std::string _error;
    pid_t _pid = -1;
    std::vector<std::pair<std::string, std::string>> _savedEnvironment;  // name, "=value" or ""
    bool _environmentChanged = false;
};

// A PostScript file rendered with Ghostscript's txtwrite device: the text of
// each page, and what Ghostscript said (errors included).
struct PrintedText {
    bool rendered = false;            // Ghostscript ended with status 0
    std::vector<std::string> pages;  // one entry per page printed
    std::string messages;
    std::string all() const;         // the pages joined by form feeds
};

// extraArgs go before the file (say, "--permit-file-write=DIR/"); the file
// runs with the working directory given, or the current one.
PrintedText readPrintedText(const std::string& postscriptFile,
                            const std::vector<std::string>& extraArgs = {},
                            const std::string& workingDirectory = "");

}  // namespace harness

#endif
