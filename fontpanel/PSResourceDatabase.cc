// The database kept between calls, and the operations of the interface.
#include "PSResourcePrivate.h"
#include "UprReader.h"

#include <cstring>

namespace {

// Keeps one process-wide list of resource files, read for one pair of search paths, and answers
// the listing calls from it. Other paths drop the list and start a new scan; the same paths reopen
// just the files with a section still worth reading. What a call wants travels in a request, which
// the section readers consult as a file is walked. An enumerator runs in the middle of such a walk
// and may free the list, so a generation number, raised at each freeing, tells the walk that its
// records are gone.
struct Database {
    PSResFile* files = nullptr;      // in reading order
    PSResFile* lastFile = nullptr;
    bool scanned = false;            // the paths below were read
    char* savedOverride = nullptr;
    char* savedDefault = nullptr;
    struct timespec newest = {0, 0}; // newest directory time of the last scan
    unsigned generation = 0;
    int policy = 1;
    char** savedTypes = nullptr;
};

Database db;

const char* orEmpty(const char* s)
{
    return s ? s : "";
}

bool samePaths(const char* override, const char* defaultPath)
{
    // The flag is tested first because the saved paths are null until a scan has copied them. A
    // null path and an empty one count as the same.
    return db.scanned && strcmp(orEmpty(override), db.savedOverride) == 0 &&
           strcmp(orEmpty(defaultPath), db.savedDefault) == 0;
}

void freeAll()
{
    for (PSResFile* f = db.files; f;) {
        PSResFile* next = f->next;
        PSResFreeFile(f);
        f = next;
    }
    db.files = db.lastFile = nullptr;
    PSResFree(db.savedOverride);
    PSResFree(db.savedDefault);
    db.savedOverride = db.savedDefault = nullptr;
    db.scanned = false;
    db.newest = timespec{0, 0};
    // A walk still under way compares this with the number in its request and so learns that its
    // file is gone. The policy and its saved types outlive the files.
    db.generation++;
}

bool newer(const struct timespec& a, const struct timespec& b)
{
    // Equal times are not newer, so a directory untouched since the scan does not count as
    // changed.
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

struct Scan {
    const PSResSectionReader* reader;  // null reads headers only
    PSResRequest* request;
    struct timespec newest;
};

bool readScannedFile(PSResFile* file, UprReader& reader, void* data)
{
    auto* scan = static_cast<Scan*>(data);
    if (db.lastFile)
        db.lastFile->next = file;
    else
        db.files = file;
    // The record joins the list before its sections are walked, so an enumerator that frees the
    // database frees this file with the rest.
    db.lastFile = file;
    if (scan->reader)
        PSResWalkSections(*file, reader, *scan->reader, *scan->request);
    // After an abandoned walk the list may already be another scan's, so false asks for no further
    // files.
    return !(scan->request && scan->request->abandoned);
}

bool scanDirectory(const char* directory, void* data)
{
    auto* scan = static_cast<Scan*>(data);
    // Taken before the directory is read, so that a change made during the reading is not recorded
    // as already seen.
    struct timespec t = PSResDirectoryTime(directory);
    if (newer(t, scan->newest))
        scan->newest = t;
    return PSResScanDirectory(directory, readScannedFile, data);
}

// Forgets everything, then reads the search path of these paths afresh.
void rescan(const char* override, const char* defaultPath, const PSResSectionReader* reader,
            PSResRequest* request)
{
    freeAll();
    db.savedOverride = PSResCopyString(orEmpty(override), strlen(orEmpty(override)));
    db.savedDefault = PSResCopyString(orEmpty(defaultPath), strlen(orEmpty(defaultPath)));
    // Set before the walk: a nested call from an enumerator with the same paths then uses the
    // files linked so far instead of starting a second scan.
    db.scanned = true;
    // The request was made before freeAll raised the generation. One made at 4 must now say 5, or
    // the first entry handed to an enumerator would look like a freed database.
    if (request)
        request->generation = db.generation;
    Scan scan{reader, request, {0, 0}};
    PSResWalkPath(override, defaultPath, scanDirectory, &scan);
    // An abandoned scan leaves the time alone, since a nested call may have stored that of its own
    // scan.
    if (!(request && request->abandoned))
        db.newest = scan.newest;
}

PSResRequest makeRequest(const char* type, const char* name)
{
    // The braces clear the other fields, so a request starts with no enumerator and neither
    // stopped nor abandoned.
    PSResRequest q{};
    q.type = type;
    q.name = name;
    q.policy = db.policy;
    q.generation = db.generation;
    return q;
}

bool listsType(const PSResFile& f, const char* type)
{
    for (int i = 0; i < f.typeCount; i++)
        if (strcmp(f.types[i].name, type) == 0)
            return true;
    return false;
}

// A recorded file is opened again only for a section that may still hold
// something the caller asks for.
bool needsReading(const PSResFile& f, const char* type, const char* name)
{
    if (f.unreadable)
        return false;
    // An offset of -1 marks a section known to be absent. With a name, one held entry of that name
    // suffices; without one, the section must be complete.
    for (int i = 0; i < f.typeCount; i++) {
        const PSResType& t = f.types[i];
        if (strcmp(t.name, type) == 0 && t.offset != -1 && !t.filled &&
            !(name && PSResTypeHasName(t, name)))
            return true;
    }
    return false;
}

bool entryMatches(const PSResType& t, int i, const char* name)
{
    return !name || strcmp(PSResTypeEntryName(t, i), name) == 0;
}

// Distinct names compare a cheap sum of their bytes before the strings.
unsigned byteSum(const char* s)
{
    // The sum ignores order: "AB" and "BA" both give 131, so equal sums still need the string
    // comparison.
    unsigned sum = 0;
    for (; *s; s++)
        sum += static_cast<unsigned char>(*s);
    return sum;
}

}  // namespace

unsigned PSResGeneration()
{
    return db.generation;
}

int ListPSResourceFiles(const char* psResourcePathOverride, const char* defaultPath,
                        const char* resourceType, const char* resourceName,
                        char*** resourceNamesReturn, char*** resourceFilesReturn)
{
    if (!resourceType)
        return 0;
    PSResRequest request = makeRequest(resourceType, resourceName);
    const PSResSectionReader& reader = PSResPolicyReader(db.policy);
    if (!samePaths(psResourcePathOverride, defaultPath)) {
        rescan(psResourcePathOverride, defaultPath, &reader, &request);
    } else {
        for (PSResFile* f = db.files; f; f = f->next)
            if (needsReading(*f, resourceType, resourceName))
                PSResReadAgain(*f, reader, request);
    }

    // This pass sizes the arrays and the next fills them; both must apply the same tests, or the
    // second would run past the end.
    int count = 0;
    for (PSResFile* f = db.files; f; f = f->next)
        for (int i = 0; i < f->typeCount; i++)
            if (strcmp(f->types[i].name, resourceType) == 0)
                for (int e = 0; e < f->types[i].count; e++)
                    count += entryMatches(f->types[i], e, resourceName);
    // With no match the two return arguments are left unwritten.
    if (count == 0)
        return 0;

    auto** names = static_cast<char**>(PSResMalloc(sizeof(char*) * count));
    auto** files = static_cast<char**>(PSResMalloc(sizeof(char*) * count));
    int n = 0;
    for (PSResFile* f = db.files; f; f = f->next)
        for (int i = 0; i < f->typeCount; i++) {
            const PSResType& t = f->types[i];
            if (strcmp(t.name, resourceType) != 0)
                continue;
            for (int e = 0; e < t.count; e++)
                if (entryMatches(t, e, resourceName)) {
                    // The arrays are new for each call, but the strings are the database's own and
                    // last only as long as its entries.
                    names[n] = const_cast<char*>(PSResTypeEntryName(t, e));
                    files[n] = const_cast<char*>(PSResTypeEntryFile(t, e));
                    n++;
                }
        }
    *resourceNamesReturn = names;
    *resourceFilesReturn = files;
    return count;
}

int ListPSResourceTypes(const char* psResourcePathOverride, const char* defaultPath,
                        char*** resourceTypesReturn)
{
    if (!samePaths(psResourcePathOverride, defaultPath)) {
        PSResRequest request = makeRequest(nullptr, nullptr);
        // Type names come from the headers, so sections are read here only under policy 2, which
        // wants them all.
        rescan(psResourcePathOverride, defaultPath,
               db.policy == 2 ? &PSResPolicyReader(2) : nullptr, &request);
    }

    char** types = nullptr;
    ResVector<unsigned> sums;
    int count = 0, room = 0;
    for (PSResFile* f = db.files; f; f = f->next)
        for (int i = 0; i < f->typeCount; i++) {
            char* name = f->types[i].name;
            unsigned sum = byteSum(name);
            bool seen = false;
            for (int k = 0; k < count && !seen; k++)
                seen = sums[k] == sum && strcmp(types[k], name) == 0;
            if (seen)
                continue;
            if (count == room) {
                // Room goes 15, 20, 25 and so on; the sixteenth distinct type causes the second
                // allocation.
                room = room ? room + 5 : 15;
                types = static_cast<char**>(PSResRealloc(types, sizeof(char*) * room));
            }
            types[count++] = name;
            sums.push_back(sum);
        }
    *resourceTypesReturn = types;
    return count;
}

void EnumeratePSResourceFiles(const char* psResourcePathOverride, const char* defaultPath,
                              const char* resourceType, const char* resourceName,
                              PSResourceEnumerator enumerator, void* privateData)
{
    if (!resourceType || !enumerator)
        return;
    PSResRequest request = makeRequest(resourceType, resourceName);
    request.enumerator = enumerator;
    request.privateData = privateData;
    if (!samePaths(psResourcePathOverride, defaultPath)) {
        // A stop from the enumerator ends the calls, not the scan: the
        // database must still know every file of the path afterwards.
        rescan(psResourcePathOverride, defaultPath, &PSResEnumeratingReader, &request);
        return;
    }
    // Entries are read from the files again even when the database holds them, as the enumerating
    // reader neither uses nor fills the store.
    for (PSResFile* f = db.files; f; f = f->next) {
        if (listsType(*f, resourceType))
            PSResReadAgain(*f, PSResEnumeratingReader, request);
        if (request.stopped)
            break;  // and when abandoned, f may be gone
    }
}

namespace {

struct TimeCheck {
    bool newer;
};

bool checkDirectory(const char* directory, void* data)
{
    auto* check = static_cast<TimeCheck*>(data);
    // Each directory overwrites the answer, so the walk has to end at the first newer one for it
    // to survive.
    check->newer = newer(PSResDirectoryTime(directory), db.newest);
    return !check->newer;
}

}  // namespace

int CheckPSResourceTime(const char* psResourcePathOverride, const char* defaultPath)
{
    // Paths that were never scanned count as changed. The call only reports; it does not scan.
    if (!samePaths(psResourcePathOverride, defaultPath))
        return 1;
    TimeCheck check{false};
    PSResWalkPath(psResourcePathOverride, defaultPath, checkDirectory, &check);
    return check.newer;
}

void SetPSResourcePolicy(int policy, int, const char* const* resourceTypes)
{
    // Stored as given; PSResPolicyReader takes values other than 0 and 2 as 1. Entries already
    // held stay as they are.
    db.policy = policy;
    if (db.savedTypes) {
        for (char** t = db.savedTypes; *t; t++)
            PSResFree(*t);
        PSResFree(db.savedTypes);
        db.savedTypes = nullptr;
    }
    if (!resourceTypes)
        return;
    std::size_t n = 0;
    while (resourceTypes[n])
        n++;
    // The strings are copied, so the caller may drop its list afterwards. The extra slot holds the
    // null that ends it.
    db.savedTypes = static_cast<char**>(PSResMalloc(sizeof(char*) * (n + 1)));
    for (std::size_t i = 0; i < n; i++)
        db.savedTypes[i] = PSResCopyString(resourceTypes[i], strlen(resourceTypes[i]));
    db.savedTypes[n] = nullptr;
}

int InSavedList(const char* resourceType)
{
    if (!resourceType || !db.savedTypes)
        return 0;
    for (char** t = db.savedTypes; *t; t++)
        if (strcmp(*t, resourceType) == 0)
            return 1;
    return 0;
}

void FreePSResourceStorage(int everything)
{
    if (everything) {
        freeAll();
        return;
    }
    // File records and known section offsets stay, so a later call can seek straight to a section.
    // The generation stays too, because no file record goes away.
    for (PSResFile* f = db.files; f; f = f->next)
        for (int i = 0; i < f->typeCount; i++)
            PSResFreeEntries(f->types[i]);
}
