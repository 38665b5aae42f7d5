// Text contexts: contexts with no server behind them, whose input is
// converted to ASCII PostScript for their text procedure. The same
// converting procedures serve X contexts whose input must be rewritten into
// another encoding before it is sent.
#include <cstdlib>
#include <cstring>

#include "DPSCollect.h"
#include "DPSConvert.h"
#include "dpsprivate.h"

namespace {

using dps::Input;

// Cuts input that arrives in arbitrary pieces into plain text, which goes straight to WriteData,
// and binary tokens, which are first converted to text as a whole. A token cut off at the end of a
// piece stays in the context's collecting buffer, and the next piece must continue it. Positions
// of number strings gathered in numStrings are used when the sequence around them is converted,
// then forgotten. The write procedures convert with the chain child detached and afterwards hand
// the child the unconverted input. Creating a context fills in the shared procedure table and
// space on first use.
bool isTokenByte(unsigned char c)
{
    return c >= 128 && c <= 159;
}

void reportMalformed(DPSContext ctx)
{
    DPSWarnProc(ctx, "problem converting binary token/sequence (bad length, offset or nesting)");
}

// --- Number strings -----------------------------------------------------------

enum { NUMSTRING_FIRST = 2, NUMSTRING_INITIAL = 12, NUMSTRING_STEP = 10 };

// Slot 0 of numStrings holds the capacity, slot 1 the next free index, and offsets start at slot
// 2. Resetting slot 1 empties the list but keeps the memory for the next sequence.
void clearNumStrings(DPSContext ctx)
{
    if (ctx->numStrings)
        ctx->numStrings[1] = NUMSTRING_FIRST;
}

// Remembers where a number string starts inside the sequence being collected.
void noteNumString(DPSContext ctx)
{
    const unsigned char *seq = reinterpret_cast<unsigned char *>(ctx->objBuf);
    // Without a sequence under collection there is nothing for an offset to refer to, so a number
    // string on its own is not noted.
    if (ctx->objBufCount < 2 || seq[0] < DPS_SEQ_HI_IEEE || seq[0] > DPS_SEQ_LO_NATIVE)
        return;
    // A nonzero second byte means the 4-byte header, zero the 8-byte one. Offsets count from the
    // first object, so with 36 bytes collected behind a short header the noted offset is 32.
    unsigned int header = seq[1] != 0 ? 4 : 8;
    if (ctx->objBufCount < header)
        return;
    if (!ctx->numStrings) {
        ctx->numStrings = static_cast<int *>(DPScalloc(NUMSTRING_INITIAL, sizeof(int)));
        ctx->numStrings[0] = NUMSTRING_INITIAL;
        ctx->numStrings[1] = NUMSTRING_FIRST;
    }
    // The first allocation has room for ten offsets. The eleventh finds the index at 12, equal to
    // the capacity, and the array grows to 22.
    if (ctx->numStrings[1] >= ctx->numStrings[0]) {
        int capacity = ctx->numStrings[0] + NUMSTRING_STEP;
        int *grown = static_cast<int *>(DPScalloc(capacity, sizeof(int)));
        memcpy(grown, ctx->numStrings, sizeof(int) * ctx->numStrings[0]);
        grown[0] = capacity;
        free(ctx->numStrings);
        ctx->numStrings = grown;
    }
    ctx->numStrings[ctx->numStrings[1]++] = int(ctx->objBufCount - header);
}

// --- Converting and writing ---------------------------------------------------

// Converts one complete token; `owned` is the collecting buffer it lies in
// (or null), freed here. False when a raise found no handler, so the rest of
// the input is dropped.
bool convertAndWrite(DPSContext ctx, const unsigned char *token, size_t length, char *owned)
{
    // Read before the buffer is freed below, because the token may lie in it.
    bool isSequence = token[0] >= DPS_SEQ_HI_IEEE && token[0] <= DPS_SEQ_LO_NATIVE;
    dps::ConvertProblem problem;
    char *text;
    size_t textLength;
    {
        // The inner block ends the lives of the settings and the string before setjmp, since a
        // longjmp out of WriteData would skip their destructors. Only plain allocated memory
        // crosses the jump.
        dps::ConvertSettings settings;
        settings.programEncoding = ctx->programEncoding;
        settings.nameEncoding = ctx->nameEncoding;
        settings.numFormat = ctx->numFormat;
        settings.flags = ctx->contextFlags;
        if (ctx->numStrings) {
            settings.numStrings = ctx->numStrings + NUMSTRING_FIRST;
            settings.numStringCount = size_t(ctx->numStrings[1] - NUMSTRING_FIRST);
        }
        std::string converted = dps::convertToken(settings, token, length, &problem);
        textLength = converted.size();
        text = static_cast<char *>(DPScalloc(textLength + 1, 1));
        memcpy(text, converted.data(), textLength);
    }
    // The offsets belong to the sequence just converted and would be wrong for the next one. Other
    // tokens leave the list alone.
    if (isSequence)
        clearNumStrings(ctx);
    // Freed ahead of the write, so a raise from WriteData cannot leak it.
    free(owned);

    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) == 0) {
        if (textLength > 0)
            ctx->procs->WriteData(ctx, text, unsigned(textLength));
        DPSPopHandler(&frame);
    } else {
        // DPSRaise may jump away for good, so the text has to be released first.
        free(text);
        if (owned)
            DPSWarnProc(ctx, "some converted PostScript language may be lost during error "
                             "recovery (nch!=m)");
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return false;
    }
    free(text);
    // The problem is reported after the write, so text that did come out of the conversion is
    // delivered first.
    if (problem == dps::ConvertProblem::Malformed)
        reportMalformed(ctx);
    else if (problem == dps::ConvertProblem::Internal)
        DPSCantHappen();
    return true;
}

