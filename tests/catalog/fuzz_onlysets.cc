// Arbitrary bytes as the disc's list of items sold only as sets: the reader
// takes no more entries than the text has lines of six bytes or more, and
// never faults.
#include "QenApp.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounded, so that every input is done with soon and a timed run ends.
    if (size > 1 << 16)
        return 0;
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    int count = -1;
    QenOnlySet* sets = QenApp::readOnlySets(file, &count);
    if (count < 0 || static_cast<size_t>(count) * 6 > size || (count > 0 && !sets))
        __builtin_trap();
    delete[] sets;
    return 0;
}
