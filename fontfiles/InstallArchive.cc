// An archive item from the disc (software, clip art): its records, read
// through the catalog reader, become directories and files below S. Stored
// entries are copied; squeezed ones are unsqueezed, and when they hold a
// DOS EPS file only its PostScript section is kept.
#include "InstallCatalog.h"

#include "InstallStaging.h"
#include "Unsqueeze.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const size_t kWorkBuffer = 262144;
const int kArchiveHeader = 2;
const int kRecordHeader = 11;
const int kRecordType = 10;  // position of the type in the record header
const int kDosPath = 128;
const int kEpsHeader = 32;
const unsigned char kEpsMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};

// Reads exactly `count` bytes of the item; anything less is a damaged archive.
bool ReadExactly(void* buffer, int count)
{
    char* p = static_cast<char*>(buffer);
    while (count > 0) {
        int n = CatalogRead(p, count);
        if (n <= 0)
            return false;
        p += n;
        count -= n;
    }
    return true;
}

uint32_t Little32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The part of a DOS path after its last backslash, lower-cased; false when
// the path has no backslash.
bool EntryName(const char (&dosPath)[kDosPath + 1], std::string* name)
{
    const char* slash = strrchr(dosPath, '\\');
    if (!slash)
        return false;
    *name = slash + 1;
    for (char& c : *name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return true;
}

// An entry name stays in the directory it goes into: not empty, no '/', no
// leading '.', no control byte.
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void SetMessage(char** message, const std::string& text)
{
    free(*message);
    *message = strdup(text.c_str());
}

class ArchiveInstall {
public:
    ArchiveInstall(const CDInfo* info, const char* softwareDestination, char** message)
        : info_(info), software_(softwareDestination), current_(softwareDestination),
          message_(message), buffer_(kWorkBuffer)
    {
    }

    int Run()
    {
        if (!staging_.ok())
            return 0;
        squeezed_ = staging_.StagedName(info_->file, 'e');
        unsigned char header[kArchiveHeader];
        if (CatalogRead(header, kArchiveHeader) < 0)
            return 0;
        for (;;) {
            unsigned char record[kRecordHeader];
            int n = CatalogRead(record, kRecordHeader);
            if (n < 1)
                return 1;  // the end of the archive
            if (n < kRecordHeader && !ReadExactly(record + n, kRecordHeader - n)) {
                Damaged();
                return 0;
            }
            bool ok;
            switch (record[kRecordType]) {
            case '1': ok = Directory(); break;
            case '2': ok = StoredFile(); break;
            case '5': ok = SqueezedFile(); break;
            default:
                printf("Unknown archive record type %d in %s\n", record[kRecordType], info_->name);
                ok = true;
                break;
            }
            int saved = errno;
            unlink(squeezed_.c_str());
            errno = saved;
            if (!ok)
                return 0;
        }
    }

private:
    bool Damaged()
    {
        fprintf(stderr, "Damaged archive %s\n", info_->name);
        return false;
    }

    bool ReadPath()
    {
        if (!ReadExactly(dosPath_, kDosPath))
            return Damaged();
        dosPath_[kDosPath] = '\0';
        return true;
    }

    // The entry's name, from the DOS path read last.
    bool NameOfEntry(const char* complaint, std::string* name)
    {
        if (!EntryName(dosPath_, name)) {
            fprintf(stderr, "%s\n", complaint);
            return false;
        }
        return CheckName(*name);
    }

    // A name from the archive must stay in the directory it goes into; the
    // caller reports a refused one as it reports a file it cannot write.
    bool CheckName(const std::string& name)
    {
        if (IsSafeEntryName(name))
            return true;
        SetMessage(message_, name);
        errno = EINVAL;
        return false;
    }

    bool Directory()
    {
        std::string name;
        if (!ReadPath() || !NameOfEntry("Can't read path", &name))
            return false;
        current_ = software_ + "/" + name;
        mkdir(current_.c_str(), 0755);
        return true;
    }

    bool StoredFile()
    {
        std::string name;
        if (!ReadPath() || !NameOfEntry("Can't read path", &name))
            return false;
        std::string target = software_ + "/" + name;
        if (ExtractStoredEntry(target.c_str(), buffer_.data()) == 1)
            return true;
        SetMessage(message_, target);
        return false;
    }

    bool SqueezedFile()
    {
        if (!ReadPath() || !ExtractStoredEntry(squeezed_.c_str(), buffer_.data()))
            return false;
        std::string name;
        if (!NameOfEntry("Can't read file path", &name))
            return false;
        std::string target = current_ + "/" + name;

        // Unsqueezed beside its target, so that the rename stays on one file system.
        std::string unsqueezed = current_ + "/.unsqueeze.XXXXXX";
        int fd = mkstemp(&unsqueezed[0]);
        if (fd < 0) {
            perror(unsqueezed.c_str());
            return false;
        }
        close(fd);
        bool ok = unsqueeze(squeezed_.c_str(), unsqueezed.c_str()) == 0;
        int saved = 0;
        if (!ok) {
            fprintf(stderr, "Damaged squeezed entry %s in %s\n", name.c_str(), info_->name);
        } else if (IsDosEpsFile(unsqueezed.c_str())) {
            ok = ExtractDosEpsPostScript(unsqueezed.c_str(), target.c_str()) == 1;
            saved = errno;
            if (!ok)
                SetMessage(message_, target);
        } else {
            ok = chmod(unsqueezed.c_str(), 0644) == 0 && rename(unsqueezed.c_str(), target.c_str()) == 0;
            if (!ok)
                perror(target.c_str());
        }
        unlink(unsqueezed.c_str());
        errno = saved;
        return ok;
    }

    const CDInfo* info_;
    std::string software_;
    std::string current_;  // where squeezed entries go: S or the last directory record
    char** message_;
    std::vector<unsigned char> buffer_;
    InstallStaging staging_;
    std::string squeezed_;
    char dosPath_[kDosPath + 1];
};

} // namespace

