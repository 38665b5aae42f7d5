// Reading one .upr file: its header, then its sections as the read policy
// or the enumerator wants them.
#include "PSResourcePrivate.h"
#include "UprReader.h"

#include <cstdlib>
#include <cstring>

namespace {

// Values of these types are not file names: they are kept as written, and
// their consumers split them at unescaped commas.
bool valuesAreNotFiles(const char* type)
{
    static const char* const kinds[] = {"FontFamily",   "FontBDFSizes",       "FontAxes",
                                        "FontBlendMap", "FontBlendPositions", "mkpsresPrivate"};
    for (const char* kind : kinds)
        if (strcmp(type, kind) == 0)
            return true;
    return false;
}

bool startsWith(const UprReader& r, const char* prefix, std::size_t n)
{
    // The length is checked first, since the line has no terminator to stop the comparison.
    return r.length() >= n && memcmp(r.line(), prefix, n) == 0;
}

bool readVersion(UprReader& r, bool* exclusive)
{
    static const char plain[] = "PS-Resources-";
    static const char exclusivePrefix[] = "PS-Resources-Exclusive-";
    std::size_t skip;
    // The longer prefix must be tried first, as the plain one matches it too:
    // "PS-Resources-Exclusive-1.0" would then leave "Exclusive-1.0", which does not parse as a
    // number.
    if (startsWith(r, exclusivePrefix, sizeof exclusivePrefix - 1)) {
        *exclusive = true;
        skip = sizeof exclusivePrefix - 1;
    } else if (startsWith(r, plain, sizeof plain - 1)) {
        *exclusive = false;
        skip = sizeof plain - 1;
    } else {
        return false;
    }
    // The line need not end in a NUL: the number is read from a copy.
    char number[UprReader::MaxLine + 1];
    std::size_t length = r.length() - skip;
    memcpy(number, r.line() + skip, length);
    number[length] = '\0';
    char* end;
    double version = strtod(number, &end);
    // At least one character must have been converted, and text after the number is ignored: "1.0"
    // and "2.5x" pass, "0.9" and an empty rest do not.
    return end != number && version >= 1.0;
}

PSResFile* malformed(UprReader& r, const char* path)
{
    // Running out of lines is a malformed header, while a failed read is reported with its own
    // error.
    if (r.readFailed())
        PSResWarn(path, psres_text::CannotRead, r.error());
    else
        PSResWarn(path, psres_text::MalformedHeader);
    return nullptr;
}

}  // namespace

PSResFile* PSResReadHeader(UprReader& r, const char* path, const char* directory)
{
    bool exclusive = false;
    if (!r.nextLine() || !readVersion(r, &exclusive))
        return malformed(r, path);

    // The type names, each ended by a NUL, in one block.
    ResString names;
    int count = 0;
    for (;;) {
        if (!r.nextLine())
            return malformed(r, path);
        if (r.lineIs(".", 1))
            break;
        PSResAppendUnescaped(names, r.line(), r.length(), false);
        names += '\0';
        count++;
    }

    ResString prefix;
    long mark = r.tell();
    // A line starting with a slash gives the directory for relative values, less that first slash:
    // "//usr/fonts" becomes "/usr/fonts/", and "/fonts" the relative "fonts/".
    if (r.nextLine() && r.line()[0] == '/') {
        PSResAppendUnescaped(prefix, r.line() + 1, r.length() - 1, false);
        prefix += '/';
    } else {
        if (r.readFailed())
            return malformed(r, path);
        // The line just read belongs to the first section, or there was none, so the reader goes
        // back to where it stood.
        if (!r.seek(mark)) {  // grown or cut while being read
            PSResWarn(path, psres_text::FileChanged);
            return nullptr;
        }
        prefix = directory;
        if (prefix.empty() || prefix.back() != '/')
            prefix += '/';
    }

    // Nothing is allocated for the record until the last check has passed, so the failing returns
    // above have nothing to free.
    auto* file = static_cast<PSResFile*>(PSResMalloc(sizeof(PSResFile)));
    memset(file, 0, sizeof *file);
    file->path = PSResCopyString(path, strlen(path));
    file->directory = PSResCopyString(prefix.data(), prefix.size());
    file->typeNames = static_cast<char*>(PSResMalloc(names.size() + 1));
    memcpy(file->typeNames, names.data(), names.size());
    file->typeCount = count;
    file->types = static_cast<PSResType*>(PSResMalloc(sizeof(PSResType) * (count ? count : 1)));
    // Zeroing gives each type the offset 0, meaning its section has not been looked for yet. Later
    // the offset is positive when found and -1 when absent.
    memset(file->types, 0, sizeof(PSResType) * (count ? count : 1));
    char* name = file->typeNames;
    for (int i = 0; i < count; i++) {
        // The names point into the one block. With "FontAFM" first, the second name starts at byte
        // 8, past seven letters and the NUL.
        file->types[i].name = name;
        name += strlen(name) + 1;
    }
    // The first section starts here, and the reader is left at this spot, so a walk can follow at
    // once without seeking.
    file->headerEnd = r.tell();
    file->exclusive = exclusive;
    return file;
}

