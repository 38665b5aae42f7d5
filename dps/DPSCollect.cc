/*
 * Gathers input that comes in pieces of arbitrary size into a growing heap buffer whose pointer,
 * count and capacity live in the caller's record, so a collection carries over from call to call.
 */
#include "DPSCollect.h"

#include <cstdlib>
#include <cstring>

namespace dps {

void Collector::takeUpTo(Input &in, size_t upto)
{
    if (count >= upto)
        return;
    size_t k = upto - count < in.n ? upto - count : in.n;
    if (count + k > size) {
        // Grown as bytes arrive, never to a length a header merely claims.
        size_t grown = size ? size : 16;
        while (grown < count + k)
            grown *= 2;
        char *p = static_cast<char *>(realloc(bytes, grown));
        if (!p)
            DPSOutOfMemory();
        bytes = p;
        size = unsigned(grown);
    }
    memcpy(bytes + count, in.p, k);
    count += unsigned(k);
    in.advance(k);
}

void Collector::drop()
{
    // detach() clears the fields first, so the record no longer points at the memory.
    free(detach());
}

char *Collector::detach()
{
    char *held = bytes;
    bytes = nullptr;
    count = 0;
    size = 0;
    return held;
}

} // namespace dps
