// Input arriving in pieces, and the buffers in a context record that collect
// one sequence or token across pieces until it is whole.
#ifndef DPS_DPSCOLLECT_H
#define DPS_DPSCOLLECT_H

#include <cstddef>

#include "dpsprivate.h"

namespace dps {

struct Input {
    const char *p;
    size_t n;
    void advance(size_t k)
    {
        p += k;
        n -= k;
    }
};

// The three fields of a context record that make one collecting buffer.
struct Collector {
    char *&bytes;
    unsigned int &count;
    unsigned int &size;

    // Moves input bytes in until the buffer holds `upto` or the input is used up.
    void takeUpTo(Input &in, size_t upto);
    // Frees what is held.
    void drop();
    // Hands the held bytes to the caller, who frees them.
    char *detach();
};

inline Collector partialSequence(DPSContext ctx)
{
    return Collector{ctx->partialSeq, ctx->partialCount, ctx->partialSize};
}

inline Collector partialToken(DPSContext ctx)
{
    return Collector{ctx->objBuf, ctx->objBufCount, ctx->objBufSize};
}

} // namespace dps

// Runs body with the context's chain child detached, so that what the body
// writes reaches this context alone; a raise reattaches the child and is
// passed on. False when the raise found no handler.
template <typename Body>
bool DPSWithChildDetached(DPSContext ctx, Body &body)
{
    DPSContext child = ctx->chainChild;
    ctx->chainChild = nullptr;
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) == 0) {
        body();
        DPSPopHandler(&frame);
    } else {
        ctx->chainChild = child;
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return false;
    }
    ctx->chainChild = child;
    return true;
}

#endif
