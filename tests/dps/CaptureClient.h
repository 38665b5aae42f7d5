// A stand-in for the X client that the tests and fuzz targets plug into the
// core: every byte a context sends is captured per write, and a scripted
// server answers waits by feeding output back through DPSclientPrintProc.
#ifndef TESTS_DPS_CAPTURECLIENT_H
#define TESTS_DPS_CAPTURECLIENT_H

#include <functional>
#include <string>
#include <vector>

#include "dpsprivate.h"

namespace capture {

struct Log {
    std::vector<std::string> writes;
    int flushes = 0;
    int interrupts = 0;
    std::string bytes() const;
};

// Registers the capture procedures with the core (idempotent).
void install();

// What a context has sent, write by write.
Log &log(DPSContext ctx);
void forget(DPSContext ctx);

// Scripted behaviour; reset() restores the defaults.
extern int numberFormat;                          // returned by context creation
extern bool refuseCreation;                       // creation fails with -1
extern std::function<void(DPSContext)> server;    // runs inside AwaitReturnValues
extern std::function<int(DPSContext)> checkWait;  // 0 = the context may be waited on
extern int destroyedContexts;
extern int destroyedSpaces;
void reset();

// An X context on the capture client.
DPSContext createContext(DPSSpace space = nullptr, DPSTextProc textProc = nullptr,
                         DPSErrorProc errorProc = nullptr);

// Feeds output to a context the way the X client does.
void reply(DPSContext ctx, const std::string &bytes);

} // namespace capture

#endif
