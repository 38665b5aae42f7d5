#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Harness.h"

extern char** environ;

namespace harness {

void endWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        env.push_back(*e);
    for (const std::string& change : changes) {
        std::string name = change.substr(0, change.find('='));
        for (auto it = env.begin(); it != env.end();) {
            if (it->compare(0, name.size() + 1, name + "=") == 0)
                it = env.erase(it);
            else
                ++it;
        }
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

namespace {
// Waits for the child and records how it ended.
void collectStatus(pid_t pid, ChildResult* result)
{
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result->exited = true;
        result->exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result->signal = WTERMSIG(status);
    }
}

// Feeds the child its input and collects what it writes until it closes its
// output, or kills it when timeoutSeconds have passed; then waits for it.
// Closes both descriptors (in may be -1).
void exchange(pid_t pid, int out, int in, const std::string& input, int timeoutSeconds,
              ChildResult* result)
{
    // A child that stops reading its input must not kill the test with SIGPIPE.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    size_t written = 0;
    if (input.empty() && in >= 0) {
        close(in);
        in = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool outputOpen = true;
    while (outputOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            result->timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        int n = poll(fds, in >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            char buffer[4096];
            ssize_t got = read(out, buffer, sizeof buffer);
            if (got > 0)
                result->output.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                outputOpen = false;
        }
        if (in >= 0 && fds[1].revents) {
            ssize_t put = write(in, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<size_t>(put);
            if (put < 0 || written == input.size()) {
                close(in);
                in = -1;
            }
        }
    }
    close(out);
    if (in >= 0)
        close(in);

    sigaction(SIGPIPE, &previous, nullptr);

    collectStatus(pid, result);
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(&s[0]);
    result.push_back(nullptr);
    return result;
}
}

ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutSeconds, const std::string& input)
{
    ChildResult result;
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(environment);

    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        return result;
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        endWithParent(self);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execvpe(argp[0], argp.data(), envp.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argp[0], std::strerror(errno));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    if (pid < 0) {
        close(out[0]);
        close(in[1]);
        return result;
    }

    exchange(pid, out[0], in[1], input, timeoutSeconds, &result);
    return result;
}

pid_t startChild(const std::vector<std::string>& argv, const std::string& outputFile)
{
    std::vector<std::string> args = argv;
    std::vector<char*> argp = pointers(args);
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        endWithParent(self);
        int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execvp(argp[0], argp.data());
        std::fprintf(stderr, "cannot run %s: %s\n", argp[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

ChildResult runForked(const std::function<std::string()>& fn, int timeoutSeconds)
{
    ChildResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    pid_t self = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        endWithParent(self);
        close(fds[0]);
        std::string text = fn();
        for (size_t written = 0; written < text.size();) {
            ssize_t put = write(fds[1], text.data() + written, text.size() - written);
            if (put <= 0)
                _exit(1);
            written += static_cast<size_t>(put);
        }
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return result;
    }
    exchange(pid, fds[0], -1, "", timeoutSeconds, &result);
    return result;
}

ChildResult runSelfAs(const std::string& user, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeoutSeconds)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ChildResult();
    self[n] = '\0';
    // runuser sets HOME and the like for the user: env passes them on as they are.
    std::vector<std::string> argv = {"runuser", "-u", user, "--", "env", "-i"};
    for (const std::string& variable : childEnvironment(env))
        argv.push_back(variable);
    argv.push_back(self);
    argv.insert(argv.end(), args.begin(), args.end());
    return runChild(argv, {}, timeoutSeconds);
}

}  // namespace harness
