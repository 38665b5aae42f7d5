/*
 * Opens the folders an install writes into and puts finished files in place there. A
 * DestinationFolder supplies the descriptor that an InstalledFile creates its replacement in, so
 * the folder must stay open and outlive the file. The order for a file is Create, writing to
 * stream(), then Commit. The free functions build paths and messages.
 */
#include "InstallSteps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DestinationFolder::~DestinationFolder()
{
    Close();
}

void DestinationFolder::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

bool DestinationFolder::Open(const std::string& path)
{
    Close();
    path_ = path;
    fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        reason_ = strerror(errno);
        return false;
    }
    RemoveLeftoverTemporaries(fd_);
    return true;
}

// Tries to make the folder first and takes EEXIST as success, so no separate existence test can go
// stale in between; the openat below decides whether an existing name will do.
bool DestinationFolder::OpenInside(const DestinationFolder& parent, const std::string& name,
                                   bool* created)
{
    Close();
    path_ = parent.PathOf(name);
    if (created)
        *created = false;
    if (mkdirat(parent.fd(), name.c_str(), 0755) == 0) {
        if (created)
            *created = true;
    } else if (errno != EEXIST) {
        reason_ = strerror(errno);
        return false;
    }
    fd_ = openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0) {
        RemoveLeftoverTemporaries(fd_);
        return true;
    }
    // fstatat may overwrite errno, so the openat error is kept for both the text and the caller.
    int error = errno;
    struct stat st;
    if (fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        reason_ = "is a symbolic link, not a directory";
    else if (error == ENOTDIR)
        reason_ = "exists and is not a directory";
    else
        reason_ = strerror(error);
    errno = error;
    return false;
}

bool DestinationFolder::Has(const std::string& name) const
{
    struct stat st;
    return fd_ >= 0 && fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

InstalledFile::InstalledFile(const DestinationFolder& folder, const std::string& name)
    : folder_(folder), replacement_(folder.fd(), name)
{
}

InstalledFile::~InstalledFile()
{
    if (stream_)
        fclose(stream_);
}

bool InstalledFile::Create()
{
    if (!replacement_.Create())
        return false;
    // The stream gets a duplicate descriptor, so fclose in Commit flushes and closes the copy
    // while replacement_ keeps its own open.
    int copy = fcntl(replacement_.fd(), F_DUPFD_CLOEXEC, 0);
    stream_ = copy < 0 ? nullptr : fdopen(copy, "wb");
    if (!stream_) {
        int saved = errno;
        if (copy >= 0)
            close(copy);
        errno = saved;
        return false;
    }
    return true;
}

bool InstalledFile::Commit(FolderSyncs* syncs)
{
    // Cleared before fclose so that the destructor cannot close the stream a second time, even
    // when Commit fails.
    FILE* stream = stream_;
    stream_ = nullptr;
    if (!stream || fclose(stream) != 0)
        return false;
    // The X server and other users read installed files: never the 0600
    // of a temporary file.
    if (!replacement_.Commit(0644))
        return false;
    syncs->Note(folder_.fd());
    return true;
}

// *message must be null or come from malloc, as the earlier text is freed first.
void SetInstallMessage(char** message, int* complete, const std::string& text)
{
    free(*message);
    *message = strdup(text.c_str());
    if (complete)
        *complete = 1;
}

std::string LowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Root and dir are joined with no slash between, and only the item's part is lower-cased: root
// "/cd/", dir "FONTS" and file "A.PF_" give "/cd/fonts/a.pf_".
std::string DiscItemPath(const CDInfo* info, const char* discRoot)
{
    return std::string(discRoot) + LowerCase(std::string(info->dir) + "/" + info->file);
}

std::string InstallFailureText(const CDInfo* info, const std::string& path,
                               const std::string& reason)
{
    return std::string("Error installing ") + info->name + ":\n" + path + ": " + reason;
}
