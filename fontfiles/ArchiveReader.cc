/*
 * Walks an archive front to back through a read callback: ReadHeader first, then Next for each
 * record, with CopyEntry straight after a '2' or '5' record, since Next would otherwise take the
 * entry's blocks for a record header. Data passes through ReadExactly, which tells a clean end
 * from a cut one. The last two functions turn a DOS path into a file name and check it.
 */
#include "ArchiveReader.h"

#include <cerrno>
#include <cstring>

namespace {

const int kArchiveHeader = 2;
const int kRecordType = 10;  // position of the type in the record header

bool HasPath(int type)
{
    return type == '1' || type == '2' || type == '5';
}

} // namespace

int ArchiveReader::ReadExactly(void* buffer, int count)
{
    char* p = static_cast<char*>(buffer);
    int got = 0;
    while (got < count) {
        int n = read_(data_, p + got, count - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    // The end is clean only before the first byte: 5 bytes of an 11-byte record header give -1, so
    // Next reports damage, not ARCHIVE_END.
    if (got == count)
        return 1;
    return got == 0 ? 0 : -1;
}

int ArchiveReader::Damaged(const char* where)
{
    damage_ = std::string("the archive ends ") + where;
    return ARCHIVE_DAMAGED;
}

int ArchiveReader::ReadHeader()
{
    unsigned char header[kArchiveHeader];
    return ReadExactly(header, kArchiveHeader) == 1 ? ARCHIVE_OK : Damaged("before its header");
}

int ArchiveReader::Next(ArchiveRecord* record)
{
    unsigned char header[kArchiveRecordHeader];
    int got = ReadExactly(header, kArchiveRecordHeader);
    if (got == 0)
        return ARCHIVE_END;
    if (got < 0)
        return Damaged("inside a record header");
    record->type = header[kRecordType];
    record->dosPath[0] = '\0';
    if (!HasPath(record->type))
        return ARCHIVE_OK;
    if (ReadExactly(record->dosPath, kArchiveDosPath) != 1)
        return Damaged("inside the path of an entry");
    record->dosPath[kArchiveDosPath] = '\0';
    return ARCHIVE_OK;
}

int ArchiveReader::CopyEntry(FILE* out)
{
    for (;;) {
        unsigned char length[2];
        if (ReadExactly(length, 2) != 1)
            return Damaged("inside an entry");
        // Low byte first: 0x34 0x12 is 0x1234, or 4660 bytes. The largest value, 65535, is exactly
        // the size of block_.
        size_t n = length[0] | length[1] << 8;
        if (n == 0)
            return ARCHIVE_OK;
        if (ReadExactly(block_, static_cast<int>(n)) != 1)
            return Damaged("inside an entry");
        if (fwrite(block_, 1, n, out) != n) {
            if (errno == 0)
                errno = EIO;
            return ARCHIVE_WRITE_FAILED;
        }
    }
}

bool ArchiveEntryName(const char* dosPath, std::string* name)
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

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return false;
    // Unsigned, so that bytes from 0x80 up don't compare as negative and fail the control-byte
    // test.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
