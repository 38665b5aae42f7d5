// The records of an archive item from the disc (software and clip art), read
// in one place: the install reads them through CatalogRead, the fuzz target
// from memory.
//
// An archive is a 2-byte header, then records: an 11-byte record header
// whose last byte is the type ('1' directory, '2' stored file, '5' squeezed
// file, anything else skipped), for those three types a 128-byte DOS path,
// and for '2' and '5' the entry's bytes in blocks, each a 16-bit
// little-endian length and that many bytes; a length of 0 ends the entry.
#ifndef FONTFILES_ARCHIVEREADER_H
#define FONTFILES_ARCHIVEREADER_H

#include <cstdio>
#include <string>

// Reads up to count bytes into buffer: the number read (fewer only at the
// end of the data), 0 at the end, negative on failure. CatalogRead's shape.
typedef int (*ArchiveReadProc)(void* data, void* buffer, int count);

enum {
    ARCHIVE_END = 0,            // no more records
    ARCHIVE_OK = 1,             // a record, or a whole entry, was read
    ARCHIVE_DAMAGED = -1,       // the data is cut short or unreadable: damage() says where
    ARCHIVE_WRITE_FAILED = -2,  // the entry could not be written: errno says why
};

const int kArchiveRecordHeader = 11;
const int kArchiveDosPath = 128;

struct ArchiveRecord {
    int type;                           // the type byte
    char dosPath[kArchiveDosPath + 1];  // types '1', '2', '5': cut at its first NUL
};

class ArchiveReader {
public:
    ArchiveReader(ArchiveReadProc read, void* data) : read_(read), data_(data) {}

    // The archive's header: ARCHIVE_OK or ARCHIVE_DAMAGED.
    int ReadHeader();
    // The next record's header and path: ARCHIVE_OK, ARCHIVE_END or ARCHIVE_DAMAGED.
    int Next(ArchiveRecord* record);
    // The blocks of the entry whose record Next read last, written to out:
    // ARCHIVE_OK, ARCHIVE_DAMAGED or ARCHIVE_WRITE_FAILED. An entry whose
    // data ends before its closing length is damaged.
    int CopyEntry(FILE* out);

    // What was wrong with the data, for the user.
    const std::string& damage() const { return damage_; }

private:
    // 1 all of it, 0 none (the end), -1 part of it or a read failure.
    int ReadExactly(void* buffer, int count);
    int Damaged(const char* where);

    ArchiveReadProc read_;
    void* data_;
    std::string damage_;
    unsigned char block_[65535];
};

// The name of an entry: the part of its DOS path after the last backslash,
// lower-cased; false when the path has no backslash.
bool ArchiveEntryName(const char* dosPath, std::string* name);

// A name that stays in the folder it goes into: not empty, no '/', no
// leading '.', no control byte.
bool IsSafeEntryName(const std::string& name);

#endif
