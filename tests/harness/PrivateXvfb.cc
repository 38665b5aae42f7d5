/*
 * Runs an X server for a test. The constructor forks Xvfb, which picks a display number and writes
 * it to a pipe, and waits for that number; the destructor ends and reaps the server. A failed
 * start leaves _pid at -1, so the destructor does nothing.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Harness.h"

namespace harness {

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& extraArgs) : _pid(-1)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());

    pid_t self = getpid();
    _pid = fork();
    if (_pid == 0) {
        endWithParent(self);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With this end still open here, a server that died early would not show as end of file, and
    // the loop below would wait out its 60 seconds.
    close(fds[1]);
    if (_pid < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    // Read up to the newline, so "12\n" makes the display ":12".
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 60000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "harness: private Xvfb did not start\n");
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
        return;
    }
    _display = ":" + number;
}

PrivateXvfb::~PrivateXvfb()
{
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
}

}  // namespace harness
