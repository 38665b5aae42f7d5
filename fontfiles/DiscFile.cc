/*
 * Opens a file first and only then decides whether it may be used. The root is resolved, the path
 * is opened through OpenRegularFile, and the file's location is taken from the descriptor and
 * compared with that root. Both failure helpers return -1, so their result goes straight back to
 * the caller.
 */
#include "DiscFile.h"

#include "FileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Refuse(std::string* reason, bool* refused, const char* text, int error)
{
    *reason = text;
    if (refused)
        *refused = true;
    errno = error;
    return -1;
}

int Fail(std::string* reason)
{
    *reason = strerror(errno);
    return -1;
}

std::string RealPath(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    free(real);
    return result;
}

// Where the open file really is, links resolved at the moment it was opened.
std::string OpenedPath(int fd, const std::string& path)
{
    char link[PATH_MAX + 1];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(proc.c_str(), link, PATH_MAX);
    if (n > 0 && link[0] == '/') {
        link[n] = '\0';
        return link;
    }
    return RealPath(path);
}

bool Inside(const std::string& root, const std::string& path)
{
    // The general test would look for a second slash after "/", so this root is handled apart; an
    // empty path is one that could not be resolved.
    if (root == "/")
        return !path.empty();
    // With root "/disc", "/disc/a" passes but "/disc2/a" fails, since its byte 5 is '2'; the root
    // itself is too short.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

} // namespace

int OpenDiscFile(const std::string& discRoot, const std::string& path, off_t* size,
                 std::string* reason, bool* refused)
{
    *size = 0;
    if (refused)
        *refused = false;
    std::string root = RealPath(discRoot);
    if (root.empty())
        return Fail(reason);

    struct stat st;
    int fd = OpenRegularFile(path.c_str(), &st);
    if (fd < 0)
        return errno == EINVAL || errno == EISDIR
                   ? Refuse(reason, refused, "is not a regular file", EINVAL)
                   : Fail(reason);
    if (!Inside(root, OpenedPath(fd, path))) {
        close(fd);
        return Refuse(reason, refused, "leads outside the disc", EACCES);
    }
    *size = st.st_size;
    return fd;
}

bool DiscNameExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
