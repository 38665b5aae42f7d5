#include "AgentProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace agenttest {

int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof addr;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string fakeAgentPath()
{
    const char *path = getenv("DPS_FAKE_AGENT");
    return path ? path : "fake_dpsnx_agent";
}

AgentProcess::AgentProcess(int port, const std::vector<std::string> &extra, bool wait)
    : _port(port)
{
    char dir[] = "/tmp/dps-agent-XXXXXX";
    if (!mkdtemp(dir))
        return;
    _dir = dir;
    _log = _dir + "/requests.log";
    std::vector<std::string> args = {fakeAgentPath(), "tcp/" + std::to_string(port), "--log", _log};
    args.insert(args.end(), extra.begin(), extra.end());
    _pid = fork();
    if (_pid == 0) {
        // Nothing of the test's output stays open in the agent, and the
        // agent goes with the test should the test be stopped.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (wait)
        waitFor("Listening", 10000);
}

AgentProcess::~AgentProcess()
{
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
    if (_mark >= all.size())
        return {};
    return std::vector<std::string>(all.begin() + long(_mark), all.end());
}

bool AgentProcess::waitFor(const std::string &prefix, int ms) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        for (const std::string &line : log())
            if (line.rfind(prefix, 0) == 0)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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
