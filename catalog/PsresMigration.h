// The catalog program's side of the /usr/psres question: its wording, and
// its dialogs through the framework's question and information managers.
// QenApp's CheckMigration, migrateToSharePsres and turnOffPromptToMigrateDialog
// hand this host to the shared logic.
#ifndef CATALOG_PSRESMIGRATION_H
#define CATALOG_PSRESMIGRATION_H

#include "PsresPath.h"

extern const char* const QenMigrateQuestionText;
extern const char* const QenMigrateMovedText;

// Asks with "Yes", "No. (This time)" and "No. (Never)", informs with
// "Continue", both titled "Quenmark"; each waits for the reply.
extern const PsresMigrationProcs QenPsresMigrationDialogs;

// The host for the catalog program, writing its prompt-off line into the
// given preferences file.
PsresMigrationHost QenPsresMigrationHost(const char* preferencesFile);

#endif