// --- Entries kept in the database ------------------------------------------

bool PSResTypeHasName(const PSResType& t, const char* name)
{
    for (int i = 0; i < t.count; i++)
        if (strcmp(PSResTypeEntryName(t, i), name) == 0)
            return true;
    return false;
}

namespace {

void storeBegin(PSResType& t)
{
    if (t.block) {
        // Callers may still hold strings from the last reading, so its block is set aside rather
        // than reused. PSResFreeEntries releases it.
        t.oldBlocks =
            static_cast<char**>(PSResRealloc(t.oldBlocks, sizeof(char*) * (t.oldBlockCount + 1)));
        t.oldBlocks[t.oldBlockCount++] = t.block;
        t.block = nullptr;
        t.blockUsed = t.blockSize = 0;
    }
    t.count = 0;
    t.filled = false;
}

// Room for `n` more bytes. The block grows in whole steps of 1000 bytes,
// at least as many as it holds, so that a section of many entries costs a
// few reallocations rather than one for each kilobyte.
void reserveInBlock(PSResType& t, std::size_t n)
{
    if (t.blockUsed + n <= t.blockSize)
        return;
    std::size_t need = t.blockUsed + n - t.blockSize;
    // An empty block asked for 20 bytes gets 1000. One of 1000 bytes that is 10 short adds another
    // 1000, and one of 2000 adds 2000, so the size at least doubles.
    std::size_t step = ((need > t.blockSize ? need : t.blockSize) + 999) / 1000 * 1000;
    t.block = static_cast<char*>(PSResRealloc(t.block, t.blockSize + step));
    t.blockSize += step;
}

std::size_t appendToBlock(PSResType& t, const char* s, std::size_t n)
{
    reserveInBlock(t, n + 1);
    std::size_t at = t.blockUsed;
    memcpy(t.block + at, s, n);
    t.block[at + n] = '\0';
    t.blockUsed += n + 1;
    // An offset rather than a pointer, because a later growth of the block may move it.
    return at;
}

bool storeTake(PSResRequest&, PSResType& t, const char* name, std::size_t nameLength,
               const char* file, std::size_t fileLength)
{
    if (t.count == t.pairCapacity) {
        // Capacity counts pairs, each taking two slots, so the first 64 pairs need 128 slots.
        t.pairCapacity = t.pairCapacity ? t.pairCapacity * 2 : 64;
        t.pairs = static_cast<std::size_t*>(
            PSResRealloc(t.pairs, sizeof(std::size_t) * 2 * t.pairCapacity));
    }
    std::size_t nameAt = appendToBlock(t, name, nameLength);
    std::size_t fileAt = appendToBlock(t, file, fileLength);
    t.pairs[2 * t.count] = nameAt;
    t.pairs[2 * t.count + 1] = fileAt;
    t.count++;
    // Storing never ends a walk early.
    return true;
}

void storeEnd(PSResType& t, const char* nameFilter)
{
    // After a filtered reading the section holds only the matching entries, so it must not pass
    // for complete. A reading cut short never gets here and stays unfilled as well.
    if (!nameFilter)
        t.filled = true;
}

// Nothing more to read for the asked type when it is complete or already
// holds the asked name.
bool alreadyHeld(const PSResRequest& q, const PSResType& t)
{
    return t.filled ||
           (q.name && q.type && strcmp(t.name, q.type) == 0 && PSResTypeHasName(t, q.name));
}

bool wantsPolicy0(const PSResRequest& q, const PSResType& t, const char** filter)
{
    // Only the asked type is read, and only the entries of the asked name if there is one. Asking
    // for another name later reads the section again.
    if (!q.type || strcmp(t.name, q.type) != 0 || alreadyHeld(q, t))
        return false;
    *filter = q.name;
    return true;
}

bool wantsPolicy1(const PSResRequest& q, const PSResType& t, const char** filter)
{
    // Types on the saved list are read along with the asked one, each in full, so that later
    // requests for them need no file.
    if (!(q.type && strcmp(t.name, q.type) == 0) && !InSavedList(t.name))
        return false;
    if (alreadyHeld(q, t))
        return false;
    *filter = nullptr;
    return true;
}

bool wantsPolicy2(const PSResRequest& q, const PSResType& t, const char** filter)
{
    // The asked type does not limit the choice here: whatever section is not yet held gets read
    // whole.
    if (alreadyHeld(q, t))
        return false;
    *filter = nullptr;
    return true;
}

const PSResSectionReader policyReaders[3] = {
    {wantsPolicy0, storeBegin, storeTake, storeEnd},
    {wantsPolicy1, storeBegin, storeTake, storeEnd},
    {wantsPolicy2, storeBegin, storeTake, storeEnd},
};

}  // namespace

