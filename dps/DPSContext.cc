// Contexts and spaces: creation, lookup, destruction, the public dispatchers,
// flags, formatted writes and chains.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "dpsprivate.h"

// --- Spaces -----------------------------------------------------------------

static void unlinkSpace(DPSSpace space)
{
    // Walking the links instead of the records lets the first space be removed like the others.
    for (DPSSpace *link = &DPSglobals->spaces; *link; link = &(*link)->next) {
        if (*link == space) {
            *link = space->next;
            space->next = nullptr;
            return;
        }
    }
    DPSCantHappen();
}

static void unlinkContext(DPSContext ctx)
{
    DPSSpace space = ctx->space;
    if (space) {
        for (DPSContext *link = &space->firstContext; *link; link = &(*link)->next) {
            if (*link == ctx) {
                *link = ctx->next;
                ctx->next = nullptr;
                return;
            }
        }
    }
    DPSCantHappen();
}

static void destroyXSpace(DPSSpace space)
{
    // Destroying the first context unlinks it, so the loop reads firstContext anew instead of
    // following next in a freed record.
    while (DPSContext ctx = space->firstContext) {
        DPSDestroyContext(ctx);
        if (space->firstContext == ctx) { // a context that does not leave its space
            DPSCantHappen();
            return;
        }
    }
    // Spaces of two displays may carry the same id, so the record itself is unlinked.
    unlinkSpace(space);
    // The hook receives the space itself, so it must run before the record is freed.
    const DPSXClientProcsRec *x = DPSGetXClientProcs();
    if (x && x->destroyPrivSpace)
        x->destroyPrivSpace(space);
    free(space);
}

static DPSSpaceProcs spaceProcs(void)
{
    // One table, made on first use, serves all spaces, so it is not freed with a space.
    if (!DPSglobals->spaceProcs) {
        DPSSpaceProcs p = static_cast<DPSSpaceProcs>(DPScalloc(1, sizeof(DPSSpaceProcsRec)));
        p->DestroySpace = destroyXSpace;
        DPSglobals->spaceProcs = p;
    }
    return DPSglobals->spaceProcs;
}

DPSSpace DPSNewSpaceRecord(int creator)
{
    DPSCheckInitClientGlobals();
    DPSSpace space = static_cast<DPSSpace>(DPScalloc(1, sizeof(DPSSpaceRecord)));
    space->procs = spaceProcs();
    space->lastNameIndex = -1;
    space->next = DPSglobals->spaces;
    DPSglobals->spaces = space;
    space->creator = creator;
    return space;
}

void DPSLinkContext(DPSContext ctx, DPSSpace space)
{
    // Linking the first context again would make its next point at itself, and walks of the list
    // would not end.
    if (space->firstContext == ctx)
        DPSCantHappen();
    ctx->space = space;
    ctx->next = space->firstContext;
    space->firstContext = ctx;
}

void DPSDestroySpace(DPSSpace space)
{
    space->procs->DestroySpace(space);
}

int DPSKnownSpace(DPSSpace space)
{
    if (!DPSglobals)
        return 0;
    // The argument is only compared and never followed, so a pointer to a freed space can be asked
    // about.
    for (DPSSpace s = DPSglobals->spaces; s; s = s->next)
        if (s == space)
            return 1;
    return 0;
}

int DPSKnownContext(DPSContext ctx)
{
    if (!DPSglobals)
        return 0;
    for (DPSSpace s = DPSglobals->spaces; s; s = s->next)
        for (DPSContext c = s->firstContext; c; c = c->next)
            if (c == ctx)
                return 1;
    return 0;
}

// --- Contexts ---------------------------------------------------------------

