// The check a program makes before it offers anything drawn with Display
// PostScript: the same for every program of the suite.
#include <cstdint>

#include "XDPSShare.h"

Bool XDPSAvailableToProgram(Display *dpy)
{
    // The agent is installed beside the program; without one there, the
    // search path may still lead to one.
    XDPSNXSetAgentBesideProgram();
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    return XDPSExtensionPresent(dpy) ? True : False;
}
