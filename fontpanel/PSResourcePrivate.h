// Private records and helpers of the PostScript resource database. Nothing
// here is part of the library's interface; see PSResource.h for that.
#ifndef FONTPANEL_PSRESOURCEPRIVATE_H
#define FONTPANEL_PSRESOURCEPRIVATE_H

#include "PSResource.h"

#include <cstddef>
#include <string>
#include <time.h>
#include <vector>

// Everything the library keeps, temporaries included, goes through the
// replaceable allocation hooks.
template <class T>
struct PSResAllocator {
    using value_type = T;
    PSResAllocator() = default;
    template <class U>
    PSResAllocator(const PSResAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(PSResMalloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) { PSResFree(p); }
    template <class U>
    bool operator==(const PSResAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const PSResAllocator<U>&) const { return false; }
};

using ResString = std::basic_string<char, std::char_traits<char>, PSResAllocator<char>>;
template <class T>
using ResVector = std::vector<T, PSResAllocator<T>>;

// One listed type of a .upr file and the entries of its section read so far.
// Entries are offsets into `block` while it grows; pointers handed out are
// taken only once a read is over, and a block that is replaced moves to
// `oldBlocks` so that those pointers stay good.
struct PSResType {
    char* name;               // in the file's type-name block
    long offset;              // 0 not yet known, -1 no section, else its name line
    std::size_t* pairs;       // name and file offsets into block, two per entry
    int count;
    int pairCapacity;
    bool filled;              // every entry of the section is in `pairs`
    char* block;
    std::size_t blockUsed;
    std::size_t blockSize;
    char** oldBlocks;
    int oldBlockCount;
};

// One .upr file read, in the order of reading.
struct PSResFile {
    char* path;
    PSResType* types;
    int typeCount;
    char* typeNames;          // the block that holds the type names
    char* directory;          // prefix of relative file names, ends in '/'
    long headerEnd;           // start of the first section
    bool exclusive;
    bool unreadable;          // warned about once; passed over from then on
    PSResFile* next;
};

inline const char* PSResTypeEntryName(const PSResType& t, int i)
{
    return t.block + t.pairs[2 * i];
}
inline const char* PSResTypeEntryFile(const PSResType& t, int i)
{
    return t.block + t.pairs[2 * i + 1];
}

// The system's own warning texts.
namespace psres_text {
constexpr const char* MalformedHeader = "Malformed header";
constexpr const char* TroubleParsing = "Trouble parsing resource type %s";
constexpr const char* FileChanged = "File changed during execution";
constexpr const char* CannotOpen = "Cannot open file: %s";
constexpr const char* CannotRead = "Cannot read file: %s";
constexpr const char* NotRegular = "not a regular file";
}  // namespace psres_text

// Sends one warning about a file through PSResFileWarningHandler; `arg`
// fills the message's %s when it has one.
void PSResWarn(const char* path, const char* message, const char* arg = nullptr);

char* PSResCopyString(const char* s, std::size_t length);

// Changes whenever the database is freed whole, so that a walk that called
// out (to an enumerator) can tell its records are gone.
unsigned PSResGeneration();

// --- Reading one file (PSResourceFile.cc) ---------------------------------

class UprReader;

// What a walk over a file's sections is asked for.
struct PSResRequest {
    const char* type;                  // the asked type, null for none
    const char* name;                  // the asked name, null for every name
    int policy;
    PSResourceEnumerator enumerator;   // for the enumerating reader
    void* privateData;
    unsigned generation;               // the database's, when the walk started
    bool stopped;                      // no more entries are wanted
    bool abandoned;                    // the database was freed under the walk
};

// The variants of reading sections: one table per read policy, and one that
// hands entries to an enumerator without keeping them.
struct PSResSectionReader {
    // Whether the section of `t` is to be read now, and with which name filter.
    bool (*wants)(const PSResRequest& request, const PSResType& t, const char** nameFilter);
    void (*begin)(PSResType& t);
    // Takes one entry that passed the filter; false stops the walk.
    bool (*take)(PSResRequest& request, PSResType& t, const char* name, std::size_t nameLength,
                 const char* file, std::size_t fileLength);
    // The section was read to its end.
    void (*end)(PSResType& t, const char* nameFilter);
};

const PSResSectionReader& PSResPolicyReader(int policy);
extern const PSResSectionReader PSResEnumeratingReader;

// Reads the header of an open file. A malformed or unreadable header is
// warned about and gives null; else a new record, with the reader standing
// at the end of the header. `directory` is the directory that holds the file.
PSResFile* PSResReadHeader(UprReader& reader, const char* path, const char* directory);

// Walks the sections of `file` from where the reader stands (the end of its
// header), reading what `sectionReader` wants.
void PSResWalkSections(PSResFile& file, UprReader& reader, const PSResSectionReader& sectionReader,
                       PSResRequest& request);

// Opens a recorded file again, stands at the end of its header and walks it.
void PSResReadAgain(PSResFile& file, const PSResSectionReader& sectionReader,
                    PSResRequest& request);

bool PSResTypeHasName(const PSResType& t, const char* name);
void PSResFreeEntries(PSResType& t);
void PSResFreeFile(PSResFile* file);

// --- The search path (PSResourcePath.cc) ----------------------------------

// Calls `visit` for every directory of the search path, in order: the
// override when non-empty, else PSRESOURCEPATH as first read, else "::",
// with empty elements standing for the default path. Stops when `visit`
// returns false.
void PSResWalkPath(const char* override, const char* defaultPath,
                   bool (*visit)(const char* directory, void* data), void* data);

// Modification time of a directory, zero when it cannot be had.
struct timespec PSResDirectoryTime(const char* directory);

// Reads every .upr file a directory contributes, PSres.upr first (and
// alone when it is exclusive). `read` gets each file opened and its header
// read; returns false to stop the scan.
bool PSResScanDirectory(const char* directory,
                        bool (*read)(PSResFile* file, UprReader& reader, void* data), void* data);

#endif
