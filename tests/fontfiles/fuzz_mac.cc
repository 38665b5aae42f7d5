// Macintosh resources to PFA: -1 with the input handed back, or 1007.
#include "FuzzFiles.h"
#include "PfaConversion.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    const FuzzFiles& files = PrepareFuzzInput(data, size);
    char* failing = nullptr;
    int result = ConvertMacToPfa(files.input.c_str(), files.output.c_str(), &failing);
    if (result == -1 ? !failing || strcmp(failing, files.input.c_str()) != 0
                     : result != PFA_END_REACHED || failing)
        __builtin_trap();
    free(failing);
    return 0;
}
