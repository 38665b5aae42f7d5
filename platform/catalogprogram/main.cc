// Started as the disc's catalog program, it appends one line to the file
// beside itself named after it with ".calls" added: its arguments and the
// PSRESOURCEPATH it inherited, then exits 0. The line is written whole
// with one write: a caller that waits for it waits for the newline, as the
// file exists a moment before the line is in it.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string line = "args:";
    for (int i = 1; i < argc; i++)
        line += std::string(" ") + argv[i];
    const char* path = getenv("PSRESOURCEPATH");
    line += std::string(" PSRESOURCEPATH=") + (path ? path : "(unset)") + "\n";
    std::string calls = std::string(argv[0]) + ".calls";
    int fd = open(calls.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        perror(calls.c_str());
        return 1;
    }
    close(fd);
    return 0;
}
