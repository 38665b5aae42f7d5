#include "BenchServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace bench {

namespace {

int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    socklen_t length = sizeof addr;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int outFd)
{
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(outFd >= 0 ? outFd : devnull, 1);
        dup2(devnull, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool canConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

} // namespace

Server::Server() : _xserver("1024x768x24")
{
    if (!_xserver.started())
        return;
    _display = _xserver.name();
    _port = freePort();
    // The agent keeps running between the benchmark's own clients.
    _agent = spawn({DPS_AGENT_PATH, "tcp/" + std::to_string(_port), "-wait", "-1", "-idle", "-1",
                    "-display", _display},
                   {}, -1);
    for (int i = 0; i < 500 && !canConnect(_port); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The agent goes before its X server does.
Server::~Server()
{
    if (_agent > 0) {
        kill(_agent, SIGTERM);
        waitpid(_agent, nullptr, 0);
    }
}

std::string Server::agentSpec() const
{
    return "unix/:" + std::to_string(_port);
}

bool runQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    pid_t pid = spawn(argv, env, -1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
