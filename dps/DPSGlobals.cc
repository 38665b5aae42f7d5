// The library's process-wide state: the global block, initialisation, the
// current context, the backstop context and extension records.
#include <cstdlib>

#include "dpsprivate.h"

// Null until DPSCheckInitClientGlobals has run. The current context is kept outside the block and
// can be set before it exists.
DPSGlobalsRec *DPSglobals = nullptr;
DPSContext DPSGlobalContext = nullptr;

static unsigned int lastExtensionId = 0;

void DPSCheckInitClientGlobals(void)
{
    if (DPSglobals)
        return;
    DPSglobals = static_cast<DPSGlobalsRec *>(DPScalloc(1, sizeof(DPSGlobalsRec)));
    // Name indices start at 0, so the zero left by DPScalloc would count name 0 as already
    // assigned; -1 means none.
    DPSglobals->lastNameIndex = -1;
}

// Returns zeroed memory and never null, because DPSOutOfMemory ends the process; callers here use
// the block without a test.
void *DPScalloc(unsigned long count, unsigned long size)
{
    // calloc(0, ...) may give null; the callers want a block either way.
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p)
        DPSOutOfMemory();
    return p;
}

void DPSOutOfMemory(void)
{
    // Reporting may itself need memory; a second failure on the way ends here.
    static bool reporting = false;
    if (reporting)
        exit(1);
    // Set before the report, so that an allocation failing inside it comes back to the exit above
    // and does not recurse. The exit below covers a DPSFatalProc that returns.
    reporting = true;
    DPSFatalProc(nullptr, "DPS Client Library Error:  Out of memory.\n");
    exit(1);
}

int DPSInitialize(void)
{
    DPSCheckInitClientGlobals();
    if (!DPSglobals->initialized) {
        // Marked before DPSInitClient runs, so a nested DPSInitialize returns the result at once
        // and does not start over.
        DPSglobals->initialized = 1;
        DPSglobals->initResult = 0;
        DPSInitClient();
    }
    return DPSglobals->initResult;
}

// Setting the two backstops also creates the backstop context, through backstopContext.
void DPSInitClient(void)
{
    XDPSSetProcs();
    DPSSetTextBackstop(DPSDefaultTextBackstop);
    DPSSetErrorBackstop(DPSDefaultErrorProc);
}

void DPSSetContext(DPSContext ctx)
{
    DPSGlobalContext = ctx;
}

DPSContext DPSGetCurrentContext(void)
{
    return DPSGlobalContext;
}

DPSContext DPSPrivCurrentContext(void)
{
    return DPSGlobalContext;
}

// --- The backstop context ---------------------------------------------------

static void noWrite(DPSContext, const char *, unsigned int) {}
static void noTypedWrite(DPSContext, int, const void *, unsigned int) {}
static void noOperation(DPSContext) {}
static void noNumString(DPSContext, int, const void *, unsigned int, int) {}

// Creates the single backstop context on first use. It holds the default text and error
// procedures; its own output procedures do nothing, so whatever is written to it is dropped.
static DPSContext backstopContext(void)
{
    DPSCheckInitClientGlobals();
    DPSGlobalsRec *g = DPSglobals;
    if (g->backstopCtx)
        return g->backstopCtx;
    if (!g->backstopProcs) {
        DPSProcs p = static_cast<DPSProcs>(DPScalloc(1, sizeof(DPSProcTable)));
        p->BinObjSeqWrite = noWrite;
        p->WriteTypedObjectArray = noTypedWrite;
        p->WriteStringChars = noWrite;
        p->WriteData = noWrite;
        p->WritePostScript = noWrite;
        p->FlushContext = noOperation;
        p->ResetContext = noOperation;
        p->UpdateNameMap = noOperation;
        p->AwaitReturnValues = noOperation;
        p->Interrupt = noOperation;
        p->DestroyContext = noOperation;
        p->WaitContext = noOperation;
        p->WriteNumString = noNumString;
        g->backstopProcs = p;
    }
    DPSContext ctx = static_cast<DPSContext>(DPScalloc(1, sizeof(DPSContextRec)));
    ctx->programEncoding = DPS_ENCODING_BINOBJSEQ;
    ctx->nameEncoding = DPS_NAMES_BY_INDEX;
    ctx->lastNameIndex = -1;
    ctx->procs = g->backstopProcs;
    g->backstopCtx = ctx;
    return ctx;
}

// Only looks, unlike the setters below, which create the context; before the first of them has
// run, this and the two getters give null.
DPSContext DPSBackstopContext(void)
{
    return DPSglobals ? DPSglobals->backstopCtx : nullptr;
}

void DPSSetTextBackstop(DPSTextProc textProc)
{
    backstopContext()->textProc = textProc;
}

DPSTextProc DPSGetCurrentTextBackstop(void)
{
    DPSContext ctx = DPSBackstopContext();
    return ctx ? ctx->textProc : nullptr;
}

void DPSSetErrorBackstop(DPSErrorProc errorProc)
{
    backstopContext()->errorProc = errorProc;
}

DPSErrorProc DPSGetCurrentErrorBackstop(void)
{
    DPSContext ctx = DPSBackstopContext();
    return ctx ? ctx->errorProc : nullptr;
}

// --- Extension records ------------------------------------------------------

unsigned int DPSGenerateExtensionRecID(void)
{
    // Incremented before use, so the first id is 1.
    return ++lastExtensionId;
}

void DPSAddContextExtensionRec(DPSContext ctx, DPSContextExtensionRec *rec)
{
    // Linking the head record to itself would turn the list into an endless loop.
    if (ctx->extension == rec)
        DPSCantHappen();
    // The record itself is linked in, not copied, so it must stay alive until it is removed. New
    // records go first, and a search meets the latest of two with the same id.
    rec->next = ctx->extension;
    ctx->extension = rec;
}

DPSContextExtensionRec *DPSGetContextExtensionRec(DPSContext ctx, unsigned int id)
{
    for (DPSContextExtensionRec *r = ctx->extension; r; r = r->next)
        if (r->extensionId == id)
            return r;
    return nullptr;
}

DPSContextExtensionRec *DPSRemoveContextExtensionRec(DPSContext ctx, unsigned int id)
{
    // link points at the pointer that leads to the record, the head or some next field, so
    // removing the first record needs no case of its own. The record is not freed; it goes back to
    // the caller.
    for (DPSContextExtensionRec **link = &ctx->extension; *link; link = &(*link)->next) {
        if ((*link)->extensionId == id) {
            DPSContextExtensionRec *r = *link;
            *link = r->next;
            return r;
        }
    }
    return nullptr;
}
