// with-private-tmpdir PROGRAM [ARGS...]: runs a test program (it becomes
// this process) with TMPDIR naming a folder of its own, made below $TMPDIR
// (else /tmp), which is removed once the program and every process it
// started that inherited the folder's guard have ended: also after a crash,
// a watchdog or CTest's timeout, which run no clean-up of the test's own;
// with it go the folders the test listed as its own in /tmp.
//
// The folder is removed by a sweeper in a session of its own, which no
// signal to the test's process group reaches and which the test never
// waits for; it holds none of the test's descriptors, so CTest sees the
// test's output end with the test.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// Everything below path, also what a test left without write permission.
void removeTree(const std::string& path)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied,
                                             error),
         end;
         !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path, error);
}

// In the grandchild: waits until no process holds the guard's write end,
// then removes the folder.
[[noreturn]] void sweep(int guard, const std::string& folder)
{
    setsid();
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        signal(s, SIG_IGN);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = 0; fd <= 2; ++fd)
        if (null >= 0)
            dup2(null, fd);
    // Nothing of the test's but the guard's read end.
    if (DIR* open = opendir("/proc/self/fd")) {
        int own = dirfd(open);
        while (dirent* entry = readdir(open)) {
            int fd = atoi(entry->d_name);
            if (fd > 2 && fd != guard && fd != own)
                close(fd);
        }
        closedir(open);
    }
    char byte;
    while (read(guard, &byte, 1) != 0 && errno == EINTR)
        ;
    // What the test made for another user in /tmp goes with it.
    for (const std::string& outside : harness::outsideFoldersOf(folder))
        removeTree(outside);
    removeTree(folder);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: with-private-tmpdir program [args...]\n");
        return 2;
    }
    const char* base = getenv("TMPDIR");
    std::string name = fs::path(argv[1]).filename().string();
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        std::fprintf(stderr, "with-private-tmpdir: mkdtemp %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // Open to every user as /tmp is: tests run parts of themselves as nobody.
    chmod(pattern.c_str(), 01777);

    int guard[2];
    if (pipe(guard) != 0) {
        std::perror("with-private-tmpdir: pipe");
        removeTree(pattern);
        return 1;
    }
    pid_t child = fork();
    if (child < 0) {
        std::perror("with-private-tmpdir: fork");
        removeTree(pattern);
        return 1;
    }
    if (child == 0) {
        // Twice, so that the sweeper is no child of the test.
        close(guard[1]);
        if (fork() == 0)
            sweep(guard[0], pattern);
        _exit(0);
    }
    close(guard[0]);
    waitpid(child, nullptr, 0);
    // The write end stays open across exec: the test and what it starts hold
    // it. Out of the way of the low numbers a test's own files take.
    int high = fcntl(guard[1], F_DUPFD, 200);
    if (high >= 0) {
        close(guard[1]);
        guard[1] = high;
    }
    setenv("TMPDIR", pattern.c_str(), 1);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "with-private-tmpdir: cannot run %s: %s\n", argv[1],
                 std::strerror(errno));
    return 127;
}
