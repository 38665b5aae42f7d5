/*
 * Counts the X protocol errors myhandler reports, so that a check can compare the count before and
 * after a caller's requests.
 */
#include "XErrors.h"

#include <cstdio>

namespace {

unsigned long errorsSeen;
int lastErrorCode;

} // namespace

int myhandler(Display* display, XErrorEvent* error)
{
    errorsSeen++;
    lastErrorCode = error->error_code;
    char text[1024];
    XGetErrorText(display, error->error_code, text, sizeof text);
    printf("%s\n", text);
    fflush(stdout);
    return 0;
}

XRequestCheck::XRequestCheck(Display* display) : _display(display)
{
    // Errors arrive late: without this sync, one from an earlier request would be blamed on the
    // caller's.
    XSync(_display, False);
    _before = errorsSeen;
}

bool XRequestCheck::failed()
{
    XSync(_display, False);
    return errorsSeen != _before;
}

int XRequestCheck::errorCode() const
{
    return errorsSeen != _before ? lastErrorCode : 0;
}
