// The procedure table of X contexts: the device-independent procedures that
// encode and forward writes, and the slots the X client fills through its
// registered record. Also builds the three tables once per process.
#include <cstdint>
#include <cstring>

#include "dpsprivate.h"

// Implements the procedures behind an X context and hands them out in tables. A plain write goes
// to the registered client record through send and then to the chained child through the public
// call, so that the child's own procedures deal with the same data. XDPSSetProcs must run before a
// context takes XDPSrawProcs or XDPSconvProcs, which are null until then. The raw table passes
// binary object sequences on as they are, while the conv table takes four of its write procedures
// from the text table. The client record and the tables are shared by the whole process.
DPSProcs XDPSconvProcs = nullptr;
DPSProcs XDPSrawProcs = nullptr;

// The pointer is kept, not a copy, so the record must stay alive as long as contexts are in use.
// The procedures below test both this pointer and the slot they need, and skip the call when
// either is null.
static const DPSXClientProcsRec *xClient = nullptr;

void DPSSetXClientProcs(const DPSXClientProcsRec *procs)
{
    xClient = procs;
}

const DPSXClientProcsRec *DPSGetXClientProcs(void)
{
    return xClient;
}

// Serves this context alone; the callers forward to the chained child themselves. Without a client
// or a writeData slot the bytes are dropped silently.
static void send(DPSContext ctx, const char *buf, unsigned int count)
{
    if (xClient && xClient->writeData)
        xClient->writeData(ctx, buf, count);
}

// --- Writes -----------------------------------------------------------------

static void xBinObjSeqWrite(DPSContext ctx, const char *buf, unsigned int count)
{
    // A context whose name index lags behind the process-wide one is brought up to date first. In
    // the other order the server could read a sequence that uses a name index before it learns the
    // name.
    if (ctx->lastNameIndex < DPSglobals->lastNameIndex)
        DPSUpdateNameMap(ctx);
    send(ctx, buf, count);
    if (ctx->chainChild)
        DPSBinObjSeqWrite(ctx->chainChild, buf, count);
}

static void xWriteData(DPSContext ctx, const char *buf, unsigned int count)
{
    send(ctx, buf, count);
    if (ctx->chainChild)
        DPSWriteData(ctx->chainChild, buf, count);
}

static void xWriteStringChars(DPSContext ctx, const char *buf, unsigned int count)
{
    send(ctx, buf, count);
    if (ctx->chainChild)
        DPSWriteStringChars(ctx->chainChild, buf, count);
}

static void xWritePostScript(DPSContext ctx, const char *buf, unsigned int count)
{
    send(ctx, buf, count);
    if (ctx->chainChild)
        DPSWritePostScript(ctx->chainChild, buf, count);
}

// Gives the element size and the representation byte of a number string. Shorts are offset by 32,
// so scale 4 gives 36 for a short and 4 for an int, while a float ignores the scale. On an
// unsupported type it returns 0 and leaves both outputs as they were.
int DPSNumStringFormat(int type, int scale, unsigned int *size, unsigned char *representation)
{
    switch (type) {
    case DPSTypeFloat:
        *size = 4;
        *representation = 48;
        return 1;
    case DPSTypeShort:
        *size = 2;
        *representation = (unsigned char)(32 + scale);
        return 1;
    case DPSTypeInt:
    case DPSTypeLong:
        *size = 4;
        *representation = (unsigned char)scale;
        return 1;
    default:
        return 0;
    }
}

// Encodes elements first to first + count - 1 in big-endian order and returns the bytes written.
// Both numbers count elements, not bytes, and out needs room for 4 bytes per element, or 2 for
// shorts. An unknown type adds nothing, so the result is 0.
unsigned int DPSEncodeNumString(int type, const void *data, unsigned int first,
                                unsigned int count, unsigned char *out)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    unsigned int bytes = 0;
    for (unsigned int i = first; i < first + count; i++) {
        switch (type) {
        case DPSTypeFloat: {
            float f;
            // Copying with memcpy lets the caller's array have any alignment, and going through an
            // integer makes the byte order independent of the host.
            memcpy(&f, p + i * sizeof f, sizeof f);
            uint32_t bits;
            memcpy(&bits, &f, sizeof bits);
            DPSPutBE32(out + bytes, bits);
            bytes += 4;
            break;
        }
        case DPSTypeShort: {
            short s;
            memcpy(&s, p + i * sizeof s, sizeof s);
            // The cast keeps the two's complement bits: -2 goes out as FF FE.
            DPSPutBE16(out + bytes, (unsigned short)s);
            bytes += 2;
            break;
        }
        case DPSTypeInt: {
            int v;
            memcpy(&v, p + i * sizeof v, sizeof v);
            DPSPutBE32(out + bytes, (uint32_t)v);
            bytes += 4;
            break;
        }
        case DPSTypeLong: {
            long v; // a C long; the wire carries its low 32 bits
            memcpy(&v, p + i * sizeof v, sizeof v);
            DPSPutBE32(out + bytes, (uint32_t)v);
            bytes += 4;
            break;
        }
        }
    }
    return bytes;
}

