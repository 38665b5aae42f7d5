// Arbitrary bytes as an archive item of the disc, through the same reader
// and decoders the install uses, in memory: nothing may come out of an
// entry that did not come in, a name taken from a record stays in its
// folder, and a squeezed entry decodes (and a DOS EPS picture in it
// extracts) without a fault.
#include "ArchiveReader.h"
#include "InstallCatalog.h"
#include "Unsqueeze.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Memory {
    const uint8_t* data;
    size_t size;
    size_t at;
};

int ReadMemory(void* source, void* buffer, int count)
{
    auto* in = static_cast<Memory*>(source);
    size_t n = std::min(static_cast<size_t>(count), in->size - in->at);
    memcpy(buffer, in->data + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// Decodes a squeezed entry, then extracts the picture it may hold.
void Decode(const char* squeezed, size_t size)
{
    FILE* in = fmemopen(const_cast<char*>(squeezed), size, "rb");
    char* plain = nullptr;
    size_t plainSize = 0;
    FILE* out = open_memstream(&plain, &plainSize);
    if (!in || !out)
        abort();
    int result = UnsqueezeStream(in, out);
    fclose(in);
    fclose(out);
    static const unsigned char magic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
    if (result == 0 && plainSize >= 4 && memcmp(plain, magic, 4) == 0) {
        FILE* eps = fmemopen(plain, plainSize, "rb");
        char* section = nullptr;
        size_t sectionSize = 0;
        FILE* ps = open_memstream(&section, &sectionSize);
        if (!eps || !ps)
            abort();
        int extracted = ExtractDosEpsStream(eps, ps);
        fclose(eps);
        fclose(ps);
        if (extracted != 0 && extracted != 1)
            __builtin_trap();
        if (sectionSize > plainSize)
            __builtin_trap();
        free(section);
    }
    free(plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    Memory source{data, size, 0};
    ArchiveReader reader(ReadMemory, &source);
    if (reader.ReadHeader() != ARCHIVE_OK)
        return 0;
    for (;;) {
        ArchiveRecord record;
        if (reader.Next(&record) != ARCHIVE_OK)
            return 0;
        std::string name;
        if (ArchiveEntryName(record.dosPath, &name) && IsSafeEntryName(name) &&
            (name[0] == '.' || name.find('/') != std::string::npos))
            __builtin_trap();
        if (record.type != '2' && record.type != '5')
            continue;
        char* entry = nullptr;
        size_t entrySize = 0;
        FILE* out = open_memstream(&entry, &entrySize);
        if (!out)
            abort();
        int copied = reader.CopyEntry(out);
        fclose(out);
        if (entrySize > size)
            __builtin_trap();
        if (copied == ARCHIVE_OK && record.type == '5' && entrySize > 0)
            Decode(entry, entrySize);
        free(entry);
        if (copied != ARCHIVE_OK)
            return 0;
    }
}
