// Files read and rewritten whole, and new versions of installed files. A new
// version is written under a temporary name in the same folder, synced, and
// only then renamed over the old file, whose folder is synced after the
// rename: a failure or a crash leaves the old file whole, never a mixture.
//
// Temporary names begin with ".qen-". The writer holds a lock on its file
// until the rename; one left behind by a killed program holds none, and the
// next writer into that folder removes it.
#ifndef FONTFILES_REPLACEFILE_H
#define FONTFILES_REPLACEFILE_H

#include <string>
#include <sys/types.h>
#include <vector>

// Writes all of the bytes, going on after short writes: 1, or 0 with errno
// (EIO when the system wrote nothing and said nothing).
int WriteAll(int fd, const void* data, size_t size);

// Copies what is left of an open file into another, in blocks: 1, or 0
// with errno and *outputFailed telling a write failure from a read failure.
int CopyDescriptor(int input, int output, bool* outputFailed);

// Appends the bytes of the regular file to *contents. 1 on success; on
// failure 0 with errno saying why (EISDIR for a directory, EINVAL for a
// pipe or a device, which are not opened; what was read before a read error
// stays appended).
int ReadFileContents(const std::string& path, std::string* contents);

// Appends what is left of an open file, reading at most limit bytes: 1, or
// 0 with errno saying why (what was read before the error stays appended).
int ReadDescriptorContents(int fd, size_t limit, std::string* contents);

enum class ReplaceMode {
    KeepExisting,  // `mode` only for a new file; an existing file keeps its own
    Set            // always `mode` (files whose contents must stay private)
};

// 1 on success; on failure 0 with errno saying why.
int ReplaceFileContents(const std::string& path, const std::string& contents, mode_t mode,
                        ReplaceMode how = ReplaceMode::KeepExisting);

// A file of settings a user may name: read whole only when it is a regular
// file (a link to one is followed) of at most `limit` bytes, so that a pipe,
// a device or a huge file named by mistake is refused rather than waited on.
// 1, or 0 with errno: ENOENT and the like from open, EINVAL for what is not
// a regular file, EFBIG for one over the limit.
int ReadSettingsText(const std::string& path, size_t limit, std::string* contents);

// Rewrites a file the user names where the next read finds it: a symbolic
// link is followed to its target, which is replaced as ReplaceFileContents
// does; when the target's folder cannot take a temporary file, the target
// is rewritten in place (from its start, cut to the new length, synced), as
// the user may write the file without writing its folder. 1, or 0 with
// errno (a failed write in place may leave the file cut short).
int RewriteUserFile(const std::string& path, const std::string& contents, mode_t mode,
                    ReplaceMode how = ReplaceMode::KeepExisting);

// The new version of the file `name` in an open folder. The folder's
// descriptor is borrowed: it must stay open until Commit or destruction.
class FileReplacement {
public:
    FileReplacement(int folder, std::string name);
    ~FileReplacement();  // not committed: the temporary file goes
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file (never through a link). false with errno.
    bool Create();
    int fd() const { return fd_; }

    // Syncs the data, gives the file `mode` and renames it over the old
    // one. The folder is not synced here: the caller does it, at once
    // (SyncFolder) or once for several files (FolderSyncs). false with
    // errno; the temporary file is gone either way.
    bool Commit(mode_t mode);

private:
    void Discard();

    int folder_;
    std::string name_;
    std::string temporary_;
    int fd_ = -1;
};

// fsync of a folder, so that the renames and new names in it last. 1 or 0.
int SyncFolder(int folder);

// Folders whose new entries still need a sync, each synced once however
// many files went into it.
class FolderSyncs {
public:
    FolderSyncs() = default;
    ~FolderSyncs();  // syncs what is left
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;

    void Note(int folder);  // the descriptor is copied
    // Syncs every noted folder: 1, or 0 with errno of the first failure.
    int SyncAll();

private:
    struct Entry {
        dev_t device;
        ino_t inode;
        int fd;
    };
    std::vector<Entry> entries_;
};

// Folders whose new entries may wait for the end of the run: a new font
// package's entry in fonts/ need not last before the index files that name
// it do. Each whole-file rewrite (fonts.dir, fonts.alias, PSres.upr) and
// makepsres syncs them first, and so does the end of the process.
FolderSyncs& RunFolderSyncs();

// Removes the temporaries that no writer holds any more from the folder
// (files, and directories of such files, owned by this user).
void RemoveLeftoverTemporaries(int folder);

// A directory for temporaries of this process under `parent`, locked like
// a temporary file: "" with errno when none can be made. The caller removes
// it (RemoveTemporaryDirectory) and closes *fd when done.
std::string MakeTemporaryDirectory(const std::string& parent, int* fd);
void RemoveTemporaryDirectory(const std::string& path, int fd);

#endif
