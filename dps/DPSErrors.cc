// Error reporting: the default error procedure and its texts, warnings and
// fatal errors, the text backstop, and raising errors to handler frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DPSSeqReader.h"
#include "dpsprivate.h"

// Turns error codes into text for the current text backstop and unwinds to handler frames when an
// error has to be raised. Warnings and fatal errors go through the current error backstop, or the
// default error procedure if there is none, which words some codes itself and passes the rest to
// the private handler. A PostScript error is handled in two steps: reporting it may mark the
// context as resyncing, and a later DPSCheckRaiseError turns that mark into a raise. Handler
// frames form a stack headed by the global here, and raising pops the top one.
DPSHandlerFrame *_Exc_Header = nullptr;

static const char errorPrefix[] = "%%[ Error: ";
static const char errorSuffix[] = " ]%%\n";

static void writeText(DPSTextProc text, DPSContext ctx, const char *s, size_t length)
{
    if (length > 0)
        text(ctx, s, unsigned(length));
}

static void writeString(DPSTextProc text, DPSContext ctx, const char *s)
{
    writeText(text, ctx, s, strlen(s));
}

// Characters an element of an error report points at, whatever its type.
static void writeElementText(DPSTextProc text, DPSContext ctx, const dps::SeqView &seq,
                             const dps::BinObj &element)
{
    if (const unsigned char *p = seq.data(element.value, element.length))
        writeText(text, ctx, reinterpret_cast<const char *>(p), element.length);
}

// The report must be a sequence whose first object is an array of four: element 1 gives the error
// name, element 2 the offending command and element 3 the resynchronise flag. Anything else is
// reported as bogus output and leaves the context's state alone.
static void reportPostScriptError(DPSContext ctx, const unsigned char *bytes, size_t total)
{
    dps::SeqView seq;
    dps::BinObj report, element[4];
    bool wellFormed = bytes && seq.open(bytes, total) && seq.object(0, &report) &&
                      report.type == DPS_OBJ_ARRAY && report.length == 4 &&
                      seq.arrayInside(report);
    // Objects are 8 bytes apart, so an array at offset 8 has its elements at 8, 16, 24 and 32. The
    // loop ends at the first one that cannot be read.
    for (int i = 0; wellFormed && i < 4; i++)
        wellFormed = seq.object(report.value + 8 * i, &element[i]);
    if (!wellFormed) {
        DPSHandleBogusError(ctx, errorPrefix, errorSuffix);
        return;
    }
    if (DPSTextProc text = DPSGetCurrentTextBackstop()) {
        writeString(text, ctx, errorPrefix);
        writeElementText(text, ctx, seq, element[1]);
        writeString(text, ctx, "; OffendingCommand: ");
        writeElementText(text, ctx, seq, element[2]);
        writeString(text, ctx, errorSuffix);
    }
    // This runs even when there is no text backstop, since recovery must not depend on the message
    // being shown. The backstop context is left out and never marked.
    bool resynchronise = element[3].type == DPS_OBJ_BOOL && element[3].value != 0;
    if (resynchronise && ctx && ctx != DPSBackstopContext())
        ctx->resyncing = 1;
}

// Tag of the first object of a sequence, or -1 when it has none.
static int firstTag(const unsigned char *bytes, size_t total)
{
    dps::SeqView seq;
    dps::BinObj first;
    if (!bytes || !seq.open(bytes, total) || !seq.object(0, &first))
        return -1;
    return int(first.tag);
}

static void writeFormatted(DPSContext ctx, const char *what, long value)
{
    if (DPSTextProc text = DPSGetCurrentTextBackstop()) {
        char message[200];
        snprintf(message, sizeof message, "%s%s%ld%s", errorPrefix, what, value, errorSuffix);
        writeString(text, ctx, message);
    }
}

// The meaning of the two arguments depends on the code. For PostScript errors, long names and
// result tags, arg1 is a pointer cast to an integer and arg2 the byte count; for a wrong result
// type arg1 points at a single object, and for an invalid context it is the number to print.
void DPSDefaultErrorProc(DPSContext ctx, int errorCode, unsigned long arg1, unsigned long arg2)
{
    switch (errorCode) {
    case DPS_ERR_POSTSCRIPT:
        reportPostScriptError(ctx, reinterpret_cast<const unsigned char *>(arg1), arg2);
        break;
    case DPS_ERR_NAME_TOO_LONG:
        if (DPSTextProc text = DPSGetCurrentTextBackstop()) {
            writeString(text, ctx, errorPrefix);
            writeString(text, ctx, "User name too long; Name: ");
            writeText(text, ctx, reinterpret_cast<const char *>(arg1), arg2);
            writeString(text, ctx, errorSuffix);
        }
        break;
    case DPS_ERR_RESULT_TAG:
        writeFormatted(ctx, "Unexpected wrap result tag: ",
                       firstTag(reinterpret_cast<const unsigned char *>(arg1), arg2));
        break;
    case DPS_ERR_RESULT_TYPE:
        // The tag is read straight from the object's second byte; a null object prints -1.
        writeFormatted(ctx, "Unexpected wrap result type; tag: ",
                       arg1 ? reinterpret_cast<const unsigned char *>(arg1)[1] : -1);
        break;
    case DPS_ERR_INVALID_CONTEXT:
        writeFormatted(ctx, "Invalid context: ", long(arg1));
        break;
    default:
        DPSDefaultPrivateHandler(ctx, errorCode, arg1, arg2, errorPrefix, errorSuffix);
        break;
    }
}

