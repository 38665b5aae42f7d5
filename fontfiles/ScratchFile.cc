/*
 * Makes an empty, uniquely named file at construction and keeps only its path, since the
 * descriptor is closed at once. The folder is looked up then, so useDirectory affects only objects
 * made later.
 */
#include "ScratchFile.h"

#include <cerrno>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A program's own folder for the run, when it keeps one.
std::string& chosenDirectory()
{
    static std::string directory;
    return directory;
}

} // namespace

void ScratchFile::useDirectory(const std::string& directory)
{
    chosenDirectory() = directory;
}

ScratchFile::ScratchFile(const char* prefix)
{
    std::error_code error;
    std::filesystem::path directory = chosenDirectory();
    if (directory.empty())
        directory = std::filesystem::temp_directory_path(error);
    if (error)
        directory = "/tmp";
    _path = directory / (std::string(prefix) + "XXXXXX");
    int fd = mkstemp(&_path[0]);
    if (fd < 0) {
        // Never 0, or made() would report success for a file that does not exist.
        _error = errno ? errno : EIO;
        _path.clear();
        return;
    }
    close(fd);
}

ScratchFile::~ScratchFile()
{
    remove();
}

// Clearing the path makes a second call, or the destructor after it, do nothing.
void ScratchFile::remove()
{
    if (!_path.empty())
        unlink(_path.c_str());
    _path.clear();
}
