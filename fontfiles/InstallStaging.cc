/*
 * Makes the staging directory in the constructor and removes it in the destructor, so the object
 * must outlive the use of its staged paths.
 */
#include "InstallStaging.h"

#include "ReplaceFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

InstallStaging::InstallStaging()
{
    const char* tmp = getenv("TMPDIR");
    parent_ = tmp && *tmp ? tmp : "/tmp";
    directory_ = MakeTemporaryDirectory(parent_, &fd_);
    // No exception is thrown: errno is read before another call can change it, and ok() then
    // reports false.
    if (directory_.empty())
        reason_ = strerror(errno);
}

InstallStaging::~InstallStaging()
{
    RemoveTemporaryDirectory(directory_, fd_);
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
