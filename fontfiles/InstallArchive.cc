// An archive item from the disc (software, clip art): its records, read
// through the catalog reader, become directories and files below S. Stored
// entries are copied; squeezed ones are unsqueezed, and when they hold a
// DOS EPS file only its PostScript section is kept.
#include "InstallCatalog.h"

#include "ArchiveReader.h"
#include "FileUtils.h"
#include "InstallStaging.h"
#include "InstallSteps.h"
#include "Unsqueeze.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int kEpsHeader = 32;
const unsigned char kEpsMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};

// Damage and a failed write are told apart so that callers can blame the disc or the destination.
enum { kEpsDamaged = 0, kEpsDone = 1, kEpsWriteFailed = -1 };

} // namespace

// `in` must be seekable. Nothing goes to `out` until the whole section has been read, so damaged
// input leaves it unwritten. The magic is not checked here; SqueezedFile asks IsDosEpsFile first.
int ExtractDosEpsStream(FILE* in, FILE* out)
{
    unsigned char header[kEpsHeader];
    if (fseek(in, 0, SEEK_END) != 0)
        return kEpsDamaged;
    long size = ftell(in);
    rewind(in);
    if (size < 0 || fread(header, 1, kEpsHeader, in) != kEpsHeader)
        return kEpsDamaged;
    uint64_t offset = LittleEndian32(header + 4);
    uint64_t length = LittleEndian32(header + 8);
    // The sum is taken in 64 bits, where two 32-bit values cannot wrap: 0xFFFFFFFF + 2 would be 1
    // in 32 bits and pass. In a file of 1000 bytes, offset 32 with length 968 just fits and 969 is
    // refused. The test also bounds the buffer allocated below by the file's size.
    if (offset + length > static_cast<uint64_t>(size) ||
        fseek(in, static_cast<long>(offset), SEEK_SET) != 0)
        return kEpsDamaged;
    std::vector<unsigned char> section(length);
    if (length > 0 && fread(section.data(), 1, length, in) != length)
        return kEpsDamaged;
    std::vector<unsigned char> kept;
    kept.reserve(section.size());
    for (unsigned char c : section) {
        // CR LF becomes LF, so what is written can be shorter than `length`.
        if (c != '\r')
            kept.push_back(c);
    }
    if (!kept.empty() && fwrite(kept.data(), 1, kept.size(), out) != kept.size())
        return kEpsWriteFailed;
    return kEpsDone;
}

namespace {

// Fits CatalogRead to the callback ArchiveReader takes. There is no context to pass on: the
// reading position belongs to the catalog reader, so nothing else may read from it while an
// archive is being taken in.
int ReadThroughCatalog(void*, void* buffer, int count)
{
    return CatalogRead(buffer, count);
}

// Installs one archive item, with a single call of Run. Records are handled strictly in order,
// because a directory record decides where the squeezed entries after it go. A failing step sets
// the message through Fail and returns false, which ends the run.
class ArchiveInstall {
public:
    ArchiveInstall(const CDInfo* info, const char* discRoot, const char* softwareDestination,
                   char** message)
        : info_(info), discPath_(DiscItemPath(info, discRoot)),
          software_(softwareDestination), message_(message),
          reader_(std::make_unique<ArchiveReader>(ReadThroughCatalog, nullptr))
    {
    }

    // 1 when every record was handled, 0 after the first failure. Run does not take back files
    // that earlier records have already installed.
    int Run()
    {
        if (!staging_.ok())
            return Fail(staging_.parent(), "cannot make a temporary directory there: " +
                                               staging_.reason());
        // Every squeezed entry uses these same two names in turn.
        squeezed_ = staging_.StagedName(info_->file, 'e');
        unsqueezed_ = squeezed_ + "2";
        if (!destination_.Open(software_))
            return Fail(software_, destination_.reason());
        // Until a directory record comes, squeezed entries go directly below S.
        current_ = &destination_;
        if (reader_->ReadHeader() != ARCHIVE_OK)
            return Fail(discPath_, reader_->damage());
        for (;;) {
            ArchiveRecord record;
            int next = reader_->Next(&record);
            if (next == ARCHIVE_END)
                break;
            if (next != ARCHIVE_OK)
                return Fail(discPath_, reader_->damage());
            bool ok;
            switch (record.type) {
            case '1': ok = Directory(record); break;
            case '2': ok = StoredFile(record); break;
            case '5': ok = SqueezedFile(record); break;
            default:
                // An unknown type is reported but does not fail the item.
                printf("Unknown archive record type %d in %s\n", record.type, info_->name);
                ok = true;
                break;
            }
            // Both names must be free again before the next squeezed entry, as they are opened
            // with O_EXCL. This also runs after a failure, whose message is already set by then;
            // for records that staged nothing the calls simply fail.
            unlink(squeezed_.c_str());
            unlink(unsqueezed_.c_str());
            if (!ok)
                return 0;
        }
        // The folders noted along the way are synced once, before success is returned.
        if (!syncs_.SyncAll())
            return Fail(software_, strerror(errno));
        return 1;
    }

private:
    // Returns false in every case, so that a caller can report and leave in one statement; in Run
    // it becomes 0.
    bool Fail(const std::string& path, const std::string& reason)
    {
        SetInstallMessage(message_, nullptr, InstallFailureText(info_, path, reason));
        return false;
    }