DPSContext DPSCreateContext(XDPSPrivContext wh, DPSTextProc textProc, DPSErrorProc errorProc,
                            DPSSpace space)
{
    if (DPSInitialize() != 0)
        return nullptr;
    DPSGlobalsRec *g = DPSglobals;
    if (!g->ctxProcs)
        XDPSSetProcs();

    bool newSpace = false;
    if (!space) {
        space = DPSNewSpaceRecord(1);
        newSpace = true;
    }
    bool lentRecord = false;
    if (!space->wh) {
        // A space without a wh takes this one; the flag lets the failure path below take it back.
        space->wh = wh;
        lentRecord = true;
    }

    DPSContext ctx = static_cast<DPSContext>(DPScalloc(1, sizeof(DPSContextRec)));
    ctx->wh = wh;
    ctx->procs = g->ctxProcs;
    ctx->textProc = textProc;
    ctx->errorProc = errorProc;
    ctx->programEncoding = DPS_ENCODING_BINOBJSEQ;
    ctx->nameEncoding = DPS_NAMES_BY_INDEX;
    ctx->lastNameIndex = -1;
    DPSLinkContext(ctx, space);
    ctx->creator = 1;
    ctx->zombie = 0;
    // With a creator field of zero, the space gives its context the conversion procedures and
    // names as text in place of the defaults set above.
    if (!space->creator) {
        ctx->procs = XDPSconvProcs;
        ctx->nameEncoding = DPS_NAMES_AS_STRINGS;
    }

    const DPSXClientProcsRec *x = DPSGetXClientProcs();
    // -1 stands for failure, so a missing hook ends the same way as a hook that returns a negative
    // format.
    int format = -1;
    if (x && x->createPrivContext)
        format = x->createPrivContext(wh, ctx, &ctx->cid, &space->sid, newSpace,
                                      DPSclientPrintProc);
    if (format < 0) {
        // The list of a new space holds only ctx, so both records can go without unlinking ctx
        // from it.
        if (newSpace) {
            unlinkSpace(space);
            free(space);
        } else {
            unlinkContext(ctx);
            // The caller frees the record, so the space must not keep it.
            if (lentRecord)
                space->wh = nullptr;
        }
        free(ctx);
        return nullptr;
    }
    ctx->numFormat = format;
    return ctx;
}

XDPSPrivContext DPSSetWh(DPSContext ctx, XDPSPrivContext wh)
{
    XDPSPrivContext old = ctx->wh;
    ctx->wh = wh;
    return old;
}

int DPSGetContextType(DPSContext ctx)
{
    return DPSglobals && ctx->procs == DPSglobals->textCtxProcs ? 1 : 0;
}

// The X context's DestroyContext (slot 11).
void DPSDestroyXContext(DPSContext ctx)
{
    if (ctx->outBuf) {
        // The list link lives in the buffer itself, so recycling it needs no allocation and cannot
        // fail.
        DPSFreeBufferRec *b = static_cast<DPSFreeBufferRec *>(ctx->outBuf);
        b->next = DPSglobals->freeBuffers;
        DPSglobals->freeBuffers = b;
        ctx->outBuf = nullptr;
    }
    free(ctx->partialSeq);
    free(ctx->objBuf);
    free(ctx->numStrings);
    // Chain neighbours and the space must let go of the record before it is freed;
    // DPSKnownContext() then no longer finds it. ctx->space stays set, so the hook below can still
    // read it.
    DPSUnchainContext(ctx);
    unlinkContext(ctx);
    const DPSXClientProcsRec *x = DPSGetXClientProcs();
    if (x && x->destroyPrivContext)
        x->destroyPrivContext(ctx);
    free(ctx);
}

// --- Dispatchers ------------------------------------------------------------

void DPSBinObjSeqWrite(DPSContext ctx, const char *buf, unsigned int count)
{
    // The dispatchers go through the context's own table, so what a call does depends on where
    // ctx->procs points.
    ctx->procs->BinObjSeqWrite(ctx, buf, count);
}

void DPSWriteTypedObjectArray(DPSContext ctx, int type, const void *array, unsigned int count)
{
    ctx->procs->WriteTypedObjectArray(ctx, type, array, count);
}

void DPSWriteStringChars(DPSContext ctx, const char *buf, unsigned int count)
{
    ctx->procs->WriteStringChars(ctx, buf, count);
}

void DPSWriteData(DPSContext ctx, const char *buf, unsigned int count)
{
    ctx->procs->WriteData(ctx, buf, count);
}

void DPSWritePostScript(DPSContext ctx, const char *buf, unsigned int count)
{
    ctx->procs->WritePostScript(ctx, buf, count);
}

void DPSFlushContext(DPSContext ctx)
{
    ctx->procs->FlushContext(ctx);
}

void DPSResetContext(DPSContext ctx)
{
    ctx->procs->ResetContext(ctx);
}

void DPSUpdateNameMap(DPSContext ctx)
{
    ctx->procs->UpdateNameMap(ctx);
}

void DPSAwaitReturnValues(DPSContext ctx)
{
    ctx->procs->AwaitReturnValues(ctx);
}

void DPSInterruptContext(DPSContext ctx)
{
    ctx->procs->Interrupt(ctx);
}

void DPSDestroyContext(DPSContext ctx)
{
    // When this reaches DPSDestroyXContext(), the record is freed and ctx must not be used
    // afterwards.
    ctx->procs->DestroyContext(ctx);
}

void DPSWaitContext(DPSContext ctx)
{
    ctx->procs->WaitContext(ctx);
}

void DPSWriteNumString(DPSContext ctx, int type, const void *data, unsigned int count, int scale)
{
    ctx->procs->WriteNumString(ctx, type, data, count, scale);
}

