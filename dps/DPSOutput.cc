// A context's output: text mixed with binary object sequences, arriving in
// pieces. Sequences carry wrap results (stored through the result table),
// the end of a wrap's results, and error reports.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DPSCollect.h"
#include "DPSSeqReader.h"
#include "dpsprivate.h"

namespace {

using dps::Input;

bool startsSequence(unsigned char c)
{
    // The bytes 128 to 159 introduce binary tokens in PostScript, so plain ASCII text never looks
    // like the start of a sequence.
    return c >= 128 && c <= 159;
}

void reportBadSequence(DPSContext ctx)
{
    DPSWarnProc(ctx, "illegal binary output from context (bad sequence length or offset)");
}

void startPartial(DPSContext ctx, Input &in, size_t k)
{
    dps::partialSequence(ctx).takeUpTo(in, k);
}

// NeedMore means the input ran out and the collected bytes stay with the context. Dropped means a
// bad length was reported and those bytes were discarded. Only Complete sets seq and total.
enum class Collected { NeedMore, Dropped, Complete };

// Completes the sequence being collected from the input; a complete one is
// detached from the context and handed to the caller.
Collected collectPartial(DPSContext ctx, Input &in, char **seq, size_t *total)
{
    dps::Collector partial = dps::partialSequence(ctx);
    // The limits are totals, not amounts to add. Two bytes are enough to tell a 4-byte header from
    // an 8-byte one, and the whole header is needed before the length field can be read.
    partial.takeUpTo(in, 2);
    if (partial.count < 2)
        return Collected::NeedMore;
    size_t m = dps::seqHeaderLength(reinterpret_cast<unsigned char *>(partial.bytes));
    partial.takeUpTo(in, m);
    if (partial.count < m)
        return Collected::NeedMore;
    size_t length = dps::seqTotalLength(reinterpret_cast<unsigned char *>(partial.bytes));
    // This must come before collecting the body, since otherwise a bad length would make the
    // context swallow the output that follows while waiting for it.
    if (!dps::seqLengthAcceptable(length, m)) {
        partial.drop();
        reportBadSequence(ctx);
        return Collected::Dropped;
    }
    partial.takeUpTo(in, length);
    if (partial.count < length)
        return Collected::NeedMore;
    *total = length;
    *seq = partial.detach();
    return Collected::Complete;
}

void reportTypeMismatch(DPSContext ctx, const dps::SeqView &seq, const dps::BinObj &element)
{
    DPSSafeSetLastNameIndex(ctx);
    // The handler gets a pointer to the offending object inside the sequence. A collected sequence
    // is freed after handling, so the pointer is good only during the call.
    if (ctx->errorProc)
        ctx->errorProc(ctx, DPS_ERR_RESULT_TYPE, (unsigned long)(seq.body + element.offset), 0);
}

template <typename T>
void storeValue(DPSResultRecord *r, T value)
{
    // Copying bytes puts no alignment demand on the result buffer. A count of -1 leaves the entry
    // as it is; with a count of 3, a 4-byte value lowers the count to 2 and moves the pointer on
    // by 4.
    memcpy(r->value, &value, sizeof value);
    if (r->count != -1) {
        r->count--;
        r->value += sizeof value;
    }
}

void storeString(DPSContext ctx, DPSResultRecord *r, const dps::SeqView &seq,
                 const dps::BinObj &element)
{
    const unsigned char *chars = seq.data(element.value, element.length);
    if (!chars) {
        reportBadSequence(ctx);
        return;
    }
    if (r->count < 0) {
        // -1: the caller's buffer takes any string; below: its size is known.
        size_t n = element.length;
        // A count below -1 encodes the buffer size as -1 - count. For -11 that is 10 bytes, so at
        // most 9 characters are kept and the last byte holds the terminator.
        if (r->count < -1 && n > size_t(-1L - r->count) - 1)
            n = size_t(-1L - r->count) - 1;
        memcpy(r->value, chars, n);
        r->value[n] = '\0';
        // Marks the entry as full, so hasRoom turns away a later string with the same tag.
        r->count = 0;
        return;
    }
    // Here the count is the room left, and further strings are appended. With 8 left, a
    // 5-character string leaves 3, and the next one is cut to 3. No terminator is written.
    size_t n = r->count < 1 ? 0 : size_t(r->count) < element.length ? size_t(r->count) : element.length;
    memcpy(r->value, chars, n);
    r->value += n;
    r->count -= int(n);
}

// Stores one element; false when storing must end (a mismatch, or the single
// value of a count -1 entry has been stored).
bool storeElement(DPSContext ctx, DPSResultRecord *r, const dps::SeqView &seq,
                  const dps::BinObj &e, bool inArray)
{
    bool isInt = e.type == DPS_OBJ_INT, isReal = e.type == DPS_OBJ_REAL;
    bool single = r->count == -1;
    switch (r->type) {
    case DPSTypeBoolean:
        if (e.type != DPS_OBJ_BOOL)
            break;
        storeValue<int32_t>(r, int32_t(e.value));
        return !single;
    case DPSTypeFloat:
        if (!isInt && !isReal)
            break;
        // Integers are accepted for float and double entries because a PostScript number may
        // arrive in either form.
        storeValue<float>(r, isReal ? e.realValue() : float(e.intValue()));
        return !single;
    case DPSTypeDouble:
        if (!isInt && !isReal)
            break;
        storeValue<double>(r, isReal ? double(e.realValue()) : double(e.intValue()));
        return !single;
    case DPSTypeShort:
    case DPSTypeUShort:
        if (!isInt)
            break;
        // Keeps the low 16 bits, which suits both short types: -1 is stored as 0xFFFF, and 70000
        // comes out as 4464.
        storeValue<uint16_t>(r, uint16_t(e.value));
        return !single;
    case DPSTypeInt:
    case DPSTypeUInt:
        if (!isInt)
            break;
        storeValue<uint32_t>(r, e.value);
        return !single;
    case DPSTypeLong:
        if (!isInt)
            break;
        // Goes through the signed value so that a wider long keeps the sign: -1 stays -1 here,
        // while the unsigned case below turns the same bits into 4294967295.
        storeValue<long>(r, long(e.intValue()));
        return !single;
    case DPSTypeULong:
        if (!isInt)
            break;
        storeValue<unsigned long>(r, (unsigned long)e.value);
        return !single;
    case DPSTypeChar:
    case DPSTypeUChar:
        // A character entry takes a string only as a result of its own; strings inside an array
        // are a mismatch.
        if (e.type != DPS_OBJ_STRING || inArray)
            break;
        storeString(ctx, r, seq, e);
        return false;
    }
    reportTypeMismatch(ctx, seq, e);
    return false;
}

// Whether the entry still takes an element: a count of elements left, one
// value (-1), or a sized string buffer (below -1, char entries only).
bool hasRoom(const DPSResultRecord *r)
{
    if (r->count > 0 || r->count == -1)
        return true;
    return r->count < -1 && (r->type == DPSTypeChar || r->type == DPSTypeUChar);
}

void storeResult(DPSContext ctx, DPSResultRecord *r, const dps::SeqView &seq,
                 const dps::BinObj &result)
{
    if (result.type != DPS_OBJ_ARRAY) {
        // A value for an entry that is already full is dropped without a report.
        if (hasRoom(r))
            storeElement(ctx, r, seq, result, false);
        return;
    }
    if (result.length == 0)
        return;
    // A negative count describes a single value or string, so a longer array cannot fit. An array
    // of one element still goes through.
    if (r->count < 0 && result.length > 1) {
        reportTypeMismatch(ctx, seq, result);
        return;
    }
    // Checking the whole range once is what lets the loop ignore the result of seq.object. Three
    // elements at offset 16 need a body of at least 40 bytes.
    if (!seq.arrayInside(result)) {
        reportBadSequence(ctx);
        return;
    }
    for (uint32_t i = 0; i < result.length && hasRoom(r); i++) {
        dps::BinObj element;
        seq.object(result.value + 8 * size_t(i), &element);
        if (!storeElement(ctx, r, seq, element, true))
            return;
    }
}

void handleSequence(DPSContext ctx, const unsigned char *bytes, size_t total)
{
    dps::SeqView seq;
    dps::BinObj first;
    if (!seq.open(bytes, total) || !seq.object(0, &first)) {
        reportBadSequence(ctx);
        return;
    }
    if (seq.topCount != 1)
        DPSWarnProc(ctx, "illegal binary output detected (bos->nTopElements!=1)");
    if (first.tag == DPS_ERROR_TAG) {
        // The table is cleared before errorProc is called, because the handler may raise and never
        // return here. The failed wrap then has no table left for later output to write into.
        ctx->resultTable = nullptr;
        ctx->resultTableLength = 0;
        DPSSafeSetLastNameIndex(ctx);
        if (ctx->errorProc)
            ctx->errorProc(ctx, DPS_ERR_POSTSCRIPT, (unsigned long)bytes, total);
    } else if (ctx->resultTable && first.tag <= ctx->resultTableLength) {
        // A tag equal to the table length ends the results. With two results, tags 0 and 1 carry
        // values and tag 2 clears the table.
        if (first.tag == ctx->resultTableLength) {
            ctx->resultTable = nullptr;
            ctx->resultTableLength = 0;
        } else {
            storeResult(ctx, &ctx->resultTable[first.tag], seq, first);
        }
    } else if (!ctx->chainParent) {
        // Reached when no table is set or the tag is beyond it. A context with a chainParent
        // ignores such a sequence silently.
        DPSSafeSetLastNameIndex(ctx);
        if (ctx->errorProc)
            ctx->errorProc(ctx, DPS_ERR_RESULT_TAG, (unsigned long)bytes, total);
    }
}

// A sequence collected across pieces belongs to this call: it is freed
// whether its handling returns or raises. False when a raise found no
// handler, so the rest of the input is to be dropped.
bool handleCollected(DPSContext ctx, char *seq, size_t total)
{
    DPSHandlerFrame frame;
    DPSPushHandler(&frame);
    if (setjmp(frame.jumpBuffer) == 0) {
        handleSequence(ctx, reinterpret_cast<unsigned char *>(seq), total);
        DPSPopHandler(&frame);
    } else {
        // The memory has to be freed before raising again, since DPSRaise jumps to an outer
        // handler if there is one and does not come back.
        free(seq);
        DPSRaise(frame.raisedCode, frame.raisedArg);
        return false;
    }
    free(seq);
    return true;
}

size_t textRunLength(DPSContext ctx, const Input &in)
{
    // With this flag set, all the input counts as text, even bytes that would start a sequence.
    if (ctx->contextFlags & DPS_FLAG_NO_BINARY_CONVERSION)
        return in.n;
    size_t k = 0;
    while (k < in.n && !startsSequence(static_cast<unsigned char>(in.p[k])))
        k++;
    return k;
}

} // namespace

