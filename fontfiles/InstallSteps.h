// Private to the install from the disc (InstallCatalog, InstallFont,
// InstallArchive): the folders an install writes into, the new versions of
// installed files, and the texts of its failures.
#ifndef FONTFILES_INSTALLSTEPS_H
#define FONTFILES_INSTALLSTEPS_H

#include "CatalogReader.h"
#include "ReplaceFile.h"

#include <cstdio>
#include <string>

// A folder an install writes into, held open while it is used: everything
// is created relative to it, so nothing is written through a link that
// appears on the way. Opening it removes the temporary files an install
// killed before left there.
class DestinationFolder {
public:
    DestinationFolder() = default;
    ~DestinationFolder();
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    // The destination the user chose; a link there is the user's own and is
    // followed. false with reason() set.
    bool Open(const std::string& path);
    // A folder directly inside `parent`, made (mode 0755) when missing; a
    // name that is a link or anything but a directory is refused.
    // *created says whether it was made now. false with reason() set.
    bool OpenInside(const DestinationFolder& parent, const std::string& name,
                    bool* created = nullptr);

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
    // The name exists in the folder (a link counts, even a dangling one).
    bool Has(const std::string& name) const;

private:
    void Close();

    int fd_ = -1;
    std::string path_;
    std::string reason_;
};

// A new installed file (mode 0644 whatever the umask) written through a
// stream; on Commit it replaces the old one whole.
class InstalledFile {
public:
    InstalledFile(const DestinationFolder& folder, const std::string& name);
    ~InstalledFile();
    InstalledFile(const InstalledFile&) = delete;
    InstalledFile& operator=(const InstalledFile&) = delete;

    // false with errno.
    bool Create();
    FILE* stream() { return stream_; }
    int fd() const { return replacement_.fd(); }
    // Flushes, syncs and renames over the old file; the folder is noted in
    // `syncs`. false with errno (the old file stays).
    bool Commit(FolderSyncs* syncs);

private:
    const DestinationFolder& folder_;
    FileReplacement replacement_;
    FILE* stream_ = nullptr;
};

void SetInstallMessage(char** message, int* complete, const std::string& text);
std::string LowerCase(std::string text);

// The path of an item's data file on the disc.
std::string DiscItemPath(const CDInfo* info, const char* discRoot);

// "Error installing <item>:\n<path>: <reason>", the text of every failure
// of an item that is not about its font name.
std::string InstallFailureText(const CDInfo* info, const std::string& path,
                               const std::string& reason);

#endif
