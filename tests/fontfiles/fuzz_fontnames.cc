// The FontName readers over one input read as a buffer, a PFA, a PFB and a
// Macintosh file: whatever they return is a name safe to use as a path part.
#include "FontNames.h"
#include "FuzzFiles.h"

#include <cstring>

namespace {

void checkName(const char* name)
{
    if (!name)
        return;
    size_t length = strlen(name);
    if (length == 0 || length > FONTNAME_MAX || name[0] == '.' || strchr(name, '/'))
        __builtin_trap();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    checkName(FindFontNameInBuffer(reinterpret_cast<const char*>(data), size));
    const FuzzFiles& files = PrepareFuzzInput(data, size);
    checkName(FindFontNameInPfa(files.input.c_str()));
    checkName(FindFontNameInPfb(files.input.c_str()));
    checkName(FindFontNameInMac(files.input.c_str()));
    return 0;
}
