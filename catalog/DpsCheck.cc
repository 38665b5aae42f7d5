#include "DpsCheck.h"

#include <cstdint>

#include "XDPSShare.h"

bool QenDisplayPostScriptPresent(Display* display)
{
    // The agent is installed beside the program; without one there, the
    // search path may still lead to one.
    XDPSNXSetAgentBesideProgram();
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void*>(intptr_t(1)));
    return XDPSExtensionPresent(display) != False;
}
