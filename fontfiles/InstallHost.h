// The program an install, or a rebuild of a resource directory's files, is
// done for. Both programs run the same code for the install walk, fonts.dir,
// fonts.alias and PSres.upr; a host record carries what differs between
// them. It has two tables of procedures:
//
// - the program's rules (InstallHostProcs: which makepsres it runs, how it
//   words and reports a failure), chosen by CatalogInstallHost or
//   InstallerInstallHost below;
// - the program's dialogs (InstallDialogProcs), which the toolkit side of
//   the program hands in: this library shows and asks nothing itself.
//
// Each program makes its own host (Quenmark's application object does, in
// QenApp::installHost) and hands it down; tests hand in dialogs that answer
// from a script.
#ifndef FONTFILES_INSTALLHOST_H
#define FONTFILES_INSTALLHOST_H

#include <string>
#include <vector>

struct InstallHost;

// What the user sees and answers. `data` is the dialogs' own record (the
// toolkit sides keep the dialogs' parent widget there).
struct InstallDialogProcs {
    // An error the user reads; returns at once.
    void (*showError)(void* data, const char* text);
    // A message the user reads (makepsres' output, a missing bin directory).
    void (*showInfo)(void* data, const char* text);
    // "... doesn't exist. Create it?": 1 yes, 0 no.
    int (*askCreate)(void* data, const char* question);
    // "Font ... already exists ... Overwrite?": 1 this font, 2 all fonts, 3 skip.
    int (*askOverwrite)(void* data, const char* question);
    // The progress of an install from the disc: the text shown at once, with
    // the progress dialog's Cancel available again.
    void (*showProgress)(void* data, const char* text);
    // Draws the progress dialog now: after the pause that lets it appear.
    void (*refreshProgress)(void* data);
    // Handles a press of the progress dialog's Cancel that is waiting to be
    // read; a press sets the cancel flag (InstallProgress.h).
    void (*pollCancel)(void* data);
};

// The program's rules over its dialogs.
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

struct InstallHost {
    const InstallHostProcs* procs = nullptr;
    const InstallDialogProcs* dialogs = nullptr;
    void* dialogData = nullptr;          // handed to every dialog procedure
    std::string rootDirectory;           // holds bin/ with the disc's makepsres
    std::string legacyDirectory;         // receives a copy of PSres.upr; "" for none
    std::string uprHeader;               // stamped after PSres.upr's first line; one %s
    std::string builtinUprHeader;        // used when uprHeader asks for other conversions
    std::string outOfMemory;             // printed when makepsres' output cannot be kept
    std::vector<std::string> toolNames;  // names makepsres complains under
    int scanRules = 0;                   // SCAN_* bits every scan of the program adds

    // The installer's texts.
    std::string errorProcessing;
    std::string cantFindBin;
};

// Quenmark: its makepsres is the disc's bin/mkpsres; it reports a failed
// write as "<path>:<reason>"; its scans skip every dot-file.
InstallHost CatalogInstallHost(const char* rootDirectory, const char* legacyDirectory,
                               const InstallDialogProcs* dialogs, void* dialogData);

// The message texts of Kernwright's resources that these writers use; a
// null text takes the built-in one.
struct InstallerTexts {
    const char* errorProcessing;  // "Error processing"
    const char* cantFindBin;      // "Cannot find bin directory. ..."
    const char* uprMsg;           // the PSres.upr header
    const char* outOfMemory;      // "Out of memory"
};

// Kernwright: its makepsres is the root directory's bin/makepsres; the
// legacy directory is the first of its legacy path list; its scans also
// read dot-files and the Macintosh fonts of ".HSResource" directories.
InstallHost InstallerInstallHost(const char* rootDirectory, const char* legacyDirectory,
                                 const InstallerTexts& texts, const InstallDialogProcs* dialogs,
                                 void* dialogData);

// Kernwright's report of a failed file operation: "<errorProcessing>
// <path>: <strerror(errno)>" in its error dialog.
void ShowFileError(const InstallHost* host, const char* path);

// The header texts built into each program.
extern const char kCatalogUprHeader[];
extern const char kInstallerUprHeader[];

#endif
