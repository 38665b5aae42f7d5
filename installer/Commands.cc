#include "Commands.h"

#include "Dialogs.h"
#include "WindowPlacement.h"

// The browse panel comes with its own dialogs; until then Browse Fonts says
// so, rather than doing nothing.
void browsefonts(InstallerData* record)
{
    infodialog(record->toplevel, "Browse Fonts is not available yet.");
}

bool MakeDialogOnce(InstallerData* record, bool made, void (*create)(InstallerData*))
{
    if (made)
        return false;
    setBusyCursor(record->toplevel);
    create(record);
    unsetBusyCursor(record->toplevel);
    return true;
}