const PSResSectionReader& PSResPolicyReader(int policy)
{
    // Values outside the table fall back to policy 1, so 7 and -1 both select the middle entry.
    return policyReaders[policy == 0 || policy == 2 ? policy : 1];
}

// --- Entries handed to an enumerator ----------------------------------------

namespace {

bool wantsEnumerated(const PSResRequest& q, const PSResType& t, const char** filter)
{
    // Once stopped, no section is wanted, which lets a scan go on through the remaining headers
    // without further calls. Whether the type is filled does not matter, as the caller must be
    // given the entries again.
    if (q.stopped || !q.type || strcmp(t.name, q.type) != 0)
        return false;
    *filter = q.name;
    return true;
}

// Begin and end do nothing, so entries stored by an earlier listing survive an enumeration.
void enumerateBegin(PSResType&) {}
void enumerateEnd(PSResType&, const char*) {}

bool enumerateTake(PSResRequest& q, PSResType& t, const char* name, std::size_t, const char* file,
                   std::size_t)
{
    // The strings lie in the walk's buffers and are overwritten by the next entry; an enumerator
    // that wants to keep them must copy them.
    if (q.enumerator(t.name, name, file, q.privateData) != 0)
        q.stopped = true;
    // The enumerator may itself have called the library and freed the
    // database, this file's record with it.
    if (PSResGeneration() != q.generation)
        q.stopped = q.abandoned = true;
    // False makes the walk return at once, without touching the type or file, which may have been
    // freed.
    return !q.stopped;
}

}  // namespace

const PSResSectionReader PSResEnumeratingReader = {wantsEnumerated, enumerateBegin, enumerateTake,
                                                   enumerateEnd};

// --- Walking the sections ---------------------------------------------------

