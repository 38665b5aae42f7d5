// For fuzz targets whose code under test reads and writes files: one input
// and one output path in a private temporary directory, made on first use.
#ifndef TESTS_FONTFILES_FUZZFILES_H
#define TESTS_FONTFILES_FUZZFILES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct FuzzFiles {
    std::string input;
    std::string output;
};

inline const FuzzFiles& GetFuzzFiles()
{
    static FuzzFiles files = [] {
        // Memory-backed when the machine has it: a file is written per input.
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/fontfiles-fuzz-XXXXXX";
        char* dir = mkdtemp(pattern.data());
        if (!dir)
            abort();
        return FuzzFiles{std::string(dir) + "/in", std::string(dir) + "/out"};
    }();
    // Gone when the run ends.
    static const int removal = atexit([] {
        const FuzzFiles& made = GetFuzzFiles();
        unlink(made.input.c_str());
        unlink(made.output.c_str());
        rmdir(made.input.substr(0, made.input.rfind('/')).c_str());
    });
    (void)removal;
    return files;
}

// Writes the fuzzer's bytes as the input file and removes any old output.
inline const FuzzFiles& PrepareFuzzInput(const uint8_t* data, size_t size)
{
    const FuzzFiles& files = GetFuzzFiles();
    FILE* f = fopen(files.input.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    unlink(files.output.c_str());
    return files;
}

inline bool OutputExists()
{
    return access(GetFuzzFiles().output.c_str(), F_OK) == 0;
}

#endif
