/*
 * Runs programs and functions in child processes and gathers their output and exit status.
 * runChild and runForked fork with pipes and leave the rest to exchange, which moves the data and
 * then reaps the child; startChild returns the pid without waiting. runForkedAs wraps its function
 * in a change of user, while runSelfAs prepares a folder and builds a runuser command line for
 * runChild. The program started that way finds the folder through an environment variable, which
 * handedFile reads.
 */
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Harness.h"
#include "ScratchDirectory.h"

extern char** environ;

namespace harness {

void endWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Checked after the prctl: a parent that died between the fork and that call would send no
    // signal, but its child has another parent pid by now.
    if (getppid() != parent)
        _exit(1);
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        env.push_back(*e);
    for (const std::string& change : changes) {
        // Without a '=' find gives npos, so the whole string is the name.
        std::string name = change.substr(0, change.find('='));
        for (auto it = env.begin(); it != env.end();) {
            // The '=' is part of the comparison, so a change to HOME leaves HOMEDIR=/x alone.
            // Erasing before adding also lets a later change to the same name win over an earlier
            // one.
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
    // An exit with status 3 gives exited and exitCode 3; a death by SIGKILL gives signal 9, with
    // exited false and exitCode still -1.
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
    // The disposition belongs to the whole process, hence the restoring call below. The child is
    // already forked and keeps its own.
    sigaction(SIGPIPE, &ignore, &previous);
    size_t written = 0;
    // With nothing to send, closing the pipe at once gives the child end of file on its input.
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
            // What was read so far stays in the output, and collectStatus below still reaps the
            // killed child.
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        int n = poll(fds, in >= 0 ? 2 : 1, static_cast<int>(left));
        // An interrupted wait is no failure: the loop goes round and works out the time left
        // afresh.
        if (n < 0 && errno != EINTR)
            break;
        // Any event counts, not just POLLIN: once the writers have closed, poll may report POLLHUP
        // alone, and the read of 0 bytes is what ends the loop.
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
            // Closing after the last byte is how the child learns that its input is complete. A
            // write error, such as EPIPE from a child that closed its input, drops the rest; the
            // output is still collected.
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

// The result points into the strings themselves, so they must outlive it and stay unchanged. The
// null at the end is what the exec calls require.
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
    // Copies, since exec wants writable char pointers. They are made before the fork, so the child
    // need not build them.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(environment);

    int out[2], in[2];
    // Close-on-exec keeps the pipe ends out of the program run. Were it to hold the write end of
    // its own input, it would not see end of file there. The dup2 copies on 0, 1 and 2 do not
    // inherit the flag.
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
        // Descriptor 2 is the pipe by now, so this message arrives in the caller's output, with
        // exit code 127 as a shell gives for a command not found.
        std::fprintf(stderr, "cannot run %s: %s\n", argp[0], std::strerror(errno));
        _exit(127);
    }
    // The parent's copy of the write end must go, or exchange would wait for an end of file that
    // its own process holds back.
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
        // If the file cannot be opened, the child runs on with the output descriptors it
        // inherited.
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
        // The returned text travels through the pipe and becomes the result's output. What fn
        // prints itself goes to the inherited stdout and stderr instead.
        std::string text = fn();
        for (size_t written = 0; written < text.size();) {
            ssize_t put = write(fds[1], text.data() + written, text.size() - written);
            // Exit code 1 tells a text cut short from one written whole, which ends with 0.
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

bool lookUpUser(const std::string& user, UserIds* ids)
{
    // The entry lies in storage that later password lookups may overwrite, so the ids are copied
    // out. On failure ids is left as it was.
    struct passwd* entry = getpwnam(user.c_str());
    if (!entry)
        return false;
    ids->uid = entry->pw_uid;
    ids->gid = entry->pw_gid;
    return true;
}

bool becomeUser(const UserIds& ids)
{
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Setting real, effective and saved ids together leaves no way back. A failure midway
    // keeps the steps already done.
    return setgroups(0, nullptr) == 0 && setresgid(ids.gid, ids.gid, ids.gid) == 0 &&
           setresuid(ids.uid, ids.uid, ids.uid) == 0;
}

ChildResult runForkedAs(const std::string& user, const std::function<std::string()>& fn,
                        int timeoutSeconds)
{
    // Looked up here: the copy may not call what takes the locks of threads
    // it does not have.
    UserIds ids;
    if (!lookUpUser(user, &ids)) {
        ChildResult failed;
        failed.output = "runForkedAs: no user " + user;
        return failed;
    }
    return runForked(
        [&]() -> std::string {
            // This text returns like any result of fn, with exit code 0, so a caller must look at
            // the output to notice it.
            if (!becomeUser(ids))
                return "runForkedAs: cannot become " + user + ": " + std::strerror(errno);
            return fn();
        },
        timeoutSeconds);
}

namespace {

// Names the variable through which runSelfAs tells the program it starts where the folder is.
const char kHandedFolder[] = "HARNESS_HANDED_FOLDER";

// The folder runSelfAs makes for the other user, removed with all it holds
// however the run ends.
struct HandedFolder {
    // Empty until mkdtemp has succeeded, so an earlier return removes nothing.
    std::string path;
    ~HandedFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// A copy of the file in the folder, owned by the user, with the mode given.
bool handOver(const std::string& from, const std::string& folder, uid_t uid, gid_t gid,
              mode_t mode, std::string* problem)
{
    // Just the last path component is kept: /a/b/lib.so becomes lib.so in the folder. Two files of
    // the same name would share one copy, the later replacing the earlier.
    std::string to = folder + "/" + std::filesystem::path(from).filename().string();
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        *problem = "cannot copy " + from + ": " + error.message();
        return false;
    }
    if (chown(to.c_str(), uid, gid) != 0 || chmod(to.c_str(), mode) != 0) {
        *problem = "cannot hand over " + to + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

ChildResult runSelfAs(const std::string& user, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, int timeoutSeconds,
                      const std::vector<std::string>& files)
{
    ChildResult failed;
    struct passwd* entry = getpwnam(user.c_str());
    if (!entry) {
        failed.output = "runSelfAs: no user " + user;
        return failed;
    }
    uid_t uid = entry->pw_uid;
    gid_t gid = entry->pw_gid;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        failed.output = std::string("runSelfAs: /proc/self/exe: ") + std::strerror(errno);
        return failed;
    }
    // readlink adds no terminator; the size passed above left one byte for it.
    self[n] = '\0';

    // In /tmp, which every user may enter, whatever TMPDIR names.
    HandedFolder folder;
    std::string pattern = "/tmp/harness-" + user + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        failed.output = "runSelfAs: mkdtemp " + pattern + ": " + std::strerror(errno);
        return failed;
    }
    // Set as soon as the folder exists, so that each return below removes it.
    folder.path = pattern;
    listOutsideFolder(folder.path);
    const std::string home = folder.path + "/home", tmp = folder.path + "/tmp";
    for (const std::string& dir : {home, tmp})
        if (mkdir(dir.c_str(), 0700) != 0 || chown(dir.c_str(), uid, gid) != 0) {
            failed.output = "runSelfAs: " + dir + ": " + std::strerror(errno);
            return failed;
        }
    // mkdtemp makes the folder with mode 0700, so the user can enter it only as its owner.
    if (chown(folder.path.c_str(), uid, gid) != 0) {
        failed.output = "runSelfAs: chown " + folder.path + ": " + std::strerror(errno);
        return failed;
    }
    std::string problem;
    if (!handOver(self, folder.path, uid, gid, 0700, &problem)) {
        failed.output = "runSelfAs: " + problem;
        return failed;
    }
    for (const std::string& file : files)
        if (!handOver(file, folder.path, uid, gid, 0600, &problem)) {
            failed.output = "runSelfAs: " + problem;
            return failed;
        }

    // A handed library is found there first, not in the build tree (RUNPATH),
    // so that a program and a plug-in it loads share the one copy.
    const char* libraries = getenv("LD_LIBRARY_PATH");
    // With /a set before, the library path becomes folder:/a. With none set no colon is added,
    // since the loader reads an empty entry as the current directory.
    std::vector<std::string> changes = {
        "HOME=" + home, "TMPDIR=" + tmp, std::string(kHandedFolder) + "=" + folder.path,
        "LD_LIBRARY_PATH=" + folder.path + (libraries && *libraries ? std::string(":") + libraries : "")};
    // Appended last because childEnvironment lets later changes win: a HOME in env replaces the
    // one above.
    changes.insert(changes.end(), env.begin(), env.end());
    // runuser sets HOME and the like for the user: the environment goes on as
    // it is. The test's own folder may be closed to the user too.
    std::vector<std::string> argv = {"runuser", "-u", user, "--", "env", "-i", "-C", folder.path};
    // env -i starts from nothing and takes these NAME=value arguments as the whole environment,
    // which undoes what runuser changed. They must precede the program's path.
    for (const std::string& variable : childEnvironment(changes))
        argv.push_back(variable);
    argv.push_back(folder.path + "/" + std::filesystem::path(self).filename().string());
    argv.insert(argv.end(), args.begin(), args.end());
    return runChild(argv, {}, timeoutSeconds);
}

std::string handedFile(const std::string& path)
{
    const char* folder = getenv(kHandedFolder);
    if (!folder || !*folder)
        return path;
    std::string copy = std::string(folder) + "/" + std::filesystem::path(path).filename().string();
    // A file that was not handed over has no copy there and keeps its own path.
    return access(copy.c_str(), F_OK) == 0 ? copy : path;
}

}  // namespace harness