namespace {

// Absent lets the walk go on with the next type; Fault ends it for this file.
enum class Reach { Reached, Absent, Fault };

struct Walk {
    PSResFile& file;
    UprReader& r;
    const PSResSectionReader& reader;
    PSResRequest& request;
    ResString name;
    ResString value;
    // The walk changes only the type it stands on, so what lies ahead can
    // be told once, before it starts.
    int lastWanted = -1;
    // The last type with a recorded offset. Sections are found in header order, so each type
    // before it is already known to be present or absent.
    int lastKnown = -1;

    bool wanted(int i, const char** filter) const
    {
        const char* unused;
        return reader.wants(request, file.types[i], filter ? filter : &unused);
    }

    void lookAhead()
    {
        for (int j = 0; j < file.typeCount; j++) {
            if (file.types[j].offset != -1 && wanted(j, nullptr))
                lastWanted = j;
            if (file.types[j].offset > 0)
                lastKnown = j;
        }
    }

    bool lineNames(const PSResType& t)
    {
        name.clear();
        PSResAppendUnescaped(name, r.line(), r.length(), false);
        // The header's names were unescaped too, so both sides are compared in the same form.
        return name.size() == strlen(t.name) && memcmp(name.data(), t.name, name.size()) == 0;
    }

    Reach fault(const PSResType& t)
    {
        // A failed read is left for PSResWalkSections to report, which keeps it to one warning; a
        // section that ends too soon or bears the wrong name is reported here.
        if (!r.readFailed())
            PSResWarn(file.path, psres_text::TroubleParsing, t.name);
        return Reach::Fault;
    }

    // Stands the reader just after the name line of the section of `t`.
    Reach reach(PSResType& t)
    {
        if (t.offset > 0) {
            if (!r.seek(t.offset)) {
                PSResWarn(file.path, psres_text::FileChanged);
                return Reach::Fault;
            }
            // A recorded offset where the name no longer stands means the file has changed since,
            // so its contents are not used.
            if (!r.nextLine() || !lineNames(t))
                return fault(t);
            return Reach::Reached;
        }
        // With no offset yet, the section must begin right where the reader stands, which is why
        // the walk has to finish or skip each earlier section first.
        long mark = r.tell();
        if (r.nextLine() && lineNames(t)) {
            t.offset = mark;
            return Reach::Reached;
        }
        if (r.readFailed())
            return Reach::Fault;
        t.offset = -1;
        t.filled = true;  // nothing to read, ever
        // The line may name the next type's section. If the header lists FontAFM, FontFamily and
        // FontOutline but FontFamily has no section, the line "FontOutline" is read twice: once to
        // rule out FontFamily, then to find its own.
        if (!r.seek(mark)) {
            PSResWarn(file.path, psres_text::FileChanged);
            return Reach::Fault;
        }
        return Reach::Absent;
    }

    bool skip(PSResType& t)
    {
        for (;;) {
            if (!r.nextLine()) {
                fault(t);
                return false;
            }
            if (r.lineIs(".", 1))
                return true;
        }
    }

    // False when the walk is to end here.
    bool read(PSResType& t, const char* filter)
    {
        bool plainValues = valuesAreNotFiles(t.name);
        reader.begin(t);
        for (;;) {
            if (!r.nextLine()) {
                fault(t);
                return false;
            }
            const char* s = r.line();
            std::size_t n = r.length();
            if (n == 1 && s[0] == '.')
                break;
            std::size_t eq = PSResFindSeparator(s, n);
            // A line without a separator is no entry and is passed over.
            if (eq == n)
                continue;
            name.clear();
            PSResAppendUnescaped(name, s, eq, false);
            if (filter &&
                (name.size() != strlen(filter) || memcmp(name.data(), filter, name.size()) != 0))
                continue;
            const char* v = s + eq + 1;
            std::size_t vn = n - eq - 1;
            // A doubled sign keeps the value from getting the directory. With "/fonts/", the value
            // in "Times=tm.afm" becomes "/fonts/tm.afm", while "Times==tm.afm" gives "tm.afm".
            bool absolute = vn > 0 && v[0] == '=';
            if (absolute)
                v++, vn--;
            value.clear();
            PSResAppendUnescaped(value, v, vn, plainValues);
            if (!absolute && !plainValues && (value.empty() || value[0] != '/'))
                value.insert(0, file.directory);
            // On false the end step is left out and nothing more of the type is used, since the
            // enumerator may have freed it.
            if (!reader.take(request, t, name.data(), name.size(), value.data(), value.size()))
                return false;
        }
        reader.end(t, filter);
        return true;
    }

