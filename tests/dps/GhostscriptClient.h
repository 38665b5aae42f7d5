// A stand-in for the X client whose server is a Ghostscript interpreter in a
// child process: what a context sends goes down a pipe to the child, and
// waits read the child's output back through DPSclientPrintProc. Ghostscript
// knows no user names, so contexts send them as strings (the library's
// conversion table), as they would to a server that asks for that.
#ifndef TESTS_DPS_GHOSTSCRIPTCLIENT_H
#define TESTS_DPS_GHOSTSCRIPTCLIENT_H

#include <string>

#include "dpsprivate.h"

namespace gsclient {

// The interpreter's path, or "" when Ghostscript is not installed.
std::string ghostscript();

// A context whose server is a new interpreter; readableDir (if given) is a
// directory the interpreter may read files from. Null when it cannot start.
DPSContext createContext(const std::string &readableDir = "");

// Ends the interpreter and destroys the context.
void destroyContext(DPSContext ctx);

// Text the interpreter printed (outside results), for diagnostics.
std::string text(DPSContext ctx);

} // namespace gsclient

#endif