void DPSclientPrintProc(DPSContext ctx, const char *buf, unsigned int count)
{
    if (!ctx) {
        ctx = DPSBackstopContext();
        if (!ctx)
            return;
    }
    // An empty buffer signals the end of output. An unfinished sequence can no longer be
    // completed, so its bytes are dropped.
    if (count == 0) {
        if (buf)
            DPSWarnProc(ctx, "non-nil output buffer with 0 length");
        ctx->eofReceived = 1;
        dps::partialSequence(ctx).drop();
        return;
    }
    Input in{buf, count};
    while (in.n > 0) {
        // Bytes held from an earlier call come first in the stream, so they must be completed
        // before new input is looked at as text.
        if (ctx->partialCount > 0) {
            char *seq;
            size_t total;
            Collected c = collectPartial(ctx, in, &seq, &total);
            if (c == Collected::NeedMore)
                return;
            if (c == Collected::Complete && !handleCollected(ctx, seq, total))
                return;
            continue;
        }
        size_t run = textRunLength(ctx, in);
        if (run > 0) {
            if (ctx->textProc)
                ctx->textProc(ctx, in.p, unsigned(run));
            // The text is consumed even without a textProc, otherwise the loop would not move on.
            in.advance(run);
        }
        if (in.n == 0)
            break;
        // The header size depends on the second byte, so a lone first byte has to wait for the
        // next call.
        if (in.n == 1) {
            startPartial(ctx, in, 1);
            return;
        }
        // Objects are read as words in place only from an aligned start.
        if (reinterpret_cast<uintptr_t>(in.p) % 4 != 0) {
            // Moving two bytes is enough to make partialCount nonzero; the next turn of the loop
            // collects the rest into the context's own buffer.
            startPartial(ctx, in, 2);
            continue;
        }
        const unsigned char *head = reinterpret_cast<const unsigned char *>(in.p);
        size_t m = dps::seqHeaderLength(head);
        if (in.n < m) {
            startPartial(ctx, in, in.n);
            return;
        }
        size_t total = dps::seqTotalLength(head);
        if (!dps::seqLengthAcceptable(total, m)) {
            reportBadSequence(ctx);
            // Only the header is skipped, because a length that was rejected cannot say where the
            // sequence ends. Scanning goes on with the byte after it.
            in.advance(m);
            continue;
        }
        if (in.n < total) {
            startPartial(ctx, in, in.n);
            return;
        }
        handleSequence(ctx, head, total);
        in.advance(total);
    }
}
