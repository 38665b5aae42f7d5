/*
 * Adapts the Psres path and migration routines to the installer record. Path functions pass the
 * addresses of the record's two lists, so the results land in the record itself. Migration
 * functions build a short-lived host structure that carries the texts, the settings file and a
 * table of callbacks; each callback finds the record again through the host's data pointer. The
 * settings file name must therefore be in the record before a migration call.
 */
#include "ResourcePath.h"

#include "Dialogs.h"
#include "SettingsFile.h"
#include "UserContext.h"

#include <string>

namespace {

const char* const migrateQuestion =
    "It appears that you have fonts installed in /usr/psres.\n"
    "It is strongly recommended that these fonts be moved to\n"
    "/usr/share/psres which is the location that your system\n"
    "manufacturer recommends for installing Vorel Type 1 fonts.\n"
    "Quenmark will move the fonts to /usr/share/psres and\n"
    "create a symbolic link named /usr/psres that points to\n"
    "/usr/share/psres.\n"
    "\n"
    "Do you want Quenmark to make the change?";

const char* const movedText =
    "The fonts that were installed in /usr/psres\n"
    "have been moved to /usr/share/psres.\n"
    "\n"
    "/usr/psres is now a symbolic link which\n"
    "points to /usr/share/psres.";

// Valid just for a host from hostFor, which stores the record in the untyped data member.
InstallerData* recordOf(PsresMigrationHost* host)
{
    return static_cast<InstallerData*>(host->data);
}

int askMigrate(PsresMigrationHost* host, const char* question)
{
    return migratequestiondialog(recordOf(host)->toplevel, question);
}

void inform(PsresMigrationHost* host, const char* text)
{
    infodialog(recordOf(host)->toplevel, text);
}

// The entries are matched to the members of PsresMigrationProcs by position, so their order must
// follow that structure.
const PsresMigrationProcs installerDialogs = {askMigrate, inform, WritePromptOffLine};

// Filled by position as well. The host holds the record's own pointers, so the record has to
// outlive it; the callers keep it on the stack for a single call.
PsresMigrationHost hostFor(InstallerData* record)
{
    return {&installerDialogs, migrateQuestion, movedText, record->settingsFile,
            "*promptToMigrate:false", record};
}

} // namespace

void construct_psresourcepath(InstallerData* record)
{
    PsresPathSources sources = {record->dpsDefaults, record->dpsRootDefaults,
                                record->siteDefaults, record->legacyDirectory,
                                record->euid, record->messages.outOfMemory};
    PsresConstructPath(&sources, &record->installPaths, &record->legacyPaths);
    // Has to follow the construction, since it rearranges the install list that call has just
    // built.
    order_installpaths(record);
}

void add_paths_to_installpaths(const char* paths, InstallerData* record)
{
    PsresPathListAdd(&record->installPaths, paths);
}

void add_paths_to_legacypaths(const char* paths, InstallerData* record)
{
    PsresPathListAdd(&record->legacyPaths, paths);
}

void order_installpaths(InstallerData* record)
{
    const UserContext& user = GetUserContext();
    // The effective user decides: with euid 0 the shared directory is wanted, while a user whose
    // home is /home/ann gets /home/ann/psres.
    std::string wanted = record->euid == 0 ? user.sharePsres : user.home + "/psres";
    PsresPathListPutFirst(&record->installPaths, wanted.c_str());
}

void CheckMigration(InstallerData* record)
{
    PsresMigrationHost host = hostFor(record);
    PsresCheckMigration(&host, record->euid == 0, record->promptToMigrate);
}

void migrateToSharePsres(InstallerData* record)
{
    PsresMigrationHost host = hostFor(record);
    PsresMigrateToShare(&host);
}

void turnOffPromptToMigrateDialog(InstallerData* record)
{
    PsresMigrationHost host = hostFor(record);
    PsresTurnOffPrompt(&host);
}