    // The entry's name from its DOS path; a path without a backslash or a
    // name that would leave the folder it goes into fails the item.
    bool NameOfEntry(const ArchiveRecord& record, const char* complaint, std::string* name)
    {
        if (!ArchiveEntryName(record.dosPath, name)) {
            fprintf(stderr, "%s\n", complaint);
            return Fail(discPath_, std::string("the entry path \"") + record.dosPath +
                                       "\" has no \\ before its name");
        }
        if (!IsSafeEntryName(*name))
            return Fail(discPath_, "the entry name \"" + *name +
                                       "\" would leave the folder it goes into");
        return true;
    }

    // Directories are one level deep: each one is directly below S, and
    // the squeezed entries after it go there.
    bool Directory(const ArchiveRecord& record)
    {
        std::string name;
        if (!NameOfEntry(record, "Can't read path", &name))
            return false;
        bool created = false;
        if (!directory_.OpenInside(destination_, name, &created))
            return Fail(directory_.path(), directory_.reason());
        // Only a new folder changes S, so only then does S need a sync.
        if (created)
            syncs_.Note(destination_.fd());
        current_ = &directory_;
        return true;
    }

    // Stored entries always go directly below S.
    bool StoredFile(const ArchiveRecord& record)
    {
        std::string name;
        if (!NameOfEntry(record, "Can't read path", &name))
            return false;
        InstalledFile target(destination_, name);
        if (!target.Create())
            return Fail(destination_.PathOf(name), strerror(errno));
        int copied = reader_->CopyEntry(target.stream());
        // Damage is blamed on the disc, any other failure on the destination by its errno. Commit
        // is reached only after a complete copy.
        if (copied == ARCHIVE_DAMAGED)
            return Fail(discPath_, reader_->damage());
        if (copied != ARCHIVE_OK || !target.Commit(&syncs_))
            return Fail(destination_.PathOf(name), strerror(errno));
        return true;
    }

    // The entry passes through two staged files: Stage writes the squeezed bytes, Unsqueeze
    // expands them, and the result is copied or cut down into the target. The target is created
    // only once unsqueezing has succeeded, so a damaged entry never gets that far.
    bool SqueezedFile(const ArchiveRecord& record)
    {
        // The blocks come before the name is looked at.
        if (!Stage())
            return false;
        std::string name;
        if (!NameOfEntry(record, "Can't read file path", &name) || !Unsqueeze(name))
            return false;

        FILE* in = fopen(unsqueezed_.c_str(), "rb");
        if (!in)
            return Fail(staging_.parent(), strerror(errno));
        std::unique_ptr<FILE, int (*)(FILE*)> closer(in, fclose);
        InstalledFile target(*current_, name);
        if (!target.Create())
            return Fail(current_->PathOf(name), strerror(errno));
        // IsDosEpsFile opens the file itself, so `in` still stands at the start. Nothing may be
        // read through `in` before CopyDescriptor, which works on the descriptor and would miss
        // bytes already buffered in the stream.
        if (IsDosEpsFile(unsqueezed_.c_str())) {
            int extracted = ExtractDosEpsStream(in, target.stream());
            if (extracted == kEpsDamaged)
                return Fail(discPath_, "the picture \"" + name +
                                           "\" is damaged: its PostScript section runs past "
                                           "its end");
            if (extracted == kEpsWriteFailed)
                return Fail(current_->PathOf(name), strerror(errno));
        } else {
            bool outputFailed;
            // The flag tells which side failed, and so whether the target or the staging folder is
            // named.
            if (!CopyDescriptor(fileno(in), target.fd(), &outputFailed))
                return Fail(outputFailed ? current_->PathOf(name) : staging_.parent(),
                            strerror(errno));
        }
        if (!target.Commit(&syncs_))
            return Fail(current_->PathOf(name), strerror(errno));
        return true;
    }

