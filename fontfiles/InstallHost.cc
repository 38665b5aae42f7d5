#include "InstallHost.h"

#include "FileUtils.h"
#include "InstallMessages.h"

#include <cerrno>
#include <cstring>

const char kCatalogUprHeader[] =
    "%% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
    "%% was launched from Vorel Quenmark.  It describes PostScript resources\n"
    "%% (usually fonts) found in %s.\n";

const char kInstallerUprHeader[] =
    "%% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
    "%% was launched from Vorel Kernwright.  It describes PostScript resources\n"
    "%% (usually fonts) found in %s.\n";

namespace {

// Quenmark

void CatalogFileError(const InstallHost* host, const char* path, int err)
{
    std::string text = std::string(path) + ":" + strerror(err);
    ShowFontsDirError(host->parent, text.c_str());
}

void CatalogNoBinDirectory(const InstallHost*) {}

// The disc's own mkpsres when it can be run, else one on the search path.
std::string CatalogMakepsresTool(const InstallHost*, const char* binDirectory)
{
    if (!binDirectory)
        return "makepsres";
    std::string tool = std::string(binDirectory) + "/mkpsres";
    return ExecutableFileExists(tool.c_str()) ? tool : "mkpsres";
}

void CatalogShowOutput(const InstallHost* host, const char* text)
{
    ShowMakepsresOutput(host->parent, text);
}

void CatalogLegacyCopyFailed(const InstallHost* host, const char* file)
{
    ShowMakepsresOutput(host->parent, file);
}

const InstallHostProcs kCatalogProcs = {
    CatalogFileError, CatalogNoBinDirectory, CatalogMakepsresTool, CatalogShowOutput,
    CatalogLegacyCopyFailed,
};

// Kernwright

void InstallerFileError(const InstallHost* host, const char* path, int err)
{
    errno = err;
    ShowFileError(host, path);
}

void InstallerNoBinDirectory(const InstallHost* host)
{
    if (host->infoDialog)
        host->infoDialog(host->parent, host->cantFindBin.c_str());
}

std::string InstallerMakepsresTool(const InstallHost*, const char* binDirectory)
{
    return binDirectory ? std::string(binDirectory) + "/makepsres" : "makepsres";
}

void InstallerShowOutput(const InstallHost* host, const char* text)
{
    if (host->infoDialog)
        host->infoDialog(host->parent, text);
}

// The installer leaves a failed legacy copy unmentioned.
void InstallerLegacyCopyFailed(const InstallHost*, const char*) {}

const InstallHostProcs kInstallerProcs = {
    InstallerFileError, InstallerNoBinDirectory, InstallerMakepsresTool, InstallerShowOutput,
    InstallerLegacyCopyFailed,
};

std::string Text(const char* text, const char* fallback)
{
    return text ? text : fallback;
}

} // namespace

InstallHost CatalogInstallHost(Widget parent, const char* rootDirectory,
                               const char* legacyDirectory)
{
    InstallHost host;
    host.procs = &kCatalogProcs;
    host.parent = parent;
    host.rootDirectory = Text(rootDirectory, "");
    host.legacyDirectory = Text(legacyDirectory, "");
    host.uprHeader = kCatalogUprHeader;
    host.builtinUprHeader = kCatalogUprHeader;
    host.outOfMemory = "Out of Memory";
    host.toolNames = {"makepsres", "mkpsres"};
    return host;
}

InstallHost InstallerInstallHost(Widget parent, const char* rootDirectory,
                                 const char* legacyDirectory, const InstallerMessages& messages,
                                 InstallerDialogProc errorDialog, InstallerDialogProc infoDialog)
{
    InstallHost host;
    host.procs = &kInstallerProcs;
    host.parent = parent;
    host.rootDirectory = Text(rootDirectory, "");
    host.legacyDirectory = Text(legacyDirectory, "");
    host.uprHeader = Text(messages.uprMsg, kInstallerUprHeader);
    host.builtinUprHeader = kInstallerUprHeader;
    host.outOfMemory = Text(messages.outOfMemory, "Out of memory");
    host.toolNames = {"makepsres"};
    host.errorProcessing = Text(messages.errorProcessing, "Error processing");
    host.cantFindBin =
        Text(messages.cantFindBin, "Cannot find bin directory. Using the system supplied makepsres.");
    host.errorDialog = errorDialog;
    host.infoDialog = infoDialog;
    return host;
}
