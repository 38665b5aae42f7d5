#include "Authority.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dpsagent {

const char* const Authority::kFileName = ".DPSNXauthority";

namespace {

enum class FileState { Read, Missing, Spoilt, Foreign };

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// What lies at path: the secret, nothing, a file of this user's that holds
// no secret or that others may read (to be made afresh), or something that
// is not this user's file at all (a link, another user's, a device).
FileState readFile(const std::string& path, Authority::Secret* secret, std::string* problem)
{
    // Never through a link, and without waiting on a pipe put in its place.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return FileState::Missing;
        *problem = errnoText(path);
        return errno == ELOOP ? FileState::Foreign : FileState::Spoilt;
    }
    struct stat info;
    FileState state = FileState::Read;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        *problem = path + " is not a file of this user's";
        state = FileState::Foreign;
    } else if (info.st_mode & 077) {
        *problem = path + " may be read by other users";
        state = FileState::Spoilt;
    } else {
        char text[64];
        ssize_t n = read(fd, text, sizeof text);
        if (n < 0 || !Authority::parse(std::string(text, size_t(n)), secret)) {
            *problem = path + " holds no secret";
            state = FileState::Spoilt;
        }
    }
    close(fd);
    return state;
}

// Writes a new secret to a file of its own beside path, for linking or
// renaming into place; its name, or empty.
std::string writeTemporary(const std::string& path, const Authority::Secret& secret,
                           std::string* problem)
{
    std::string name = path + "-XXXXXX";
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) {
        *problem = errnoText(path);
        return "";
    }
    std::string text = Authority::text(secret);
    bool written = fchmod(fd, 0600) == 0 &&
                   write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
    if (close(fd) != 0 || !written) {
        *problem = errnoText(name);
        unlink(name.c_str());
        return "";
    }
    return name;
}

}  // namespace

std::string Authority::defaultPath()
{
    // As the client library finds the home: $HOME, else the password entry
    // of $USER, else that of the user.
    std::string home;
    if (const char* variable = std::getenv("HOME"))
        home = variable;
    const passwd* entry = nullptr;
    if (home.empty())
        if (const char* user = std::getenv("USER"); user && *user)
            entry = getpwnam(user);
    if (home.empty() && (entry || (entry = getpwuid(getuid()))))
        home = entry->pw_dir ? entry->pw_dir : "";
    return home.empty() ? "" : home + "/" + kFileName;
}

std::string Authority::text(const Secret& secret)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : secret) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text + "\n";
}

bool Authority::parse(const std::string& text, Secret* secret)
{
    if (text.size() != 2 * kBytes + 1 || text.back() != '\n')
        return false;
    auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < kBytes; ++i) {
        int high = value(text[2 * i]), low = value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*secret)[i] = uint8_t(high << 4 | low);
    }
    return true;
}

bool Authority::load(const std::string& path, std::string* problem)
{
    _path = path;
    _loaded = false;
    if (path.empty()) {
        *problem = "no home directory for " + std::string(kFileName);
        return false;
    }
    FileState state = readFile(path, &_secret, problem);
    if (state == FileState::Read)
        return _loaded = true;
    if (state == FileState::Foreign)
        return false;
    Secret made;
    if (getrandom(made.data(), made.size(), 0) != ssize_t(made.size())) {
        *problem = errnoText("the random source");
        return false;
    }
    std::string temporary = writeTemporary(path, made, problem);
    if (temporary.empty())
        return false;
    // A missing file is made only where none is: another agent starting at
    // the same moment may have made it first, and its secret is the one.
    bool placed = state == FileState::Missing ? link(temporary.c_str(), path.c_str()) == 0
                                               : rename(temporary.c_str(), path.c_str()) == 0;
    int why = errno;
    unlink(temporary.c_str());
    if (placed) {
        _secret = made;
        return _loaded = true;
    }
    if (why == EEXIST && readFile(path, &_secret, problem) == FileState::Read)
        return _loaded = true;
    errno = why;
    *problem = errnoText(path);
    return false;
}

bool Authority::matches(const Secret& offered)
{
    if (_loaded && sameSecret(offered, _secret))
        return true;
    Secret current;
    std::string ignored;
    if (_path.empty() || readFile(_path, &current, &ignored) != FileState::Read)
        return false;
    _secret = current;
    _loaded = true;
    return sameSecret(offered, _secret);
}

bool sameSecret(const Authority::Secret& a, const Authority::Secret& b)
{
    volatile uint8_t differ = 0;
    for (size_t i = 0; i < Authority::kBytes; ++i)
        differ = uint8_t(differ | (a[i] ^ b[i]));
    return differ == 0;
}

}  // namespace dpsagent
