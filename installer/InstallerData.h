// The installer's one record: created at start-up, handed to every callback
// as client data, kept until exit. Fields stand in their fixed order; those
// that no code reads yet are added by the code that needs them.
#ifndef INSTALLER_INSTALLERDATA_H
#define INSTALLER_INSTALLERDATA_H

#include "PsresPath.h"

#include <X11/Intrinsic.h>
#include <sys/types.h>

// The message texts, read from resources with this block as base.
struct InstallerMessages {
    char* outOfMemory;
};

struct InstallerData {
    char* dpsDefaults;            // the user's resource directories (a path specification)
    char* dpsRootDefaults;        // root's
    char* legacyDirectory;        // the OpenWindows directory
    char* siteDefaults;           // the site's
    PsresPathList installPaths;   // candidate destinations
    PsresPathList legacyPaths;    // copied into by the makepsres step
    Widget toplevel;              // the application shell, parent of every dialog
    InstallerMessages messages;
    Widget splashShell;           // the splash while it is up
    XtIntervalId splashTimer;     // the start-up timeout, 0 once it fired
    uid_t euid;                   // effective user, taken once at start
    char* settingsFile;           // ~/.kwrrc
    Boolean promptToMigrate;      // offer the /usr/psres move
};

#endif
