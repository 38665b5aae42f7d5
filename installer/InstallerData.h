// The installer's one record: created zero-filled at start-up, handed to
// every callback as client data, kept until exit. The behaviour resources are
// read with the record as base and the message texts with its message block
// as base, so both stay plain records.
#ifndef INSTALLER_INSTALLERDATA_H
#define INSTALLER_INSTALLERDATA_H

#include "BrowsePanel.h"
#include "FontChooser.h"
#include "InstallFonts.h"
#include "PrinterOperations.h"
#include "PsresPath.h"
#include "RemoveFonts.h"

#include <X11/Intrinsic.h>
#include <sys/types.h>

struct InstallHost;

// The message texts, in the order of their resource table (the last nine
// stand apart from the order in which the resources are listed).
struct InstallerMessages {
    char* addPsResPath;
    char* addFontPath;
    char* noFontsSelected;
    char* noDPSExtension;
    char* noneInstalled;
    char* unableToDownload;
    char* outOfMemory;
    char* cannotRemove;
    char* undoableAction;
    char* cantCreatePath;
    char* createPath;
    char* notADirectory;
    char* noInstallPermission;
    char* unableInstall;
    char* noPath;
    char* bitmapError;
    char* cantFindScripts;
    char* cantFindBin;
    char* cannotLink;
    char* invalidDirectory;
    char* errorProcessing;
    char* printoutAppear;     // template: %s the printer
    char* alreadyExists;
    char* font;
    char* file;
    char* type;
    char* size;
    char* owner;
    char* relatedFiles;
    char* readme;             // template: %s the root directory
    char* documentInfo;       // template: %s the root directory
    char* fontAlreadyExists;  // template: %s the font, %s the directory
    char* noDpsOrFonts;
    char* cantPreview;
    char* install;
    char* remove;
    char* interrupt;
    char* largeInstall;       // template: %d the number of fonts
    char* errorWriting;
    char* selectAllMessage;   // template: %s the current directory
    char* selectAll;
    char* uprMsg;             // template: %s the resource directory
    char* qenLaunch;
    char* noFontsFound;       // template: %s the directory Select All walked
};

enum InstallType { INSTALL_UNIX = 0, INSTALL_NEXT = 1, INSTALL_BOTH = 2 };

struct InstallerData {
    char* dpsDefaults;            // the user's resource directories (a path specification)
    char* dpsRootDefaults;        // root's
    char* legacyDirectory;        // the OpenWindows directory
    char* siteDefaults;           // the site's
    char* rootDirectory;          // the installer's own tree: scripts/, bin/, doc/
    PsresPathList installPaths;   // candidate destinations
    PsresPathList legacyPaths;    // copied into by the makepsres step
    Widget toplevel;              // the application shell, parent of every dialog
    int iconX, iconY;             // -1 when not given
    Boolean iconic;               // kept current by track_iconic_state
    char* commandName;            // first word of the saved command line
    InstallerMessages messages;
    char* installFromDirectory;
    int installType;              // InstallType
    Widget splashShell;           // the splash while it is up
    XtIntervalId splashTimer;     // the start-up timeout, 0 once it fired
    uid_t euid;                   // effective user, taken once at start
    char* settingsFile;           // ~/.kwrrc
    int splashTime;               // seconds

    // The flag that stops Select All and the long loops of the commands.
    Boolean interrupt;

    int installLargeNumber;
    char* qen;                    // the catalog program on the disc
    Boolean promptToMigrate;      // offer the /usr/psres move

    // What the chooser, the command dialogs, the browse panel and the
    // preview dialog keep between uses, each declared beside its code.
    ChooserRecord chooser;
    InstallDialogRecord install;
    RemoveDialogRecord remove;
    ListDialogRecord list;
    DownloadDialogRecord download;
    BrowsePanelRecord browse;
    PreviewDialogRecord preview;

    // The program's rules and dialogs for the install code it shares with
    // the catalog program, made once its texts are read.
    InstallHost* installHost;
};

#endif
