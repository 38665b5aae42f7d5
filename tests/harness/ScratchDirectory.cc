/*
 * Creates uniquely named directories for tests and deletes them with their contents. A name
 * pattern is built first, mkdtemp turns it into a directory, and a directory that fell outside
 * $TMPDIR is then noted in a list file inside $TMPDIR. That list holds one path per line and is
 * read back by outsideFoldersOf, so that a clean-up running after the test can find such
 * directories even when no destructor ran.
 */
#include "ScratchDirectory.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace harness {

namespace {

// Whether a user other than the owner may pass through every folder down to
// and into this one.
bool othersPassThrough(fs::path folder)
{
    for (folder = fs::absolute(folder).lexically_normal();; folder = folder.parent_path()) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (folder == folder.root_path() || folder.parent_path() == folder)
            return true;
    }
}

}  // namespace

const char kOutsideFoldersFile[] = ".outside-folders";

void listOutsideFolder(const std::string& folder)
{
    const char* own = getenv("TMPDIR");
    // The added slash keeps a sibling from passing as inside: with TMPDIR=/tmp/a, the folder
    // /tmp/ab/x differs at the seventh character and is listed.
    if (!own || !*own || folder.compare(0, strlen(own) + 1, std::string(own) + "/") == 0)
        return;
    std::ofstream(std::string(own) + "/" + kOutsideFoldersFile, std::ios::app) << folder << "\n";
}

std::vector<std::string> outsideFoldersOf(const std::string& temporaryDirectory)
{
    std::vector<std::string> folders;
    std::ifstream list(temporaryDirectory + "/" + kOutsideFoldersFile);
    for (std::string line; std::getline(list, line);) {
        struct stat st;
        if (line.compare(0, 5, "/tmp/") == 0 && line.find("/..") == std::string::npos &&
            lstat(line.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders.push_back(line);
    }
    return folders;
}

std::string temporaryPattern(const std::string& tag, Reach reach)
{
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error || (reach == Reach::Everyone && !othersPassThrough(base)))
        base = "/tmp";
    return base / (tag + "-XXXXXX");
}

ScratchDirectory::ScratchDirectory(const std::string& tag, Reach reach)
{
    std::string pattern = temporaryPattern(tag, reach);
    // mkdtemp replaces the X's in place, so afterwards the pattern holds the real path.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp " + pattern + ": " + strerror(errno));
    _path = pattern;
    listOutsideFolder(_path);
}

ScratchDirectory::~ScratchDirectory()
{
    // A test may have taken the write permission from a directory inside.
    std::error_code error;
    // The iterator enters a directory on the increment, so rights added in the body come in time
    // for it to be read.
    for (fs::recursive_directory_iterator it(_path, error), end; !error && it != end;
         it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(_path, error);
}

} // namespace harness
