// Squeezed entries and DOS EPS pictures from the disc: any bytes give a
// result, and a header that is not one creates no output.
#include "../FuzzFiles.h"
#include "InstallCatalog.h"
#include "Unsqueeze.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    const FuzzFiles& files = PrepareFuzzInput(data, size);
    int result = unsqueeze(files.input.c_str(), files.output.c_str());
    bool magic = size >= 2 && data[0] == 0x76 && data[1] == 0xFF;
    if ((result != 0 && result != -1) || (!magic && OutputExists()))
        __builtin_trap();

    unlink(files.output.c_str());
    int eps = ExtractDosEpsPostScript(files.input.c_str(), files.output.c_str());
    if ((eps != 0 && eps != 1) || (eps == 0 && OutputExists()))
        __builtin_trap();
    return 0;
}
