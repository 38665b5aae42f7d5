/*
 * Runs a CUPS scheduler private to a test and turns captured print jobs into text. The constructor
 * fills a temporary directory with configuration, queues and the capture backend, then forks cupsd
 * on it and waits until its socket accepts; a failure in either step ends up in _error, which
 * started() looks at. Clients find the scheduler through CUPS_SERVER, handed to a child by
 * environment() or set in this process by useForThisProcess(). Jobs arrive as files under out/,
 * one directory per printer. readPrintedText() needs no scheduler: it has Ghostscript write one
 * text file per page.
 */
#include "PrintService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Harness.h"

namespace fs = std::filesystem;

namespace harness {

namespace {

const char kCupsd[] = "/usr/sbin/cupsd";
// Where Debian's CUPS keeps cups-exec, through which the scheduler starts
// every backend.
const char kCupsDaemonDirectory[] = "/usr/lib/cups/daemon";
const char* const kClientVariables[] = {"LPDEST", "PRINTER"};

// A file that cannot be opened reads as empty text, so a log not yet written needs no special
// case.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, so that an error in the final flush, such as a full disk, is
    // reported too.
    out.close();
    return static_cast<bool>(out);
}

std::string lastLines(const std::string& text, size_t lines)
{
    size_t from = text.size();
    for (size_t n = 0; n <= lines && from > 0; n++)
        from = text.rfind('\n', from - 1);
    return from == std::string::npos ? text : text.substr(from + 1);
}

bool canConnect(const std::string& socketPath)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// A directory for the scheduler whose socket path fits a socket address.
std::string makeDirectory()
{
    // The directory adds 16 characters and "/cups.sock" another 10, so 40 leaves room for both and
    // the final null. With the 108 bytes Linux has for sun_path, a base of 67 characters is kept
    // and one of 68 gives way to /tmp.
    std::string base = fs::temp_directory_path().string();
    if (base.size() + 40 >= sizeof(sockaddr_un::sun_path))
        base = "/tmp";
    std::string pattern = base + "/qen-cups-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return "";
    // Backends started as the scheduler's own user must reach the spool.
    chmod(pattern.c_str(), 0755);
    return pattern;
}

}  // namespace

PrivateCups::PrivateCups(const std::vector<PrinterSpec>& printers)
{
    if (prepare(printers))
        start();
}

PrivateCups::~PrivateCups()
{
    // The scheduler goes first, as it still writes to the directory removed below.
    stop();
    if (_environmentChanged) {
        // An empty value means the variable was unset; a set one was saved with a leading "=",
        // which the + 1 skips. So a variable set to nothing, saved as "=", comes back set to
        // nothing.
        for (const auto& [name, value] : _savedEnvironment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str() + 1, 1);
        }
    }
    if (!_directory.empty()) {
        std::error_code ignored;
        fs::remove_all(_directory, ignored);
    }
}