// The conversion engine: input in pieces, in order.
void convertInput(DPSContext ctx, const char *buf, size_t count)
{
    Input in{buf, count};
    while (in.n > 0) {
        if (ctx->objBufCount > 0) {
            dps::Collector token = dps::partialToken(ctx);
            size_t need;
            // The number of bytes needed to tell a token's length can itself depend on the bytes,
            // so it is asked again after each refill. If the input runs out, the bytes stay
            // collected for the next call.
            while ((need = dps::tokenPrefixNeeded(reinterpret_cast<unsigned char *>(token.bytes),
                                                  token.count)) > token.count) {
                token.takeUpTo(in, need);
                if (token.count < need)
                    return;
            }
            size_t length = dps::tokenLength(reinterpret_cast<unsigned char *>(token.bytes));
            if (length == 0) {
                token.drop();
                reportMalformed(ctx);
                continue;
            }
            token.takeUpTo(in, length);
            if (token.count < length)
                return;
            // convertAndWrite frees the buffer, so the collector has to give it up first.
            char *whole = token.detach();
            if (!convertAndWrite(ctx, reinterpret_cast<unsigned char *>(whole), length, whole))
                return;
            continue;
        }
        // Tested only when no token is being collected, so a token already begun is still
        // completed and converted.
        if (ctx->contextFlags & DPS_FLAG_NO_BINARY_CONVERSION) {
            ctx->procs->WriteData(ctx, in.p, unsigned(in.n));
            return;
        }
        // Plain text goes out in one write up to the next token byte: "0 0 moveto " before a byte
        // 128 is a write of 11 bytes.
        size_t run = 0;
        while (run < in.n && !isTokenByte(static_cast<unsigned char>(in.p[run])))
            run++;
        if (run > 0) {
            ctx->procs->WriteData(ctx, in.p, unsigned(run));
            in.advance(run);
        }
        if (in.n == 0)
            break;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(in.p);
        size_t need = dps::tokenPrefixNeeded(p, in.n);
        if (in.n < need) {
            dps::partialToken(ctx).takeUpTo(in, in.n);
            return;
        }
        size_t length = dps::tokenLength(p);
        if (length == 0) {
            reportMalformed(ctx);
            // Skipping just the examined prefix guarantees progress, and scanning resumes with the
            // bytes behind it.
            in.advance(need);
            continue;
        }
        if (in.n < length) {
            dps::partialToken(ctx).takeUpTo(in, in.n);
            return;
        }
        // The token lies whole in the caller's input, so it is converted in place and there is no
        // buffer to free.
        if (!convertAndWrite(ctx, p, length, nullptr))
            return;
        in.advance(length);
    }
}

typedef void (*WriteProc)(DPSContext, const char *, unsigned int);

// The chain child receives the bytes as they were, not their conversion.
void convertingWrite(DPSContext ctx, const char *buf, unsigned int count, WriteProc childWrite)
{
    // While the child is detached, textWriteData cannot forward the converted text to it, so the
    // child does not get the same input twice.
    auto convert = [&] { convertInput(ctx, buf, count); };
    if (DPSWithChildDetached(ctx, convert) && ctx->chainChild)
        childWrite(ctx->chainChild, buf, count);
}

bool resultsPending(DPSContext ctx)
{
    return !ctx->creator && ctx->resultTable;
}

// --- The text-context procedures ----------------------------------------------

void textBinObjSeqWrite(DPSContext ctx, const char *buf, unsigned int count)
{
    // Results cannot come back from text, so a sequence sent with a result table installed is
    // dropped. The later wait reports DPS_ERR_TEXT_RESULTS through the error procedure.
    if (resultsPending(ctx))
        return;
    // The sequence may refer to names defined since this context last caught up, so the map is
    // updated before conversion.
    if (ctx->lastNameIndex < DPSglobals->lastNameIndex)
        DPSUpdateNameMap(ctx);
    convertingWrite(ctx, buf, count, DPSBinObjSeqWrite);
}

void textWriteStringChars(DPSContext ctx, const char *buf, unsigned int count)
{
    // The same test as for the sequence, so that characters are not written without the sequence
    // they belong to.
    if (resultsPending(ctx))
        return;
    convertingWrite(ctx, buf, count, DPSWriteStringChars);
}