static void xWriteNumString(DPSContext ctx, int type, const void *data, unsigned int count,
                            int scale)
{
    unsigned int size;
    unsigned char header[4];
    // The representation byte is written straight into the header. An unsupported type ends the
    // call before anything is sent, to the child as well.
    if (!DPSNumStringFormat(type, scale, &size, &header[1]))
        return;
    // The cut applies to the header, the data loop and the chained child alike, so the announced
    // length always matches the elements that follow.
    if (count > 0xFFFF) // the count field has 16 bits
        count = 0xFFFF;
    header[0] = DPS_NUMBER_ARRAY_TOKEN;
    DPSPutBE16(header + 2, count);
    send(ctx, reinterpret_cast<const char *>(header), 4);
    unsigned char chunk[1024];
    // Sized for the widest element, 4 bytes, so 256 elements go in each chunk and shorts fill only
    // half of it. For 1000 elements the passes carry 256, 256, 256 and 232.
    const unsigned int perChunk = sizeof chunk / 4;
    for (unsigned int done = 0; done < count;) {
        unsigned int n = count - done < perChunk ? count - done : perChunk;
        unsigned int bytes = DPSEncodeNumString(type, data, done, n, chunk);
        send(ctx, reinterpret_cast<const char *>(chunk), bytes);
        done += n;
    }
    if (ctx->chainChild)
        DPSWriteNumString(ctx->chainChild, type, data, count, scale);
}

// Shared by X and text contexts: the caller has already written a header
// that counts these objects.
static void commonWriteTypedObjectArray(DPSContext ctx, int type, const void *array,
                                        unsigned int count)
{
    // Nothing is written for a context with creator 0 while a result table is set, nor for a type
    // outside the known range.
    if ((!ctx->creator && ctx->resultTable) || type > DPSTypeULong || type < 0)
        return;
    // The switch below has no case for character types, so a caller must not bring them here.
    if (type == DPSTypeChar || type == DPSTypeUChar) {
        DPSCantHappen();
        return;
    }
    const unsigned char *p = static_cast<const unsigned char *>(array);
    // Room for ten objects of 8 bytes: a type byte, three zero bytes and a 32-bit big-endian
    // value.
    unsigned char objects[10 * 8];
    unsigned int batch = 0;
    for (unsigned int i = 0; i < count; i++) {
        // The integer cases rely on this default and set only the value.
        unsigned char objType = DPS_OBJ_INT;
        uint32_t value = 0;
        switch (type) {
        case DPSTypeBoolean: {
            int v;
            memcpy(&v, p + i * sizeof v, sizeof v);
            objType = DPS_OBJ_BOOL;
            value = (uint32_t)v;
            break;
        }
        case DPSTypeFloat: {
            float f;
            memcpy(&f, p + i * sizeof f, sizeof f);
            objType = DPS_OBJ_REAL;
            // The value field takes the bit pattern of the float, not a converted number: 1.0 is
            // stored as 3F800000.
            memcpy(&value, &f, sizeof value);
            break;
        }
        case DPSTypeDouble: {
            double d;
            memcpy(&d, p + i * sizeof d, sizeof d);
            // The value field has 32 bits, so a double is narrowed to a float and loses precision.
            float f = (float)d;
            objType = DPS_OBJ_REAL;
            memcpy(&value, &f, sizeof value);
            break;
        }
        case DPSTypeShort: {
            short s;
            memcpy(&s, p + i * sizeof s, sizeof s);
            // The sign is extended to 32 bits, so -1 becomes FFFFFFFF; the unsigned case below
            // turns 65535 into 0000FFFF.
            value = (uint32_t)(int32_t)s;
            break;
        }
        case DPSTypeUShort: {
            unsigned short s;
            memcpy(&s, p + i * sizeof s, sizeof s);
            value = s;
            break;
        }
        case DPSTypeInt:
        case DPSTypeUInt: {
            uint32_t v;
            memcpy(&v, p + i * sizeof v, sizeof v);
            value = v;
            break;
        }
        case DPSTypeLong:
        case DPSTypeULong: {
            unsigned long v;
            memcpy(&v, p + i * sizeof v, sizeof v);
            value = (uint32_t)v;
            break;
        }
        }
        unsigned char *obj = objects + batch * 8;
        obj[0] = objType;
        obj[1] = obj[2] = obj[3] = 0;
        DPSPutBE32(obj + 4, value);
        if (++batch == 10) {
            // Uses the public call instead of send, because text contexts share this procedure and
            // need their own WritePostScript.
            DPSWritePostScript(ctx, reinterpret_cast<const char *>(objects), batch * 8);
            batch = 0;
        }
    }
    if (batch)
        DPSWritePostScript(ctx, reinterpret_cast<const char *>(objects), batch * 8);
}

// --- Waiting, interrupting ----------------------------------------------------

