/*
 * Takes the place of the DPS library's X client procedures, so that tests can run contexts without
 * a display server. The library calls the functions in the table, which record writes, flushes and
 * interrupts in a log for each context. What they answer comes from variables shared by the whole
 * process, which a test sets beforehand and reset puts back.
 */
#include "CaptureClient.h"

#include <map>

namespace capture {

int numberFormat = 0;
bool refuseCreation = false;
std::function<void(DPSContext)> server;
std::function<int(DPSContext)> checkWait;
int destroyedContexts = 0;
int destroyedSpaces = 0;

static std::map<DPSContext, Log> logs;
// Not put back by reset, so ids do not repeat from one test to the next.
static DPSContextID nextContextId = 0;
static DPSSpaceID nextSpaceId = 0;

std::string Log::bytes() const
{
    std::string all;
    for (const std::string &w : writes)
        all += w;
    return all;
}

Log &log(DPSContext ctx)
{
    // Asking for an unknown context adds an empty log. The reference holds until that context's
    // log is erased.
    return logs[ctx];
}

void forget(DPSContext ctx)
{
    logs.erase(ctx);
}

void reset()
{
    numberFormat = 0;
    refuseCreation = false;
    server = nullptr;
    checkWait = nullptr;
    destroyedContexts = 0;
    destroyedSpaces = 0;
    logs.clear();
}

static int createPrivContext(XDPSPrivContext, DPSContext, DPSContextID *cid, DPSSpaceID *sid,
                             int newSpace, DPSClientPrintProc)
{
    if (refuseCreation)
        return -1;
    *cid = ++nextContextId;
    // A first context gets space 1; another that comes with *sid at 1 and no newSpace keeps it.
    if (newSpace || *sid == 0)
        *sid = ++nextSpaceId;
    return numberFormat;
}

static void writeData(DPSContext ctx, const char *buf, unsigned int count)
{
    // One entry for each write, so a test can see how the output was split.
    logs[ctx].writes.emplace_back(buf, count);
    DPSCheckRaiseError(ctx);
}

static int privateCheckWait(DPSContext ctx)
{
    return checkWait ? checkWait(ctx) : 0;
}

static void interrupt(DPSContext ctx)
{
    logs[ctx].interrupts++;
}

static void destroyPrivContext(DPSContext ctx)
{
    destroyedContexts++;
    logs.erase(ctx);
}

static void destroyPrivSpace(DPSSpace)
{
    destroyedSpaces++;
}

static void flushContext(DPSContext ctx)
{
    logs[ctx].flushes++;
}

static void resetContext(DPSContext) {}

// One answer from the scripted server per wait; a wait it leaves unanswered
// ends anyway, so a faulty test fails instead of hanging.
static void awaitReturnValues(DPSContext ctx)
{
    if (!ctx->resultTable)
        return;
    DPSFlushContext(ctx);
    if (server)
        server(ctx);
    // Once no result is awaited, the space catches up with the names its context has used: 3
    // against 5 becomes 5.
    if (!ctx->resultTable && ctx->space && ctx->space->lastNameIndex < ctx->lastNameIndex)
        ctx->space->lastNameIndex = ctx->lastNameIndex;
}

static const DPSXClientProcsRec procs = {
    createPrivContext, writeData,  privateCheckWait, interrupt,        destroyPrivContext,
    destroyPrivSpace,  flushContext, resetContext,   awaitReturnValues,
};

void install()
{
    DPSSetXClientProcs(&procs);
}

DPSContext createContext(DPSSpace space, DPSTextProc textProc, DPSErrorProc errorProc)
{
    install();
    return DPSCreateContext(nullptr, textProc, errorProc, space);
}

void reply(DPSContext ctx, const std::string &bytes)
{
    DPSclientPrintProc(ctx, bytes.data(), unsigned(bytes.size()));
}

} // namespace capture
