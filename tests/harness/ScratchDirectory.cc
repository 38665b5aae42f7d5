#include "ScratchDirectory.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace harness {

std::string temporaryPattern(const std::string& tag)
{
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error)
        base = "/tmp";
    return base / (tag + "-XXXXXX");
}

ScratchDirectory::ScratchDirectory(const std::string& tag)
{
    std::string pattern = temporaryPattern(tag);
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp " + pattern + ": " + strerror(errno));
    _path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // A test may have taken the write permission from a directory inside.
    std::error_code error;
    for (fs::recursive_directory_iterator it(_path, error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(_path, error);
}

} // namespace harness