// The library's own messages are no context's output: through the default
// backstop they go to standard error, and a program's standard output (an
// order form it prints there, say) holds only what the program writes.
static void writeToStandardError(DPSContext, const char *buf, unsigned int count)
{
    if (buf && count)
        fwrite(buf, 1, count, stderr);
    fflush(stderr);
}

void DPSDefaultPrivateHandler(DPSContext ctx, int errorCode, unsigned long arg1,
                              unsigned long arg2, const char *prefix, const char *suffix)
{
    DPSTextProc text = DPSGetCurrentTextBackstop();
    // With no text backstop nothing happens at all, and even a fatal error returns to its caller
    // from here.
    if (!text)
        return;
    // Only the default backstop is replaced, and only for these two codes; a backstop the program
    // installed still gets every message, and other errors keep going to the default one.
    if (text == DPSDefaultTextBackstop &&
        (errorCode == DPS_ERR_WARNING || errorCode == DPS_ERR_FATAL))
        text = writeToStandardError;
    const char *message = reinterpret_cast<const char *>(arg1);
    // Holds the short fixed messages, cut off if a long prefix or suffix overflows it. Warning and
    // fatal texts are written piece by piece instead, so their length is not limited.
    char line[100];
    switch (errorCode) {
    case DPS_ERR_INVALID_ACCESS:
        snprintf(line, sizeof line, "%sInvalid context access.%s", prefix, suffix);
        break;
    case DPS_ERR_ENCODING:
        snprintf(line, sizeof line, "%sInvalid name/program encoding: %d/%d.%s", prefix,
                 int(arg1), int(arg2), suffix);
        break;
    case DPS_ERR_CLOSED_DISPLAY:
        snprintf(line, sizeof line, "%sBroken display connection %d.%s", prefix, int(arg1),
                 suffix);
        break;
    case DPS_ERR_DEAD_CONTEXT:
        snprintf(line, sizeof line, "%sDead context 0x0%lx.%s", prefix, arg1, suffix);
        break;
    case DPS_ERR_RECURSIVE_WAIT:
        snprintf(line, sizeof line, "%sRecursive wait for return values, display 0x%lx.%s",
                 prefix, arg1, suffix);
        break;
    case DPS_ERR_WARNING:
        writeString(text, ctx, "%% DPS Client Library Warning:\n   ");
        if (message)
            writeString(text, ctx, message);
        writeString(text, ctx, "\n");
        // An empty write makes the default writers flush. It calls the procedure directly because
        // writeText drops empty text.
        text(ctx, "", 0);
        return;
    case DPS_ERR_FATAL:
        writeString(text, ctx, "%% DPS Client Library Fatal Internal Error:\n   ");
        if (message)
            writeString(text, ctx, message);
        writeString(text, ctx, ".\nAborting ...\n");
        text(ctx, "", 0);
        abort();
    default:
        return;
    }
    writeString(text, ctx, line);
}

// Reported as a warning, a case that does not print the prefix and suffix.
void DPSHandleBogusError(DPSContext ctx, const char *prefix, const char *suffix)
{
    DPSDefaultPrivateHandler(ctx, DPS_ERR_WARNING,
                             (unsigned long)"bogus error output from context", 0, prefix, suffix);
}

void DPSDefaultTextBackstop(DPSContext, const char *buf, unsigned int count)
{
    if (buf && count)
        fwrite(buf, 1, count, stdout);
    fflush(stdout);
}

static void reportThroughBackstop(DPSContext ctx, int code, const char *message)
{
    // The backstops are looked up only after initialisation succeeds; if it fails, the message is
    // dropped.
    if (DPSInitialize() != 0)
        return;
    DPSErrorProc proc = DPSGetCurrentErrorBackstop();
    (proc ? proc : DPSDefaultErrorProc)(ctx, code, (unsigned long)message, 0);
}

void DPSWarnProc(DPSContext ctx, const char *message)
{
    reportThroughBackstop(ctx, DPS_ERR_WARNING, message);
}

void DPSFatalProc(DPSContext ctx, const char *message)
{
    reportThroughBackstop(ctx, DPS_ERR_FATAL, message);
}

void DPSCantHappen(void)
{
    // Guards against re-entry: if reporting the failure leads back here, the second call aborts
    // instead of recursing without end. The count is lowered again only when the error procedure
    // returns.
    static int running = 0;
    if (running)
        abort();
    running++;
    DPSFatalProc(nullptr, "assertion failure or DPSCantHappen");
    running--;
}

// Does not return when a handler frame exists, but does return when there is none, so code after a
// call must cope with both. The jump runs no destructors, so nothing between here and the handler
// may rely on one.
void DPSRaise(int code, void *arg)
{
    DPSHandlerFrame *frame = _Exc_Header;
    if (!frame) {
        // Nothing above us wants to unwind: say so and let the caller go on.
        char message[80];
        snprintf(message, sizeof message, "error %d raised with no handler to catch it", code);
        DPSWarnProc(nullptr, message);
        return;
    }
    frame->raisedCode = code;
    frame->raisedArg = arg;
    // The frame is popped before the jump, so an error raised inside the handler goes to the next
    // outer frame instead of back to the same one.
    _Exc_Header = frame->previous;
    longjmp(frame->jumpBuffer, 1);
}

void DPSCheckRaiseError(DPSContext ctx)
{
    if (ctx && ctx->resyncing) {
        // Cleared first because the raise may not return; otherwise the next check would raise the
        // same error again.
        ctx->resyncing = 0;
        DPSRaise(DPS_ERR_POSTSCRIPT, ctx);
    }
}
