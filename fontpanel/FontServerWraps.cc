// The server's fonts as the font panel wraps report them: the record a
// program hands the font model when it has a Display PostScript context.
#include "FontServer.h"
#include "dpsfontpanelwraps.h"

extern "C" const FSBServerFontProcs FSBWrapServerFontProcs = {
    _DPSFEnumFonts, _DPSFGetAllFontNames, _DPSFGetFontInfo, _DPSFGetBlendedFontInfo,
    _DPSFFreeFontInfo};
