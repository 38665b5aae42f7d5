#include "RunFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRunPrefix[] = "qen-run.";
// Scratch files lie flat in the folder; deeper trees are not ours.
const int kMaxDepth = 8;

bool startsWith(const char* name, const char* prefix)
{
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

// Removes the directory `name` below the directory `parent` and all it
// holds, never following a link; false when anything stays.
bool removeTree(int parent, const char* name, int depth)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool whole = true;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            whole = depth < kMaxDepth && removeTree(fd, entry->d_name, depth + 1) && whole;
        else
            whole = unlinkat(fd, entry->d_name, 0) == 0 && whole;
    }
    closedir(dir);
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 && whole;
}

// Removes the folder when it is one of ours whose run has ended: it is our
// user's, and its lock is free. The lock is held until it is gone, so
// that a start that is making it notices.
bool removeWhenEnded(int parent, const char* name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                   flock(fd, LOCK_EX | LOCK_NB) == 0 && removeTree(parent, name, 0);
    close(fd);
    return removed;
}

} // namespace

int RemoveEndedRunFolders(const std::string& parent)
{
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (startsWith(name, kRunPrefix) && removeWhenEnded(fd, name))
            removed++;
    }
    closedir(dir);
    return removed;
}

bool RunFolder::make(const std::string& parent, std::string* reason)
{
    if (!_path.empty())
        return true;
    RemoveEndedRunFolders(parent);
    // Another start may take a folder for ended in the moment between its
    // making and its locking: one that is gone once locked is made again.
    for (int attempt = 0; attempt < 8; attempt++) {
        std::string made = parent + "/" + kRunPrefix + "XXXXXX";
        if (!mkdtemp(&made[0])) {
            *reason = parent + ": " + strerror(errno);
            return false;
        }
        int lock = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) {
            *reason = made + ": " + strerror(errno);
            if (lock >= 0)
                close(lock);
            rmdir(made.c_str());
            return false;
        }
        struct stat held, named;
        if (fstat(lock, &held) == 0 && lstat(made.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            _path = made;
            _lock = lock;
            _owner = getpid();
            return true;
        }
        close(lock);
    }
    *reason = parent + ": the run's folder was taken away as it was made";
    return false;
}

RunFolder::~RunFolder()
{
    if (_path.empty() || getpid() != _owner)
        return;
    std::string parent = _path.substr(0, _path.rfind('/'));
    std::string name = _path.substr(_path.rfind('/') + 1);
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        removeTree(fd, name.c_str(), 0);
        close(fd);
    }
    close(_lock);
}
