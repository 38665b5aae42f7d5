/*
 * Forks an Xvfb, reads the display number it reports through a pipe, and leaves the name empty if
 * none arrives; the destructor terminates and reaps the child.
 */
#include "BenchDisplay.h"
#include "BenchKit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

PrivateDisplay::PrivateDisplay(const std::string& screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_t self = getpid();
    _pid = fork();
    if (_pid == 0) {
        EndWithParent(self);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        close(fds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-screen", "0",
               screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Unless the parent drops its write end, a server that exits early would never give end of
    // file, and the read would wait out the 15 seconds.
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    while (_pid > 0 && poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // Reading "99" and a newline gives ":99".
    if (!number.empty())
        _name = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
}

} // namespace bench