    // The entry's squeezed bytes into the staging directory.
    bool Stage()
    {
        // O_EXCL refuses a name that already exists, a symbolic link included, so the bytes go
        // only into a file made here.
        int fd = open(squeezed_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (!out) {
            int error = errno;
            if (fd >= 0)
                close(fd);
            return Fail(staging_.parent(), strerror(error));
        }
        int copied = reader_->CopyEntry(out);
        int error = errno;
        // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first.
        // An earlier copy error keeps its own errno.
        if (fclose(out) != 0 && copied == ARCHIVE_OK) {
            copied = ARCHIVE_WRITE_FAILED;
            error = errno;
        }
        if (copied == ARCHIVE_DAMAGED)
            return Fail(discPath_, reader_->damage());
        if (copied != ARCHIVE_OK)
            return Fail(staging_.parent(), strerror(error));
        return true;
    }

    bool Unsqueeze(const std::string& name)
    {
        FILE* in = fopen(squeezed_.c_str(), "rb");
        int fd = open(unsqueezed_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (!in || !out) {
            int error = errno;
            if (in)
                fclose(in);
            // Once fdopen has succeeded, fclose closes the descriptor as well; closing fd too
            // would close it twice.
            if (out)
                fclose(out);
            else if (fd >= 0)
                close(fd);
            return Fail(staging_.parent(), strerror(error));
        }
        int result = UnsqueezeStream(in, out);
        bool written = !ferror(out);
        int error = errno;
        fclose(in);
        if (fclose(out) != 0 && written) {
            written = false;
            error = errno;
        }
        // Tested before the result, so that a full staging disk is not reported as a damaged entry
        // on the disc.
        if (!written)
            return Fail(staging_.parent(), strerror(error));
        if (result != 0) {
            fprintf(stderr, "Damaged squeezed entry %s in %s\n", name.c_str(), info_->name);
            return Fail(discPath_, "the squeezed entry \"" + name + "\" is damaged");
        }
        return true;
    }

    const CDInfo* info_;
    std::string discPath_;
    std::string software_;
    char** message_;
    std::unique_ptr<ArchiveReader> reader_;
    InstallStaging staging_;
    std::string squeezed_;
    std::string unsqueezed_;
    DestinationFolder destination_;      // S
    DestinationFolder directory_;        // the folder of the last directory record
    const DestinationFolder* current_ = nullptr;  // where squeezed entries go
    FolderSyncs syncs_;
};

} // namespace

// The catalog reader must already stand at the archive's header. discRoot serves only to name the
// disc file in messages.
int InstallArchiveObject(const CDInfo* info, const char* discRoot,
                         const char* softwareDestination, char** message, const InstallHost*)
{
    return ArchiveInstall(info, discRoot, softwareDestination, message).Run() ? 1 : 0;
}

// Reads no header or record first: the catalog reader must already stand at the entry's data. On
// failure errno tells why.
int ExtractStoredEntry(const char* outputPath, unsigned char*)
{
    FILE* out = fopen(outputPath, "w");
    if (!out)
        return 0;
    ArchiveReader reader(ReadThroughCatalog, nullptr);
    int copied = reader.CopyEntry(out);
    // Damage is not a system error and sets no errno of its own, so EIO stands for it.
    int saved = copied == ARCHIVE_DAMAGED ? EIO : errno;
    if (fclose(out) != 0 && copied == ARCHIVE_OK) {
        copied = ARCHIVE_WRITE_FAILED;
        saved = errno;
    }
    errno = saved;
    return copied == ARCHIVE_OK ? 1 : 0;
}

// A file that cannot be opened or is shorter than four bytes counts as not being DOS EPS.
int IsDosEpsFile(const char* path)
{
    FILE* in = fopen(path, "rb");
    if (!in)
        return 0;
    unsigned char magic[4];
    bool eps = fread(magic, 1, 4, in) == 4 && memcmp(magic, kEpsMagic, 4) == 0;
    fclose(in);
    return eps ? 1 : 0;
}

int ExtractDosEpsPostScript(const char* epsPath, const char* outputPath)
{
    FILE* in = fopen(epsPath, "rb");
    if (!in)
        return 0;
    FILE* out = fopen(outputPath, "w");
    if (!out) {
        fclose(in);
        return 0;
    }
    int extracted = ExtractDosEpsStream(in, out);
    fclose(in);
    // fclose stands first so that `out` is closed whatever the extraction returned, and a failed
    // flush counts as failure.
    bool ok = fclose(out) == 0 && extracted == kEpsDone;
    if (!ok) {
        // Saved before unlink, which may change errno; the caller finds the cause there and no
        // partial output.
        int saved = extracted == kEpsDamaged ? EIO : errno;
        unlink(outputPath);
        errno = saved;
    }
    return ok ? 1 : 0;
}
