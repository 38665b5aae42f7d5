// The installer's PSRESOURCEPATH, its install and legacy path lists, and the
// /usr/psres migration question, over the installer record.
#ifndef INSTALLER_RESOURCEPATH_H
#define INSTALLER_RESOURCEPATH_H

#include "InstallerData.h"

// Rebuilds PSRESOURCEPATH and both lists; the install paths end up with the
// user's own default directory first.
void construct_psresourcepath(InstallerData* record);

// Append each element of a ':'-separated list not yet present; NULL adds nothing.
void add_paths_to_installpaths(const char* paths, InstallerData* record);
void add_paths_to_legacypaths(const char* paths, InstallerData* record);

// Puts /usr/share/psres (root) or ~/psres (anyone else) first, by exchange.
void order_installpaths(InstallerData* record);

// Offers root, once, to move /usr/psres to /usr/share/psres.
void CheckMigration(InstallerData* record);
void migrateToSharePsres(InstallerData* record);

// Writes "*promptToMigrate:false" into ~/.kwrrc.
void turnOffPromptToMigrateDialog(InstallerData* record);

#endif
