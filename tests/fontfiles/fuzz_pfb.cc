// PFB to PFA: any input gives a result code, and a failure leaves no output.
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
    int result = ConvertPfbToPfa(files.input.c_str(), files.output.c_str(), &failing);
    if (result == -1) {
        if (!failing || strcmp(failing, files.input.c_str()) != 0 || OutputExists())
            __builtin_trap();
    } else if (failing || !OutputExists() ||
               (result != PFA_BAD_MARKER && result != PFA_BAD_LENGTH && result != PFA_BAD_TYPE &&
                result != PFA_END_REACHED)) {
        __builtin_trap();
    }
    free(failing);
    return 0;
}
