/*
 * Replaces whole files by writing a locked temporary beside the old one and renaming it over, and
 * reads files into strings. ReplaceFileContents runs the full path: pending folder syncs, clean-up
 * of abandoned temporaries, then FileReplacement's Create, WriteAll, Commit and a folder sync. The
 * flock on a temporary tells a working writer from a dead one, so CreateLocked and
 * RemoveLeftoverTemporaries depend on the same lock. RewriteUserFile tries this path first and may
 * fall back to RewriteInPlace. errno carries the reason for a failure, so it is saved around
 * clean-up that could overwrite it.
 */
#include "ReplaceFile.h"

#include "FileUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// IsTemporaryName relies on both values: a name is exactly 5 + 10 = 15 characters. After a change
// to either, clean-up no longer recognises temporaries left under the old form.
const char kTemporaryPrefix[] = ".qen-";
const int kRandomLetters = 10;

std::string TemporaryName()
{
    static const char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLetters];
    // A short or failed getrandom falls back to rand(). A repeated name costs only a retry, since
    // O_EXCL and mkdirat refuse one already taken.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(rand());
    }
    std::string name = kTemporaryPrefix;
    // sizeof letters counts the closing null, so the divisor is 62: byte 200 gives index 14, the
    // letter o.
    for (unsigned char b : bytes)
        name += letters[b % (sizeof letters - 1)];
    return name;
}

