// Fuzz target for the .upr reader: the input is a resource file read under
// each policy, then cut short and read again from the offsets learnt, as
// when a file changes between calls.
#include "PSResource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string directory;
static std::string file;

static void quiet(const char*, const char*) {}

static void removeDirectory()
{
    unlink(file.c_str());
    rmdir(directory.c_str());
}

static int countEntries(const char*, const char*, const char*, void* data)
{
    return ++*static_cast<int*>(data) > 50;
}

static void writeFile(const uint8_t* data, size_t size)
{
    FILE* f = fopen(file.c_str(), "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

static void list(const char* type, const char* name)
{
    char **names, **files;
    int n = ListPSResourceFiles(directory.c_str(), nullptr, type, name, &names, &files);
    if (n > 0) {
        // Touch every string handed out.
        size_t total = 0;
        for (int i = 0; i < n; i++)
            total += std::string(names[i]).size() + std::string(files[i]).size();
        if (total == SIZE_MAX)
            abort();
        PSResFree(names);
        PSResFree(files);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    if (directory.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-upr.XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        directory = pattern;
        file = directory + "/PSres.upr";
        PSResFileWarningHandler = quiet;
        atexit(removeDirectory);
    }
    static const char* const saved[] = {"FontAFM", "FontFamily", nullptr};
    int policy = static_cast<int>(size % 3);
    SetPSResourcePolicy(policy, 0, policy == 1 ? saved : nullptr);
    FreePSResourceStorage(1);
    writeFile(data, size);

    list("FontOutline", nullptr);
    list("FontFamily", "A");
    char** types = nullptr;
    int typeCount = ListPSResourceTypes(directory.c_str(), nullptr, &types);
    std::string first = typeCount > 0 ? types[0] : "FontAFM";
    PSResFree(types);
    list(first.c_str(), nullptr);
    int seen = 0;
    EnumeratePSResourceFiles(directory.c_str(), nullptr, "FontAFM", nullptr, countEntries, &seen);

    // The same paths over a file that changed: read again from the offsets kept.
    writeFile(data, size / 2);
    FreePSResourceStorage(0);
    list(first.c_str(), "A");
    list("FontOutline", nullptr);
    list("mkpsresPrivate", nullptr);
    CheckPSResourceTime(directory.c_str(), nullptr);
    return 0;
}
