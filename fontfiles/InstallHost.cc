/*
 * Builds the InstallHost record through which common install code serves two programs, the catalog
 * and the installer. Each builder picks a table of procs, the texts, the tool names and the scan
 * rules; the procs get the host passed back and reach the dialogs and texts through it.
 */
#include "InstallHost.h"

#include "FileUtils.h"
#include "FontScan.h"

#include <cerrno>
#include <cstring>

// Written as a printf format: %% comes out as a single percent sign and the one %s takes the
// directory.
const char kCatalogUprHeader[] =
    "%% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
    "%% was launched from Vorel Quenmark.  It describes PostScript resources\n"
    "%% (usually fonts) found in %s.\n";

const char kInstallerUprHeader[] =
    "%% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
    "%% was launched from Vorel Kernwright.  It describes PostScript resources\n"
    "%% (usually fonts) found in %s.\n";

namespace {

void ShowError(const InstallHost* host, const char* text)
{
    host->dialogs->showError(host->dialogData, text);
}

void ShowInfo(const InstallHost* host, const char* text)
{
    host->dialogs->showInfo(host->dialogData, text);
}

// Quenmark

void CatalogFileError(const InstallHost* host, const char* path, int err)
{
    std::string text = std::string(path) + ":" + strerror(err);
    ShowError(host, text.c_str());
}

// Silent, because CatalogMakepsresTool has its own answer for a null directory.
void CatalogNoBinDirectory(const InstallHost*) {}

// The disc's own mkpsres when it can be run, else one on the search path.
std::string CatalogMakepsresTool(const InstallHost*, const char* binDirectory)
{
    // Without a bin directory the plain name makepsres is used. With /cdrom/bin the choice is
    // /cdrom/bin/mkpsres if it is executable, else plain mkpsres.
    if (!binDirectory)
        return "makepsres";
    std::string tool = std::string(binDirectory) + "/mkpsres";
    return ExecutableFileExists(tool.c_str()) ? tool : "mkpsres";
}

void CatalogLegacyCopyFailed(const InstallHost* host, const char* file)
{
    ShowInfo(host, file);
}

// Filled by position. The last two entries have the same signature, so swapping them would compile
// and go unnoticed.
const InstallHostProcs kCatalogProcs = {
    CatalogFileError, CatalogNoBinDirectory, CatalogMakepsresTool, ShowInfo,
    CatalogLegacyCopyFailed,
};

// Kernwright

void InstallerFileError(const InstallHost* host, const char* path, int err)
{
    // ShowFileError takes its reason from errno, so the code passed in is put back there first.
    errno = err;
    ShowFileError(host, path);
}

void InstallerNoBinDirectory(const InstallHost* host)
{
    ShowInfo(host, host->cantFindBin.c_str());
}

std::string InstallerMakepsresTool(const InstallHost*, const char* binDirectory)
{
    // Unlike the catalog's version, this does not test whether the tool can be run.
    return binDirectory ? std::string(binDirectory) + "/makepsres" : "makepsres";
}

// The installer leaves a failed legacy copy unmentioned.
void InstallerLegacyCopyFailed(const InstallHost*, const char*) {}

const InstallHostProcs kInstallerProcs = {
    InstallerFileError, InstallerNoBinDirectory, InstallerMakepsresTool, ShowInfo,
    InstallerLegacyCopyFailed,
};

// Constructing a std::string from a null pointer is undefined, so optional texts pass through
// here; only null selects the fallback.
std::string Text(const char* text, const char* fallback)
{
    return text ? text : fallback;
}

} // namespace

// The dialogs and dialogData pointers are stored as given and must outlive the host. Scan rules
// and the two error texts keep the values InstallHost starts with.
InstallHost CatalogInstallHost(const char* rootDirectory, const char* legacyDirectory,
                               const InstallDialogProcs* dialogs, void* dialogData)
{
    InstallHost host;
    host.procs = &kCatalogProcs;
    host.dialogs = dialogs;
    host.dialogData = dialogData;
    host.rootDirectory = Text(rootDirectory, "");
    host.legacyDirectory = Text(legacyDirectory, "");
    host.uprHeader = kCatalogUprHeader;
    host.builtinUprHeader = kCatalogUprHeader;
    host.outOfMemory = "Out of Memory";
    // Covers both names that CatalogMakepsresTool can return.
    host.toolNames = {"makepsres", "mkpsres"};
    return host;
}

InstallHost InstallerInstallHost(const char* rootDirectory, const char* legacyDirectory,
                                 const InstallerTexts& texts, const InstallDialogProcs* dialogs,
                                 void* dialogData)
{
    InstallHost host;
    host.procs = &kInstallerProcs;
    host.dialogs = dialogs;
    host.dialogData = dialogData;
    host.rootDirectory = Text(rootDirectory, "");
    host.legacyDirectory = Text(legacyDirectory, "");
    // The caller may replace this header, while builtinUprHeader next to it keeps the standard
    // text.
    host.uprHeader = Text(texts.uprMsg, kInstallerUprHeader);
    host.builtinUprHeader = kInstallerUprHeader;
    host.outOfMemory = Text(texts.outOfMemory, "Out of memory");
    host.toolNames = {"makepsres"};
    host.scanRules = SCAN_DOT_FILES | SCAN_MAC_FONTS;
    host.errorProcessing = Text(texts.errorProcessing, "Error processing");
    host.cantFindBin =
        Text(texts.cantFindBin, "Cannot find bin directory. Using the system supplied makepsres.");
    return host;
}

// Call it directly after the failure, before anything else can change errno. The text reads like
// "Error processing /a/b: No such file or directory".
void ShowFileError(const InstallHost* host, const char* path)
{
    std::string text = host->errorProcessing + " " + path + ": " + strerror(errno);
    ShowError(host, text.c_str());
}
