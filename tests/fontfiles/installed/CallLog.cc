/*
 * Every wrapper here reports to Step first and only then calls its __real_ counterpart, so the log
 * shows calls attempted, whatever their result. Step counts even while recording is off, and Start
 * leaves the count alone. The state is plain globals without a lock, so wrapped calls must not run
 * on several threads at once.
 */
#include "CallLog.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool gRecording = false;
std::vector<LoggedCall> gCalls;
long gSteps = 0;
long gKillAt = 0;

std::string FdPath(int fd)
{
    // AT_FDCWD is no open descriptor and has no entry under /proc/self/fd; a relative name "a" is
    // therefore logged as "./a".
    if (fd == AT_FDCWD)
        return ".";
    char link[PATH_MAX + 1];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(proc.c_str(), link, PATH_MAX);
    if (n <= 0)
        return "?";
    // readlink writes no terminator; the array's extra byte leaves room for it even when n is
    // PATH_MAX.
    link[n] = '\0';
    return link;
}

std::string AtPath(int dirfd, const char* name)
{
    if (!name)
        return "?";
    if (name[0] == '/')
        return name;
    return FdPath(dirfd) + "/" + name;
}

void Step(const char* op, const std::string& path, const std::string& to = "")
{
    int saved = errno;
    ++gSteps;
    // After KillAtStep(3), two calls run and the third dies here before its real call. SIGKILL
    // cannot be caught, so no exit handlers or stream flushes follow.
    if (gKillAt > 0 && gSteps == gKillAt)
        raise(SIGKILL);
    if (gRecording) {
        gRecording = false;  // the log's own allocations are no steps
        gCalls.push_back({op, path, to});
        gRecording = true;
    }
    errno = saved;
}

} // namespace

namespace calllog {

void Start()
{
    gCalls.clear();
    gRecording = true;
}

std::vector<LoggedCall> Stop()
{
    gRecording = false;
    std::vector<LoggedCall> calls;
    calls.swap(gCalls);
    return calls;
}

long Steps()
{
    return gSteps;
}

void KillAtStep(long n)
{
    gSteps = 0;
    gKillAt = n;
}

} // namespace calllog

extern "C" {

int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);
int __real_unlink(const char* path);
int __real_unlinkat(int dir, const char* path, int flags);
int __real_mkdir(const char* path, mode_t mode);
int __real_mkdirat(int dir, const char* path, mode_t mode);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_close(int fd);
int __real_fclose(FILE* stream);

int __wrap_fsync(int fd)
{
    // The path is looked up at the time of the call, so a file renamed while open appears under
    // its new name.
    Step("fsync", FdPath(fd));
    return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to)
{
    Step("rename", AtPath(AT_FDCWD, from), AtPath(AT_FDCWD, to));
    return __real_rename(from, to);
}

int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to)
{
    Step("rename", AtPath(fromDir, from), AtPath(toDir, to));
    return __real_renameat(fromDir, from, toDir, to);
}

int __wrap_unlink(const char* path)
{
    Step("unlink", AtPath(AT_FDCWD, path));
    return __real_unlink(path);
}

int __wrap_unlinkat(int dir, const char* path, int flags)
{
    Step("unlink", AtPath(dir, path));
    return __real_unlinkat(dir, path, flags);
}

int __wrap_mkdir(const char* path, mode_t mode)
{
    Step("mkdir", AtPath(AT_FDCWD, path));
    return __real_mkdir(path, mode);
}

int __wrap_mkdirat(int dir, const char* path, mode_t mode)
{
    Step("mkdir", AtPath(dir, path));
    return __real_mkdirat(dir, path, mode);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count)
{
    Step("write", "");
    return __real_write(fd, buffer, count);
}

int __wrap_close(int fd)
{
    Step("close", "");
    return __real_close(fd);
}

int __wrap_fclose(FILE* stream)
{
    // A kill at this step comes before the flush, so data still in the stream's buffer is lost.
    Step("fclose", "");
    return __real_fclose(stream);
}

} // extern "C"
