#include "InstallStaging.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The staging directory holds files only.
void RemoveDirectory(const std::string& directory)
{
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((directory + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(directory.c_str());
}

} // namespace

InstallStaging::InstallStaging()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qen-install.XXXXXX";
    if (mkdtemp(&pattern[0]))
        directory_ = pattern;
    else
        perror(pattern.c_str());
}

InstallStaging::~InstallStaging()
{
    int saved = errno;  // callers report failures by errno after this
    if (!directory_.empty())
        RemoveDirectory(directory_);
    errno = saved;
}

std::string InstallStaging::StagedName(const char* itemFile, char lastLetter) const
{
    std::string name = itemFile;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (!name.empty() && name.back() == '_')
        name.back() = lastLetter;
    return directory_ + "/" + name;
}
