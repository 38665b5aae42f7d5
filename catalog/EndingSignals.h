// SIGTERM, SIGHUP and SIGINT end the catalog program as File > Exit ends
// it, so that what is removed at exit (the run's scratch folder) goes with
// it; the handler only notes the signal, and the event loop, which hears of
// it through a pipe, ends the program. A second one that comes before the
// loop acted on the first ends the program at once, as without a handler.
#ifndef CATALOG_ENDINGSIGNALS_H
#define CATALOG_ENDINGSIGNALS_H

#include <X11/Intrinsic.h>

// Called from the event loop with the signal that came.
using EndingSignalProc = void (*)(int signal);

// Catches the three signals (those the program was started with ignored
// stay ignored, as a shell's background job asks); false when the pipe or
// a handler cannot be set up. Once per process.
bool CatchEndingSignals(XtAppContext app, EndingSignalProc ended);

#endif
