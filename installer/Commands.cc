/*
 * Runs a dialog's creator unless the caller says the dialog exists; the creator must store the
 * widget that the caller tests next time.
 */
#include "Commands.h"

#include "WindowPlacement.h"

bool MakeDialogOnce(InstallerData* record, bool made, void (*create)(InstallerData*))
{
    if (made)
        return false;
    setBusyCursor(record->toplevel);
    create(record);
    unsetBusyCursor(record->toplevel);
    return true;
}
