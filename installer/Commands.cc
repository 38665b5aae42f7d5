#include "Commands.h"

#include "Dialogs.h"

// The browse panel comes with its own dialogs; until then Browse Fonts says
// so, rather than doing nothing.
void browsefonts(InstallerData* record)
{
    infodialog(record->toplevel, "Browse Fonts is not available yet.");
}