    void run()
    {
        lookAhead();
        // Sections after the last wanted one are never visited. With nothing wanted the limit is
        // -1 and the file is not read at all.
        for (int i = 0; i <= lastWanted; i++) {
            PSResType& t = file.types[i];
            if (t.offset == -1)
                continue;
            const char* filter = nullptr;
            if (!wanted(i, &filter)) {
                // If the third type is wanted first, the two before it are read through and their
                // offsets recorded. On a later walk both are passed over here and the third is
                // reached by one seek.
                if (lastKnown > i)
                    continue;  // the next reach seeks past this section
                Reach at = reach(t);
                if (at == Reach::Fault)
                    return;
                if (at == Reach::Reached && !skip(t))
                    return;
                continue;
            }
            Reach at = reach(t);
            if (at == Reach::Fault)
                return;
            // An absent section needs no reading, and the reader already stands where the next
            // type is to be tried.
            if (at == Reach::Reached && !read(t, filter))
                return;
        }
    }
};

}  // namespace

void PSResWalkSections(PSResFile& file, UprReader& reader, const PSResSectionReader& sectionReader,
                       PSResRequest& request)
{
    Walk walk{file, reader, sectionReader, request, {}, {}};
    walk.run();
    // The abandoned test must come first, because the file record may be gone by then.
    if (!request.abandoned && reader.readFailed()) {
        PSResWarn(file.path, psres_text::CannotRead, reader.error());
        // From here on the file is passed over until the database is freed and scanned anew.
        file.unreadable = true;
    }
}

void PSResReadAgain(PSResFile& file, const PSResSectionReader& sectionReader, PSResRequest& request)
{
    if (file.unreadable)
        return;
    UprReader reader;
    UprReader::OpenResult opened = reader.open(file.path);
    if (opened != UprReader::Opened) {
        PSResWarn(file.path, reader.readFailed() ? psres_text::CannotRead : psres_text::CannotOpen,
                  reader.error());
        file.unreadable = true;
        return;
    }
    // A type whose section has not been found yet is looked for from the reader's position, so the
    // walk must start at the first section.
    if (!reader.seek(file.headerEnd)) {
        PSResWarn(file.path, psres_text::FileChanged);
        return;
    }
    PSResWalkSections(file, reader, sectionReader, request);
}

// --- Freeing ----------------------------------------------------------------

void PSResFreeEntries(PSResType& t)
{
    for (int i = 0; i < t.oldBlockCount; i++)
        PSResFree(t.oldBlocks[i]);
    PSResFree(t.oldBlocks);
    PSResFree(t.block);
    PSResFree(t.pairs);
    t.oldBlocks = nullptr;
    t.oldBlockCount = 0;
    t.block = nullptr;
    t.blockUsed = t.blockSize = 0;
    t.pairs = nullptr;
    t.pairCapacity = t.count = 0;
    // With the flag cleared, a section that exists is read again when next asked for. One marked
    // absent keeps its offset of -1 and is still passed over.
    t.filled = false;
}

void PSResFreeFile(PSResFile* file)
{
    // The entries hang on the type records, so they go before the array. The names share one block
    // and are freed with it, not singly.
    for (int i = 0; i < file->typeCount; i++)
        PSResFreeEntries(file->types[i]);
    PSResFree(file->types);
    PSResFree(file->typeNames);
    PSResFree(file->directory);
    PSResFree(file->path);
    PSResFree(file);
}