bool PrivateCups::prepare(const std::vector<PrinterSpec>& printers)
{
    _directory = makeDirectory();
    if (_directory.empty()) {
        _error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    _socket = _directory + "/cups.sock";
    std::error_code failed;
    for (const char* sub : {"etc", "spool/tmp", "run", "cache", "log", "lib/backend", "out"})
        fs::create_directories(_directory + "/" + sub, failed);
    // ServerBin points at the private lib, so the scheduler looks for its daemon directory there;
    // the link leads to the installed one.
    if (!failed)
        fs::create_directory_symlink(kCupsDaemonDirectory, _directory + "/lib/daemon", failed);
    // The scheduler refuses a backend others may change; mode 0700 also has
    // it run as the scheduler's user, who owns the output directories.
    const std::string backend = _directory + "/lib/backend/capture";
    if (!failed)
        fs::copy_file(QEN_CAPTURE_BACKEND, backend, failed);
    if (failed) {
        _error = "cannot prepare " + _directory + ": " + failed.message();
        return false;
    }
    chmod(backend.c_str(), 0700);

    const std::string& d = _directory;
    // AccessLogLevel all puts plain queries in the access log too, which requestCount() relies on.
    std::string cupsd =
        "LogLevel info\n"
        "AccessLogLevel all\n"
        "Listen " + _socket + "\n"
        "Browsing No\n"
        "WebInterface No\n"
        "DefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // These paths all lie under _directory, which keeps the scheduler apart from the system's own
    // and lets the destructor remove everything at once.
    std::string files =
        "ServerRoot " + d + "/etc\n"
        "RequestRoot " + d + "/spool\n"
        "TempDir " + d + "/spool/tmp\n"
        "StateDir " + d + "/run\n"
        "CacheDir " + d + "/cache\n"
        "ServerBin " + d + "/lib\n"
        "ErrorLog " + d + "/log/error_log\n"
        "AccessLog " + d + "/log/access_log\n"
        "PageLog " + d + "/log/page_log\n";
    // Queues without a driver pass the job's data to the device unchanged.
    std::string queues;
    for (const PrinterSpec& printer : printers) {
        // The URI's scheme, capture, names the program in lib/backend, and the rest is the
        // directory for this queue's jobs. jobFiles() builds the same out/NAME path, so the two
        // must change together.
        const std::string out = d + "/out/" + printer.name;
        fs::create_directories(out, failed);
        const char* tag = printer.isDefault ? "DefaultPrinter" : "Printer";
        queues += std::string("<") + tag + " " + printer.name + ">\n" +
                  "DeviceURI capture:" + out + "\n" +
                  "State Idle\n" +
                  "Accepting " + (printer.accepting ? "Yes" : "No") + "\n" +
                  "</" + tag + ">\n";
    }
    if (failed || !writeFile(d + "/etc/cupsd.conf", cupsd) ||
        !writeFile(d + "/etc/cups-files.conf", files) ||
        !writeFile(d + "/etc/printers.conf", queues)) {
        _error = "cannot write the scheduler's configuration in " + d;
        return false;
    }
    return true;
}

// Starts cupsd in the foreground (-f), so that _pid is the scheduler itself and can be signalled
// and reaped. Then it looks every 20 ms, for up to 20 s, whether the process has ended or its
// socket accepts a connection.
bool PrivateCups::start()
{
    const std::string output = _directory + "/log/cupsd.out";
    const std::string conf = _directory + "/etc/cupsd.conf";
    const std::string files = _directory + "/etc/cups-files.conf";
    pid_t parent = getpid();
    _pid = fork();
    if (_pid == 0) {
        // Stopped with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // shows that, and the child gives up.
        if (getppid() != parent)
            _exit(1);
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        // Nothing of the test's (pipes to its own children, say) stays open in the daemon.
        closefrom(3);
        execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), (char*)nullptr);
        // Standard error is cupsd.out by now, so this message reaches the test through
        // readFile(output) in the parent.
        std::fprintf(stderr, "cannot run %s: %s\n", kCupsd, std::strerror(errno));
        _exit(127);
    }
    if (_pid < 0) {
        _error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            // waitpid has reaped the child, so its number may go to another process; -1 keeps
            // stop() from signalling that one.
            _pid = -1;
            _error = "cupsd ended at start-up:\n" + readFile(output) + lastLines(log(), 20);
            return false;
        }
        if (canConnect(_socket))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ended before the log is read, so that nothing is still being added to it. The error is set
    // whatever stop() had to do.
    stop();
    _error = "cupsd did not listen on " + _socket + " within 20 s:\n" + lastLines(log(), 20);
    return false;
}

