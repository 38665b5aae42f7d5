// The program an installed-font directory is written for. Both programs
// rewrite fonts.dir, fonts.alias and PSres.upr with the same code; they
// differ in their texts, their dialogs, which makepsres they run and where
// they find it. A host record carries those differences, with a procedure
// table for each program.
#ifndef FONTFILES_INSTALLHOST_H
#define FONTFILES_INSTALLHOST_H

#include <string>
#include <vector>

// The toolkit's widget handle, without Xlib's macros in every includer.
typedef struct _WidgetRec* Widget;

struct InstallHost;

struct InstallHostProcs {
    // fonts.dir, fonts.alias (or their removal) failed on `path` with `err`.
    void (*fileError)(const InstallHost* host, const char* path, int err);
    // There is no bin directory under the root directory.
    void (*noBinDirectory)(const InstallHost* host);
    // The makepsres command to start, given the bin directory (or nullptr).
    std::string (*makepsresTool)(const InstallHost* host, const char* binDirectory);
    // makepsres said something worth showing, or PSres.upr could not be stamped.
    void (*showOutput)(const InstallHost* host, const char* text);
    // The copy of PSres.upr into the legacy directory failed at `file`.
    void (*legacyCopyFailed)(const InstallHost* host, const char* file);
};

// The installer's message dialogs, which it owns.
typedef void (*InstallerDialogProc)(Widget parent, const char* text);

struct InstallHost {
    const InstallHostProcs* procs = nullptr;
    Widget parent = nullptr;             // dialogs are made on it
    std::string rootDirectory;           // holds bin/ with the disc's makepsres
    std::string legacyDirectory;         // receives a copy of PSres.upr; "" for none
    std::string uprHeader;               // stamped after PSres.upr's first line; one %s
    std::string builtinUprHeader;        // used when uprHeader asks for other conversions
    std::string outOfMemory;             // printed when makepsres' output cannot be kept
    std::vector<std::string> toolNames;  // names makepsres complains under

    // The installer's texts and dialogs.
    std::string errorProcessing;
    std::string cantFindBin;
    InstallerDialogProc errorDialog = nullptr;  // shows and returns
    InstallerDialogProc infoDialog = nullptr;   // waits for OK
};

// Quenmark: its makepsres is the disc's bin/mkpsres, its messages go to an
// information dialog that does not wait.
InstallHost CatalogInstallHost(Widget parent, const char* rootDirectory,
                               const char* legacyDirectory);

// The message texts of Kernwright's resources that these writers use.
struct InstallerMessages {
    const char* errorProcessing;  // "Error processing"
    const char* cantFindBin;      // "Cannot find bin directory. ..."
    const char* uprMsg;           // the PSres.upr header
    const char* outOfMemory;      // "Out of memory"
};

// Kernwright: its makepsres is the root directory's bin/makepsres; the
// legacy directory is the first of its legacy path list.
InstallHost InstallerInstallHost(Widget parent, const char* rootDirectory,
                                 const char* legacyDirectory, const InstallerMessages& messages,
                                 InstallerDialogProc errorDialog, InstallerDialogProc infoDialog);

// The header texts built into each program.
extern const char kCatalogUprHeader[];
extern const char kInstallerUprHeader[];

#endif