int InstallArchiveObject(const CDInfo* info, const char*, const char* softwareDestination,
                         char** message, const InstallHost*)
{
    return ArchiveInstall(info, softwareDestination, message).Run();
}

int ExtractStoredEntry(const char* outputPath, unsigned char* buffer)
{
    FILE* out = fopen(outputPath, "w");
    if (!out)
        return 0;
    bool ok = true;
    for (;;) {
        unsigned char length[2];
        if (CatalogRead(length, 1) < 1 || CatalogRead(length + 1, 1) < 1)
            break;  // the data ends: so does the entry
        int n = length[0] | length[1] << 8;
        if (n == 0)
            break;
        if (!ReadExactly(buffer, n)) {
            errno = EIO;  // a block shorter than its length: a damaged archive
            ok = false;
            break;
        }
        if (fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            break;
        }
    }
    int saved = errno;
    if (fclose(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok ? 1 : 0;
}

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
    struct stat st;
    unsigned char header[kEpsHeader];
    if (fstat(fileno(in), &st) != 0 || fread(header, 1, kEpsHeader, in) != kEpsHeader) {
        fclose(in);
        return 0;
    }
    uint64_t offset = Little32(header + 4);
    uint64_t length = Little32(header + 8);
    if (offset + length > static_cast<uint64_t>(st.st_size) ||
        fseek(in, static_cast<long>(offset), SEEK_SET) != 0) {
        fclose(in);
        errno = EIO;  // the section runs past the file: a damaged picture
        return 0;
    }
    std::vector<unsigned char> section(length);
    if (length > 0 && fread(section.data(), 1, length, in) != length) {
        fclose(in);
        return 0;
    }
    fclose(in);

    FILE* out = fopen(outputPath, "w");
    if (!out)
        return 0;
    bool ok = true;
    for (unsigned char c : section) {
        if (c != '\r' && putc(c, out) == EOF) {
            ok = false;
            break;
        }
    }
    if (fclose(out) != 0)
        ok = false;
    if (!ok)
        unlink(outputPath);
    return ok ? 1 : 0;
}
