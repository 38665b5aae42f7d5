/*
 * Runs helper processes for tests and ends them again. An agent is forked with its standard
 * streams on /dev/null, so the test learns what it does by reading its log file; waiting, marking
 * and listing all rest on that file. Sockets of the user nobody live in another child, which
 * reports over one pipe and stays until a second one is closed. Agents known only from a log are
 * found by pid and checked by command line before they are signalled.
 */
#include "AgentProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "Harness.h"
#include "ScratchDirectory.h"

namespace agenttest {

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string fakeAgentPath()
{
    const char *path = getenv("DPS_FAKE_AGENT");
    // execv does not search PATH, so the bare fallback name is found only in the current
    // directory.
    return path ? path : "fake_dpsnx_agent";
}

AgentProcess::AgentProcess(int port, const std::vector<std::string> &extra, bool wait)
    : _port(port)
{
    // mkdtemp fills in the pattern in place. If it fails, _pid stays -1 and both paths stay empty,
    // so the destructor has nothing to undo.
    std::string dir = harness::temporaryPattern("dps-agent");
    if (!mkdtemp(&dir[0]))
        return;
    _dir = dir;
    _log = _dir + "/requests.log";
    std::vector<std::string> args = {fakeAgentPath(), "tcp/" + std::to_string(port), "--log", _log};
    args.insert(args.end(), extra.begin(), extra.end());
    // Taken before the fork, as getpid in the child would give the child's own pid.
    pid_t self = getpid();
    _pid = fork();
    if (_pid == 0) {
        // Nothing of the test's output stays open in the agent, and the
        // agent goes with the test should the test be stopped.
        harness::endWithParent(self);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Unlike exit, _exit runs no exit handlers and flushes no buffered output copied from the
        // test.
        _exit(127);
    }
    if (wait)
        waitFor("Listening", 10000);
}

AgentProcess::~AgentProcess()
{
    // The agent goes first, since it could still write to its log, and rmdir removes only an empty
    // directory.
    kill();
    if (!_log.empty())
        unlink(_log.c_str());
    if (!_dir.empty())
        rmdir(_dir.c_str());
}

void AgentProcess::kill()
{
    if (_pid > 0) {
        ::kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        // Once reaped, the pid may be reused; forgetting it makes a second call, such as the
        // destructor's, do nothing.
        _pid = -1;
    }
}

std::vector<std::string> AgentProcess::log() const
{
    std::vector<std::string> lines;
    std::ifstream in(_log);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> AgentProcess::logSinceMark() const
{
    std::vector<std::string> all = log();
    // With a mark of 3 and five lines, those at index 3 and 4 come back.
    if (_mark >= all.size())
        return {};
    return std::vector<std::string>(all.begin() + long(_mark), all.end());
}

bool AgentProcess::waitFor(const std::string &prefix, int ms) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Each round reads the whole log, so a line written before the call, or before the mark,
        // also counts.
        for (const std::string &line : log())
            if (line.rfind(prefix, 0) == 0)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

namespace {

bool isAgent(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string command;
    // Null bytes separate the arguments, so this reads argv[0] alone; a process that is gone gives
    // an empty string, hence false.
    std::getline(in, command, '\0');
    return command.find("dpsnx.agent") != std::string::npos ||
           command.find("fake_dpsnx_agent") != std::string::npos;
}

} // namespace

void endLoggedAgents(const std::string &logPath)
{
    std::ifstream in(logPath);
    std::string line;
    std::vector<pid_t> agents;
    while (std::getline(in, line)) {
        size_t at = line.find("pid=");
        // "pid=412 x" gives 412. Zero stands for no pid and must not reach kill, where it would
        // signal the test's own process group.
        pid_t pid = at == std::string::npos ? 0 : atoi(line.c_str() + at + 4);
        if (pid > 0 && isAgent(pid)) {
            ::kill(pid, SIGTERM);
            agents.push_back(pid);
        }
    }
    for (pid_t pid : agents) {
        for (int i = 0; i < 300 && isAgent(pid); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (isAgent(pid))
            ::kill(pid, SIGKILL);
    }
}

NobodysSockets::NobodysSockets(const std::vector<Port> &ports, const std::string &path)
{
    harness::UserIds nobody;
    int ready[2], hold[2];
    if (!harness::lookUpUser("nobody", &nobody) || pipe(ready) != 0 || pipe(hold) != 0)
        return;
    pid_t parent = getpid();
    _pid = fork();
    if (_pid == 0) {
        harness::endWithParent(parent);
        close(ready[0]);
        // If the child kept this write end, its read of the hold pipe below would never see end of
        // file.
        close(hold[1]);
        bool made = harness::becomeUser(nobody);
        for (const Port &p : ports) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr;
            memset(&addr, 0, sizeof addr);
            addr.sin_family = AF_INET;
            addr.sin_port = htons(uint16_t(p.port));
            made = made && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                   (!p.listening || listen(fd, 4) == 0);
        }
        if (!path.empty()) {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr;
            memset(&addr, 0, sizeof addr);
            addr.sun_family = AF_UNIX;
            strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            made = made && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                   listen(fd, 4) == 0;
        }
        char c = made ? 'r' : 'f';
        if (write(ready[1], &c, 1) != 1 || !made)
            _exit(1);
        while (read(hold[0], &c, 1) > 0) {
        }
        if (!path.empty())
            unlink(path.c_str());
        _exit(0);
    }
    // With this end closed, a child that dies without answering gives end of file at the read
    // below instead of a hang.
    close(ready[1]);
    close(hold[0]);
    _hold = hold[1];
    char c = 0;
    _ready = _pid > 0 && read(ready[0], &c, 1) == 1 && c == 'r';
    close(ready[0]);
}

NobodysSockets::~NobodysSockets()
{
    // Closing the pipe is what lets the child leave its loop, so it must come before the wait.
    if (_hold >= 0)
        close(_hold);
    if (_pid > 0)
        waitpid(_pid, nullptr, 0);
}

std::vector<std::string> linesStarting(const std::vector<std::string> &lines,
                                       const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace agenttest