// -23 0 printobject flush: the reply carries tag 0, which ends a wait on an
// empty result table once everything sent before it has run.
static const unsigned char waitSequence[36] = {
    0x80, 0x04, 0x00, 0x24,
    0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xE9,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x83, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x77,
    0x83, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x46,
};

static void xWaitContext(DPSContext ctx)
{
    // A client that settles the wait itself returns nonzero, and no wait sequence is sent.
    if (xClient && xClient->checkWait && xClient->checkWait(ctx))
        return;
    // The table has length 0 but needs a valid address, which a static record provides even after
    // this function returns. It is set before the write so that a reply can't arrive ahead of it.
    static DPSResultRecord placeholder;
    DPSSetResultTable(ctx, &placeholder, 0);
    DPSBinObjSeqWrite(ctx, reinterpret_cast<const char *>(waitSequence), sizeof waitSequence);
    DPSAwaitReturnValues(ctx);
}

static void xInterrupt(DPSContext ctx)
{
    if (xClient && xClient->interrupt)
        xClient->interrupt(ctx);
    if (ctx->chainChild)
        DPSInterruptContext(ctx->chainChild);
}

static void xFlushContext(DPSContext ctx)
{
    if (xClient && xClient->flushContext)
        xClient->flushContext(ctx);
    if (ctx->chainChild)
        DPSFlushContext(ctx->chainChild);
}

static void xResetContext(DPSContext ctx)
{
    // Unlike an interrupt or a flush, a reset is not passed on to the chained child.
    if (xClient && xClient->resetContext)
        xClient->resetContext(ctx);
}

static void xAwaitReturnValues(DPSContext ctx)
{
    if (xClient && xClient->awaitReturnValues)
        xClient->awaitReturnValues(ctx);
}

// --- Tables -----------------------------------------------------------------

void DPSInitCommonContextProcs(DPSProcs p)
{
    // Leaves FlushContext, ResetContext and AwaitReturnValues alone; DPSInitPrivateContextProcs
    // fills those three.
    p->BinObjSeqWrite = xBinObjSeqWrite;
    p->WriteTypedObjectArray = commonWriteTypedObjectArray;
    p->WriteStringChars = xWriteStringChars;
    p->WriteData = xWriteData;
    p->WritePostScript = xWritePostScript;
    p->UpdateNameMap = DPSCatchUpNameMap;
    p->Interrupt = xInterrupt;
    p->DestroyContext = DPSDestroyXContext;
    p->WaitContext = xWaitContext;
    p->WriteNumString = xWriteNumString;
}

void DPSInitPrivateContextProcs(DPSProcs p)
{
    p->FlushContext = xFlushContext;
    p->ResetContext = xResetContext;
    p->AwaitReturnValues = xAwaitReturnValues;
}

void DPSInitTypedObjectArrayProc(DPSProcs p)
{
    // Lets a table built elsewhere, such as the one for text contexts, share this one procedure.
    p->WriteTypedObjectArray = commonWriteTypedObjectArray;
}

void XDPSSetProcs(void)
{
    DPSCheckInitClientGlobals();
    // The built-in record is only a default: one registered earlier through DPSSetXClientProcs
    // stays in place.
    if (!xClient)
        xClient = &XDPSClientProcs;
    DPSGlobalsRec *g = DPSglobals;
    if (!g->textCtxProcs) {
        DPSProcs p = static_cast<DPSProcs>(DPScalloc(1, sizeof(DPSProcTable)));
        DPSInitCommonTextContextProcs(p);
        // The table is stored only after it has been filled, and the null test above keeps a later
        // call from building it again.
        g->textCtxProcs = p;
    }
    DPSInitSysNames();
    if (!g->ctxProcs) {
        DPSProcs p = static_cast<DPSProcs>(DPScalloc(1, sizeof(DPSProcTable)));
        DPSInitCommonContextProcs(p);
        DPSInitPrivateContextProcs(p);
        g->ctxProcs = p;
    }
    // Allocated once and refilled in place on later calls, so contexts that already point to the
    // table stay valid.
    if (!XDPSconvProcs)
        XDPSconvProcs = static_cast<DPSProcs>(DPScalloc(1, sizeof(DPSProcTable)));
    // The raw name is an alias of the shared table, while the conv table is a copy, so overriding
    // its slots below leaves raw contexts untouched.
    XDPSrawProcs = g->ctxProcs;
    *XDPSconvProcs = *g->ctxProcs;
    // These four overrides are the whole difference between the tables; WriteData, for one, still
    // passes its bytes to the client unconverted.
    XDPSconvProcs->BinObjSeqWrite = g->textCtxProcs->BinObjSeqWrite;
    XDPSconvProcs->WriteStringChars = g->textCtxProcs->WriteStringChars;
    XDPSconvProcs->WritePostScript = g->textCtxProcs->WritePostScript;
    XDPSconvProcs->WriteNumString = g->textCtxProcs->WriteNumString;
}
