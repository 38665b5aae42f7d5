// PSRESOURCEPATH, the install and legacy path lists, and the move of the old
// resource directory /usr/psres to /usr/share/psres. Both programs run the
// same logic; what differs between them (their texts, their dialogs, their
// settings file) is handed in by the caller.
#ifndef FONTFILES_PSRESPATH_H
#define FONTFILES_PSRESPATH_H

#include <string>
#include <sys/types.h>

// A list of directories that only grows: owned strings, in the order first
// met, none empty, none holding "//", no two equal.
struct PsresPathList {
    char** paths;
    int count;
};

// Splits text at ':' and appends each element not yet in the list, with its
// runs of '/' collapsed. A NULL text adds nothing.
void PsresPathListAdd(PsresPathList* list, const char* text);

// Frees every element; the list is empty afterwards.
void PsresPathListClear(PsresPathList* list);

// Exchanges the element equal to wanted with the first one, when it stands
// further back; otherwise changes nothing.
void PsresPathListPutFirst(PsresPathList* list, const char* wanted);

// The new value of PSRESOURCEPATH: the user's (or root's), the site's and the
// legacy directories go into the first "::" of the current value, which is
// "::" when the variable is unset (current NULL). Runs of ':' collapse.
std::string PsresBuildPath(const char* current, const std::string& user,
                           const std::string& site, const std::string& legacy);

// The inputs of the start-up step, as each program reads them.
struct PsresPathSources {
    const char* userDirectories;  // path specification for ordinary users
    const char* rootDirectories;  // path specification for root
    const char* siteDirectories;  // path specification, both
    const char* legacyDirectory;  // the OpenWindows directory
    uid_t euid;                   // decides between user and root
    const char* outOfMemory;      // message when putenv fails
};

// Rebuilds PSRESOURCEPATH in the environment (the string stays allocated for
// the life of the process) and fills both lists anew from the same inputs.
void PsresConstructPath(const PsresPathSources* sources, PsresPathList* installPaths,
                        PsresPathList* legacyPaths);

// The migration question. A program provides its own dialogs through this
// table; both wait until the user has answered.
struct PsresMigrationHost;
enum PsresReply { PsresMoveYes = 1, PsresMoveNotNow = 2, PsresMoveNever = 3 };
struct PsresMigrationProcs {
    int (*ask)(PsresMigrationHost* host, const char* question);  // a PsresReply
    void (*inform)(PsresMigrationHost* host, const char* text);
    // Writes the promptOffLine into the settingsFile (X resource syntax); 1 on success.
    int (*turnOffPrompt)(PsresMigrationHost* host);
};

struct PsresMigrationHost {
    const PsresMigrationProcs* procs;
    const char* questionText;  // the program's wording of the offer
    const char* movedText;     // shown after the move
    const char* settingsFile;  // where the prompt is switched off; NULL for none
    const char* promptOffLine; // the resource line that switches it off
    void* data;                // the program's own record, for its dialogs
};

// Shown when both directories exist; the same words in both programs.
extern const char* const PsresBothDirectoriesText;

// Offers root, once, to move /usr/psres (the places come from the user
// context). Does nothing unless isRoot and prompt are both true.
void PsresCheckMigration(PsresMigrationHost* host, bool isRoot, bool prompt);

// Moves /usr/psres to /usr/share/psres, leaves a link in its place and tells
// the user what was done. Failures go to standard error.
void PsresMigrateToShare(PsresMigrationHost* host);

// Writes the host's prompt-off line into its settings file, through the
// host. 1 on success.
int PsresTurnOffPrompt(PsresMigrationHost* host);

#endif
