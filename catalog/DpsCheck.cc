#include "DpsCheck.h"

// The Display PostScript client library is not part of the program yet:
// until it is, every display counts as one without the extension, and the
// previewer shows its text without drawing. With the library this becomes
// XDPSNXSetClientArg(XDPSNX_AUTO_LAUNCH, 1) and XDPSExtensionPresent.
bool QenDisplayPostScriptPresent(Display*)
{
    return false;
}