void textWritePostScript(DPSContext ctx, const char *buf, unsigned int count)
{
    convertingWrite(ctx, buf, count, DPSWritePostScript);
}

void textWriteData(DPSContext ctx, const char *buf, unsigned int count)
{
    if (ctx->textProc)
        ctx->textProc(ctx, buf, count);
    if (ctx->chainChild)
        DPSWriteData(ctx->chainChild, buf, count);
}

void textWriteNumString(DPSContext ctx, int type, const void *data, unsigned int count, int scale)
{
    unsigned int size;
    unsigned char header[4];
    if (!DPSNumStringFormat(type, scale, &size, &header[1]))
        return;
    // The count field has 16 bits, so 70000 numbers are cut to 65535, for the child as well.
    if (count > 0xFFFF)
        count = 0xFFFF;
    header[0] = DPS_NUMBER_ARRAY_TOKEN;
    DPSPutBE16(header + 2, count);
    // Must come before the header is fed in, because the offset is taken from the number of bytes
    // collected so far.
    if (ctx->contextFlags & DPS_FLAG_CONVERT_NUMSTRINGS)
        noteNumString(ctx);

    auto convert = [&] {
        convertInput(ctx, reinterpret_cast<char *>(header), 4);
        unsigned char chunk[1024];
        // A number takes at most 4 bytes, so a chunk holds 256 of them: 600 numbers go in as 256,
        // 256 and 88.
        const unsigned int perChunk = sizeof chunk / 4;
        for (unsigned int done = 0; done < count;) {
            unsigned int n = count - done < perChunk ? count - done : perChunk;
            unsigned int bytes = DPSEncodeNumString(type, data, done, n, chunk);
            convertInput(ctx, reinterpret_cast<char *>(chunk), bytes);
            done += n;
        }
    };
    if (DPSWithChildDetached(ctx, convert) && ctx->chainChild)
        DPSWriteNumString(ctx->chainChild, type, data, count, scale);
}

void textFlushContext(DPSContext ctx)
{
    if (ctx->chainChild)
        DPSFlushContext(ctx->chainChild);
}

void textInterrupt(DPSContext ctx)
{
    if (ctx->chainChild)
        DPSInterruptContext(ctx->chainChild);
}

void textNothing(DPSContext) {}

void textAwaitReturnValues(DPSContext ctx)
{
    if (ctx->errorProc)
        ctx->errorProc(ctx, DPS_ERR_TEXT_RESULTS, 0, 0);
}

void textDestroyContext(DPSContext ctx)
{
    // Unchained first, so that no neighbour in the chain keeps a pointer to freed memory.
    DPSUnchainContext(ctx);
    free(ctx->objBuf);
    free(ctx->partialSeq);
    free(ctx->numStrings);
    free(ctx);
}

void textDestroySpace(DPSSpace) {}

DPSSpaceProcsRec textSpaceProcs = {textDestroySpace};

} // namespace

void DPSInitCommonTextContextProcs(DPSProcs p)
{
    p->BinObjSeqWrite = textBinObjSeqWrite;
    DPSInitTypedObjectArrayProc(p);
    p->WriteStringChars = textWriteStringChars;
    p->WriteData = textWriteData;
    p->WritePostScript = textWritePostScript;
    p->FlushContext = textFlushContext;
    p->ResetContext = textNothing;
    p->UpdateNameMap = DPSCatchUpNameMap;
    p->AwaitReturnValues = textAwaitReturnValues;
    p->Interrupt = textInterrupt;
    p->DestroyContext = textDestroyContext;
    p->WaitContext = textNothing;
    p->WriteNumString = textWriteNumString;
}

DPSContext DPSCreateTextContext(DPSTextProc textProc, DPSErrorProc errorProc)
{
    if (DPSInitialize() != 0)
        return nullptr;
    DPSGlobalsRec *g = DPSglobals;
    if (!g->textCtxProcs)
        XDPSSetProcs(); // builds the text table and the system-name tables
    if (!g->textSpace) {
        // One space for all text contexts; it is in no list and never destroyed.
        DPSSpace space = static_cast<DPSSpace>(DPScalloc(1, sizeof(DPSSpaceRecord)));
        space->procs = &textSpaceProcs;
        space->lastNameIndex = -1;
        g->textSpace = space;
    }
    DPSContext ctx = static_cast<DPSContext>(DPScalloc(1, sizeof(DPSContextRec)));
    ctx->programEncoding = DPS_ENCODING_ASCII;
    ctx->nameEncoding = DPS_NAMES_AS_STRINGS;
    ctx->procs = g->textCtxProcs;
    ctx->textProc = textProc;
    ctx->errorProc = errorProc;
    ctx->contextFlags = DPS_FLAG_CONVERT_NUMSTRINGS;
    ctx->numFormat = 0;
    // Lower than a valid index, so the first sequence brings the name map up to date if names
    // exist.
    ctx->lastNameIndex = -1;
    ctx->space = g->textSpace;
    return ctx;
}
