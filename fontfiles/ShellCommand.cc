/*
 * Runs a command in a forked shell whose standard error goes into a pipe. The parent drains the
 * pipe to its end and only then waits for the child, so a talkative command cannot block on a full
 * pipe while the parent waits.
 */
#include "ShellCommand.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const size_t kKeptErrors = 64 * 1024;

// Reads the pipe to its end, keeping the first kKeptErrors bytes: the
// command must never block on a full pipe.
void readAll(int fd, std::string* kept)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        // Stays at 0 once the limit is reached: with 65000 bytes kept, 536 more fit, and later
        // bytes are read but dropped.
        size_t room = kKeptErrors - std::min(kKeptErrors, kept->size());
        kept->append(buffer, std::min(room, static_cast<size_t>(got)));
    }
}

} // namespace

bool ShellCommandResult::succeeded() const
{
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ShellCommandResult::reason() const
{
    if (succeeded())
        return "";
    if (!started)
        return std::string("cannot run /bin/sh: ") + strerror(errorNumber);
    std::string said = errors;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
        said.pop_back();
    if (!said.empty())
        return said;
    if (WIFSIGNALED(status))
        return std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

ShellCommandResult RunShellCommand(const std::string& command)
{
    ShellCommandResult result;
    int errorPipe[2];
    // Both ends close at exec; the copy dup2 makes on standard error does not carry the flag and
    // stays open.
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        result.errorNumber = errno;
        return result;
    }
    pid_t child = fork();
    if (child < 0) {
        result.errorNumber = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        return result;
    }
    if (child == 0) {
        dup2(errorPipe[1], STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    // While the parent held this end open, readAll would never see the end of the pipe.
    close(errorPipe[1]);
    readAll(errorPipe[0], &result.errors);
    close(errorPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            result.errorNumber = errno;
            return result;
        }
    }
    result.started = true;
    result.status = status;
    return result;
}
