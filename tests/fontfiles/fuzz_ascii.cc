// The text copy: never longer than its input, no CR and no Control-Z left.
#include "FuzzFiles.h"
#include "PfaConversion.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    const FuzzFiles& files = PrepareFuzzInput(data, size);
    if (CopyPureAsciiFile(files.input.c_str(), files.output.c_str(), nullptr) != 0)
        __builtin_trap();
    FILE* f = fopen(files.output.c_str(), "rb");
    if (!f)
        __builtin_trap();
    size_t written = 0;
    for (int c; (c = getc(f)) != EOF; ++written)
        if (c == '\r' || c == 26)
            __builtin_trap();
    fclose(f);
    if (written > size)
        __builtin_trap();
    return 0;
}
