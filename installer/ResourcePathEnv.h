// PSRESOURCEPATH as the install run reads and extends it; the processes
// started afterwards (makepsres, the catalog program) inherit it.
#ifndef INSTALLER_RESOURCEPATHENV_H
#define INSTALLER_RESOURCEPATHENV_H

#include "InstallerData.h"

// The variable's value, or NULL when it is unset.
const char* GetPsResourcePath();

// Appends the directory as one more element (its value is the directory
// alone when the variable is unset).
void AppendToPsResourcePath(InstallerData* record, const char* directory);

// True when one element of the value names the directory: whole elements
// are compared, with runs of '/' and a trailing '/' not counting.
bool PsResourcePathHas(const char* value, const char* directory);

#endif
