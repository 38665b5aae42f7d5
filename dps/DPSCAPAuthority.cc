// The user's authority for agents: a secret kept in ~/.DPSNXauthority, a
// file only the user may read, which the user's agents make and which this
// library gives in its set-up to an agent that it has seen runs as this
// user on this machine (an agent by TCP serves none without it). It is
// never given to any other peer, and never written anywhere else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "DPSCAP.h"

namespace {

int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

int DPSCAPReadAuthority(unsigned char secret[DPSCAP_AUTHORITY_BYTES])
{
    std::string home = DPSHomeDirectory();
    if (home.empty())
        return -1;
    std::string path = home + "/" + DPSCAP_AUTHORITY_FILE;
    // Only a file of this user's that nobody else may read; never through a
    // link, nor waiting on a pipe put in its place.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    char text[2 * DPSCAP_AUTHORITY_BYTES + 2];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & 077))
        n = read(fd, text, sizeof text);
    close(fd);
    if (n != 2 * DPSCAP_AUTHORITY_BYTES + 1 || text[n - 1] != '\n')
        return -1;
    unsigned char value[DPSCAP_AUTHORITY_BYTES];
    for (int i = 0; i < DPSCAP_AUTHORITY_BYTES; i++) {
        int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        value[i] = static_cast<unsigned char>(high << 4 | low);
    }
    for (int i = 0; i < DPSCAP_AUTHORITY_BYTES; i++)
        secret[i] = value[i];
    return 0;
}