void DPSSetResultTable(DPSContext ctx, DPSResults table, unsigned int length)
{
    // Only the pointer is kept, so the caller's table must stay in place as long as the context
    // may use it.
    ctx->resultTable = table;
    ctx->resultTableLength = length;
}

// --- Flags ------------------------------------------------------------------

static void setFlag(DPSContext ctx, unsigned int bit, int on)
{
    // Any nonzero value turns the bit on; the other flags keep their state.
    if (on)
        ctx->contextFlags |= bit;
    else
        ctx->contextFlags &= ~bit;
}

void DPSSetWrapSynchronization(DPSContext ctx, int on)
{
    setFlag(ctx, DPS_FLAG_WRAP_SYNC, on);
}

int DPSGetWrapSynchronization(DPSContext ctx)
{
    return (ctx->contextFlags & DPS_FLAG_WRAP_SYNC) != 0;
}

void DPSSetNumStringConversion(DPSContext ctx, int on)
{
    setFlag(ctx, DPS_FLAG_CONVERT_NUMSTRINGS, on);
}

void DPSSuppressBinaryConversion(DPSContext ctx, int on)
{
    setFlag(ctx, DPS_FLAG_NO_BINARY_CONVERSION, on);
}

void DPSSetAbbrevMode(DPSContext ctx, int on)
{
    setFlag(ctx, DPS_FLAG_USE_ABBREVS, on);
}

// --- Formatted writes -------------------------------------------------------

enum { PRINTF_BUFFER = 10000 };

void DPSPrintf(DPSContext ctx, const char *format, ...)
{
    char buf[PRINTF_BUFFER];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    // vsnprintf returns the length without the terminator: 9999 characters fit the buffer, while
    // 10000 take the longer path.
    if (n < PRINTF_BUFFER) {
        DPSWritePostScript(ctx, buf, unsigned(n));
        return;
    }

    // Longer output is formatted whole and sent in buffer-sized pieces, so
    // nothing is cut and no single write is larger than a short call's.
    char *text = static_cast<char *>(DPScalloc(size_t(n) + 1, 1));
    // The first vsnprintf used up ap, so the arguments are started afresh.
    va_start(ap, format);
    vsnprintf(text, size_t(n) + 1, format, ap);
    va_end(ap);
    DPSHandlerFrame frame;
    // A write may raise, which jumps out of the loop; the handler frees text first and then passes
    // the raise on.
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) == 0) {
        for (int done = 0; done < n;) {
            // A text of 25000 characters goes out as 9999, 9999 and 5002.
            int piece = n - done < PRINTF_BUFFER - 1 ? n - done : PRINTF_BUFFER - 1;
            DPSWritePostScript(ctx, text + done, unsigned(piece));
            done += piece;
        }
        DPSPopHandler(&frame);
    } else {
        free(text);
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return;
    }
    free(text);
}

// --- Chains -----------------------------------------------------------------

int DPSChainContext(DPSContext parent, DPSContext child)
{
    // A context has one parent at most; a refused child is left unchanged.
    if (child->chainParent)
        return -1;
    // Saved because the next line overwrites it. With P -> A and C -> D, chaining C to P first
    // gives P -> C -> A, and the last step then puts D between C and A: P -> C -> D -> A.
    DPSContext oldChild = child->chainChild;
    child->chainChild = parent->chainChild;
    if (parent->chainChild) {
        if (parent->chainChild->chainParent != parent)
            DPSWarnProc(parent, "attempting to chain context on invalid chain");
        parent->chainChild->chainParent = child;
    }
    child->chainParent = parent;
    parent->chainChild = child;
    // The child's own line follows it, ahead of the parent's old line.
    if (oldChild) {
        // DPSChainContext() refuses a child that has a parent, so the old link must be cleared
        // first or the call would leave oldChild out of the chain.
        oldChild->chainParent = nullptr;
        DPSChainContext(child, oldChild);
    }
    return 0;
}

void DPSUnchainContext(DPSContext ctx)
{
    DPSContext parent = ctx->chainParent;
    DPSContext child = ctx->chainChild;
    if (parent) {
        // A mismatch is only warned about; the link is overwritten all the same.
        if (parent->chainChild != ctx)
            DPSWarnProc(parent, "attempting to unchain context from wrong chain (parent)");
        parent->chainChild = child;
    }
    if (child) {
        if (child->chainParent != ctx)
            DPSWarnProc(child, "attempting to unchain context from wrong chain (child)");
        child->chainParent = parent;
    }
    // Cleared so that the context can be chained again, since DPSChainContext() tests chainParent.
    ctx->chainParent = nullptr;
    ctx->chainChild = nullptr;
}