// Only names this code makes: a user's own ".qen-notes" is never taken.
bool IsTemporaryName(const char* name)
{
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (strncmp(name, kTemporaryPrefix, prefix) != 0 || strlen(name) != prefix + kRandomLetters)
        return false;
    for (const char* p = name + prefix; *p; ++p) {
        if (!isalnum(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// Differs from -1 so that CreateLocked retries without looking at errno.
const int kLostRace = -2;

// Makes a new entry in `folder` under a fresh temporary name with `make`
// (which returns a descriptor, -1 with errno set, or kLostRace for an entry
// removed before it could be opened), then locks it for as long as it is
// open. Another writer's clean-up may take the entry for a leftover in the
// moment before the lock is held and remove it; the name is checked once the
// lock is held and a fresh one tried if it is gone.
template <typename Make>
int CreateLocked(int folder, std::string* name, Make make)
{
    for (int tries = 0; tries < 100; ++tries) {
        *name = TemporaryName();
        int fd = make(*name);
        if (fd == kLostRace || (fd < 0 && errno == EEXIST))
            continue;
        if (fd < 0)
            return -1;
        // Waits while a clean-up holds the lock. By the time the lock is granted the name may be
        // gone, which the check below finds out.
        if (flock(fd, LOCK_EX) != 0) {
            int saved = errno;
            close(fd);
            errno = saved;
            return -1;
        }
        // The name must still lead to the very file that is locked, so both device and inode
        // number are compared.
        struct stat held, named;
        if (fstat(fd, &held) == 0 &&
            fstatat(folder, name->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// The plain files of a directory of temporaries, then the directory.
void RemoveDirectoryAt(int parent, const std::string& name, int fd)
{
    // closedir closes the descriptor it was given, so it gets a duplicate: fd itself must stay
    // open for unlinkat and to hold the lock.
    int copy = dup(fd);
    if (copy >= 0) {
        if (DIR* dir = fdopendir(copy)) {
            while (dirent* entry = readdir(dir)) {
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    unlinkat(fd, entry->d_name, 0);
            }
            closedir(dir);
        } else {
            close(copy);
        }
    }
    // Succeeds only on an empty directory, so one that still holds a subdirectory stays.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Splits at the last slash: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a bare "b"
// gives "." and "b".
std::string Parent(const std::string& path, std::string* name)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *name = path;
        return ".";
    }
    *name = path.substr(slash + 1);
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

int WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return 0;
        }
        // After a short write of 300 bytes out of 1000, p moves on by 300 and 700 are left for the
        // next turn.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 1;
}

int CopyDescriptor(int input, int output, bool* outputFailed)
{
    *outputFailed = false;
    char block[65536];
    for (;;) {
        ssize_t n = read(input, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            return 1;
        if (!WriteAll(output, block, static_cast<size_t>(n))) {
            *outputFailed = true;
            return 0;
        }
    }
}

// A limit of 10000 allows a first read of 8192 bytes and, if that is full, a second of 1808.
// Reaching the limit returns 1, just as the end of the file does.
int ReadDescriptorContents(int fd, size_t limit, std::string* contents)
{
    char buffer[8192];
    while (limit > 0) {
        ssize_t n = read(fd, buffer, limit < sizeof buffer ? limit : sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        contents->append(buffer, static_cast<size_t>(n));
        limit -= static_cast<size_t>(n);
    }
    return 1;
}

int ReadFileContents(const std::string& path, std::string* contents)
{
    struct stat st;
    int fd = OpenRegularFile(path.c_str(), &st);
    if (fd < 0)
        return 0;
    // Room for the whole file at once; one that grows meanwhile is read on.
    contents->reserve(contents->size() + static_cast<size_t>(st.st_size));
    int read = ReadDescriptorContents(fd, SIZE_MAX, contents);
    int saved = errno;
    close(fd);
    errno = saved;
    return read;
}

int ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode,
                        ReplaceMode how)
{
    // Folders noted earlier in the run are synced before this file changes, so entries it may name
    // are on disk first. If that fails, the file is left untouched.
    if (!RunFolderSyncs().SyncAll())
        return 0;
    struct stat old;
    // The mask drops the file type and keeps the permission, set-id and sticky bits. When stat
    // fails, the caller's mode stands.
    if (how == ReplaceMode::KeepExisting && stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;

    std::string name;
    std::string parent = Parent(path, &name);
    int folder = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    RemoveLeftoverTemporaries(folder);
    bool ok;
    {
        // The inner block ends the replacement before the folder is closed: its destructor may
        // need that descriptor to unlink the temporary file.
        FileReplacement replacement(folder, name);
        ok = replacement.Create() &&
             WriteAll(replacement.fd(), contents.data(), contents.size()) &&
             replacement.Commit(mode) && SyncFolder(folder);
    }
    int saved = errno;
    close(folder);
    errno = saved;
    return ok ? 1 : 0;
}

FileReplacement::FileReplacement(int folder, std::string name)
    : folder_(folder), name_(std::move(name))
{
}

FileReplacement::~FileReplacement()
{
    int saved = errno;
    Discard();
    errno = saved;
}

bool FileReplacement::Create()
{
    // Lets Create be called again on the same object: an earlier temporary is dropped first.
    Discard();
    fd_ = CreateLocked(folder_, &temporary_, [this](const std::string& name) {
        // Mode 0600 keeps the contents private until Commit sets the final mode.
        return openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
    });
    if (fd_ < 0)
        temporary_.clear();
    return fd_ >= 0;
}

// The order matters: fchmod comes before fsync so that the mode reaches the disk with the data,
// and fsync before renameat so that the final name does not lead to data a crash could lose.
// Without a successful Create it fails with EBADF.
bool FileReplacement::Commit(mode_t mode)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The lock is held until the new file has its name: until then a
    // writer's clean-up must not take it for a leftover.
    bool ok = fchmod(fd_, mode) == 0 && fsync(fd_) == 0 &&
              renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps Discard from unlinking it.
    temporary_.clear();
    close(fd_);
    fd_ = -1;
    return true;
}

// Unlinks before closing, so the lock covers the name until it is gone. With nothing to drop it
// does nothing, so repeated calls are harmless.
void FileReplacement::Discard()
{
    if (!temporary_.empty())
        unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

int SyncFolder(int folder)
{
    return fsync(folder) == 0 ? 1 : 0;
}

FolderSyncs::~FolderSyncs()
{
    int saved = errno;
    SyncAll();
    errno = saved;
}

// Folders are matched by device and inode, so one folder opened twice or reached by another path
// gets a single entry.
void FolderSyncs::Note(int folder)
{
    struct stat st;
    if (fstat(folder, &st) != 0)
        return;
    for (const Entry& entry : entries_) {
        if (entry.device == st.st_dev && entry.inode == st.st_ino)
            return;
    }
    int fd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        entries_.push_back({st.st_dev, st.st_ino, fd});
}

// Goes on after a failure so that the other folders still get their sync. The list is emptied
// either way, so a later call does not try a failed folder again.
int FolderSyncs::SyncAll()
{
    int ok = 1;
    int first = 0;
    for (const Entry& entry : entries_) {
        if (!SyncFolder(entry.fd) && ok) {
            ok = 0;
            first = errno;
        }
        close(entry.fd);
    }
    entries_.clear();
    if (!ok)
        errno = first;
    return ok;
}

// Built on the first call and destroyed at a normal exit, which runs the last sync; _exit or a
// fatal signal skips it.
FolderSyncs& RunFolderSyncs()
{
    static FolderSyncs syncs;
    return syncs;
}

void RemoveLeftoverTemporaries(int folder)
{
    int saved = errno;
    std::vector<std::string> names;
    int copy = dup(folder);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            close(copy);
        errno = saved;
        return;
    }
    // Names are gathered first and removed afterwards, so that the directory does not change while
    // readdir walks it.
    while (dirent* entry = readdir(dir)) {
        if (IsTemporaryName(entry->d_name))
            names.push_back(entry->d_name);
    }
    closedir(dir);

    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_uid != geteuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        bool directory = S_ISDIR(st.st_mode);
        // The entry may change between fstatat and openat: O_NOFOLLOW then refuses a link, and
        // O_NONBLOCK keeps a pipe from blocking the open.
        int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0);
        int fd = openat(folder, name.c_str(), flags);
        if (fd < 0)
            continue;
        // A writer at work holds its lock; a killed one holds none.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (directory)
                RemoveDirectoryAt(folder, name, fd);
            else
                unlinkat(folder, name.c_str(), 0);
        }
        close(fd);
    }
    errno = saved;
}

std::string MakeTemporaryDirectory(const std::string& parentPath, int* fd)
{
    *fd = -1;
    int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return "";
    RemoveLeftoverTemporaries(parent);
    std::string name;
    int dir = CreateLocked(parent, &name, [parent](const std::string& candidate) {
        if (mkdirat(parent, candidate.c_str(), 0700) != 0)
            return -1;
        int opened = openat(parent, candidate.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0 && errno == ENOENT)
            return kLostRace;  // a clean-up took it for a leftover
        if (opened < 0) {
            // CreateLocked takes EEXIST for a name in use and would try again, so that value is
            // turned into EIO.
            int saved = errno;
            unlinkat(parent, candidate.c_str(), AT_REMOVEDIR);
            errno = saved == EEXIST ? EIO : saved;
        }
        return opened;
    });
    int saved = errno;
    close(parent);
    errno = saved;
    if (dir < 0)
        return "";
    *fd = dir;
    return (parentPath == "/" ? "" : parentPath) + "/" + name;
}

// Takes over fd and closes it after the removal, so the directory stays locked until then.
void RemoveTemporaryDirectory(const std::string& path, int fd)
{
    if (fd < 0 || path.empty())
        return;
    int saved = errno;
    std::string name;
    std::string parentPath = Parent(path, &name);
    int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        RemoveDirectoryAt(parent, name, fd);
        close(parent);
    }
    close(fd);
    errno = saved;
}

int ReadSettingsText(const std::string& path, size_t limit, std::string* contents)
{
    // Not blocking in open: a pipe with no writer would wait for one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (static_cast<unsigned long long>(st.st_size) > limit)
        error = EFBIG;
    // Gathered apart from *contents, which therefore stays unchanged on failure.
    std::string text;
    char buffer[8192];
    // A file of exactly limit bytes passes. With a limit of 100, 90 bytes held and 20 more read
    // make 110, which ends in EFBIG.
    while (error == 0) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if (text.size() + static_cast<size_t>(n) > limit)
            error = EFBIG;  // it grew since fstat
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (error != 0) {
        errno = error;
        return 0;
    }
    contents->append(text);
    return 1;
}

namespace {

// Where a path's chain of symbolic links ends, the last name possibly one
// that does not exist yet. False, with ELOOP, for a chain that goes round.
bool FollowLinks(const std::string& path, std::string* target)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = current;
            return true;
        }
        // One byte more than the reported length: a result that fills the buffer may have been cut
        // and is refused. Some file systems report 0 for a link, hence the 255.
        std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(current.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<size_t>(n) >= text.size()) {
            errno = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string next(text.data(), static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "/a/b" pointing to "c/d"
        // leads to "/a/c/d".
        if (next[0] != '/') {
            std::string name;
            std::string folder = Parent(current, &name);
            next = (folder == "/" ? "" : folder) + "/" + next;
        }
        current = next;
    }
    errno = ELOOP;
    return false;
}

int RewriteInPlace(const std::string& path, const std::string& contents, mode_t mode,
                   ReplaceMode how)
{
    // Without O_TRUNC the old bytes survive until the file has proved regular. New bytes then go
    // over them and ftruncate drops the tail: 60 written over 100 leave 60.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        ok = false;
    }
    ok = ok && WriteAll(fd, contents.data(), contents.size()) &&
         ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && fsync(fd) == 0;
    // Only its owner may change the mode of a file written in place.
    if (ok && how == ReplaceMode::Set && (st.st_mode & 07777) != mode && st.st_uid == geteuid())
        ok = fchmod(fd, mode) == 0;
    int saved = errno;
    // close can be the first to report a failed write, so it counts unless an earlier error is
    // already kept.
    if (close(fd) != 0 && ok) {
        saved = errno;
        ok = false;
    }
    errno = saved;
    return ok ? 1 : 0;
}

} // namespace

int RewriteUserFile(const std::string& path, const std::string& contents, mode_t mode,
                    ReplaceMode how)
{
    std::string target;
    if (!FollowLinks(path, &target))
        return 0;
    if (ReplaceFileContents(target, contents, mode, how))
        return 1;
    int refused = errno;
    struct stat st;
    // Only these three refusals, on a target that exists, lead to writing in place. After ENOSPC,
    // for instance, the call fails here rather than risk the old contents.
    bool folderRefused = refused == EACCES || refused == EPERM || refused == EROFS;
    if (!folderRefused || stat(target.c_str(), &st) != 0) {
        errno = refused;
        return 0;
    }
    return RewriteInPlace(target, contents, mode, how);
}