// May be called again, as the destructor does after a test's own call: _pid is then -1 and nothing
// happens. The scheduler gets 10 s to end on SIGTERM before it is killed, and it is reaped either
// way, so no zombie stays behind.
void PrivateCups::stop()
{
    if (_pid <= 0)
        return;
    kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status;
    while (waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _pid = -1;
}

std::vector<std::string> PrivateCups::environment() const
{
    std::vector<std::string> changes = {"CUPS_SERVER=" + _socket};
    // A bare name, without "=", tells runChild to remove the variable.
    for (const char* name : kClientVariables)
        changes.push_back(name);
    return changes;
}

void PrivateCups::useForThisProcess()
{
    // Only the first call saves. A second would save this scheduler's own socket as the old value,
    // and the destructor would then restore that.
    if (!_environmentChanged) {
        for (const char* name : {"CUPS_SERVER", "LPDEST", "PRINTER"}) {
            const char* value = getenv(name);
            _savedEnvironment.emplace_back(name, value ? std::string("=") + value : "");
        }
        _environmentChanged = true;
    }
    setenv("CUPS_SERVER", _socket.c_str(), 1);
    for (const char* name : kClientVariables)
        unsetenv(name);
}

std::vector<std::string> PrivateCups::jobFiles(const std::string& printer) const
{
    std::vector<std::string> files;
    std::error_code failed;
    // With the error code given, a directory that cannot be opened yields an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(_directory + "/out/" + printer, failed)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, 4, "job-") == 0)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());  // the numbers are zero-padded
    return files;
}

bool PrivateCups::waitForJobs(const std::string& printer, size_t count,
                              unsigned long timeoutMs) const
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The files are counted before the clock is read, so a timeout of 0 still looks once, and a
    // count of 0 succeeds at once.
    while (jobFiles(printer).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Asks lpstat for the queued jobs until it succeeds and prints nothing. An lpstat that fails or
// prints an error counts as not idle, so an unreachable scheduler gives false once the time is up.
// A timeout of 0 gives false without asking.
bool PrivateCups::waitUntilIdle(unsigned long timeoutMs) const
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> env = environment();
    env.push_back("LC_ALL=C");
    while (std::chrono::steady_clock::now() < deadline) {
        ChildResult jobs = runChild({"lpstat", "-o"}, env, 10);
        if (jobs.exited && jobs.exitCode == 0 && jobs.output.empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

size_t PrivateCups::requestCount() const
{
    std::string text = readFile(_directory + "/log/access_log");
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string PrivateCups::log() const
{
    return readFile(_directory + "/log/error_log");
}

// The last page gets its form feed too: pages "a" and "b" give "a\fb\f", and no pages give an
// empty string.
std::string PrintedText::all() const
{
    std::string text;
    for (const std::string& page : pages)
        text += page + "\f";
    return text;
}

PrintedText readPrintedText(const std::string& postscriptFile,
                            const std::vector<std::string>& extraArgs,
                            const std::string& workingDirectory)
{
    PrintedText result;
    std::string pattern = fs::temp_directory_path().string() + "/qen-text-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        result.messages = std::string("mkdtemp: ") + std::strerror(errno);
        return result;
    }
    // -dBATCH and -dNOPAUSE keep Ghostscript from waiting for input at the end or between pages.
    // The %04d pads page numbers with zeros, so that sorting by name below puts page-0002 before
    // page-0010.
    std::vector<std::string> argv = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                                     "-sOutputFile=" + pattern + "/page-%04d.txt"};
    if (!workingDirectory.empty())
        argv.insert(argv.begin(), {"env", "-C", workingDirectory});
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    // Made absolute against this process's directory, because env -C has Ghostscript start in
    // another one, where a relative name would not lead to the file.
    argv.push_back(fs::absolute(postscriptFile).string());
    ChildResult gs = runChild(argv, {}, 120);
    result.rendered = gs.exited && gs.exitCode == 0;
    result.messages = gs.output;
    // Pages are collected even when Ghostscript failed, so a caller must look at rendered to know
    // whether they are complete.
    std::vector<std::string> files;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(pattern, failed))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        result.pages.push_back(readFile(file));
    fs::remove_all(pattern, failed);
    return result;
}

}  // namespace harness
