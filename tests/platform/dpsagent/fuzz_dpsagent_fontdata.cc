// Fuzzing the reader of shared fonts and the reading back of their data: the
// input is read as a font program that defined "F" (named F), each font found
// is made PostScript again, and the input itself is also read as font data.
// The reader's bounds (steps, memory, nesting) end every run. Seeds are in
// fuzz_dpsagent_fontdata_seeds/.
#include "FontData.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    for (const auto& font : dpsagent::fontsToShare(input, {{"F", "F"}}).fonts)
        dpsagent::fontDataProgram("F", font.data);
    if (dpsagent::fontDataValid(input))
        dpsagent::fontDataProgram("F", input);
    return 0;
}
