// The printer script's four verbs: the command line of each, with every
// value quoted for the shell, run and waited for.
#include "PrinterOperations.h"

#include "Dialogs.h"
#include "InstallerResources.h"
#include "MessageTemplate.h"
#include "ScriptDirectory.h"
#include "ShellCommand.h"
#include "ShellQuote.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// The script's command lines as it has always been called; each %s is a
// quoted value.
const char kListFormat[] = "/bin/sh %s/VorelKernwrightPrinterScript ListPrinterFonts %s\n";
const char kRamFormat[] =
    "/bin/sh  %s/VorelKernwrightPrinterScript  DownLoadToRAM  %s  %d  %s  %s\n";
const char kDiskFormat[] =
    "/bin/sh %s/VorelKernwrightPrinterScript  DownLoadToDisk  %s  %s  %s  %s\n";
const char kSampleFormat[] = "/bin/sh %s/VorelKernwrightPrinterScript  PrintSample  %s  %s %s\n";

// The printer's password of an exitserver job: printers leave the factory with 0.
const int kPrinterPassword = 0;

void scriptsMissing(void* closure, const char* message)
{
    auto* record = static_cast<InstallerData*>(closure);
    errordialog(record->toplevel, message);
}

// The scripts directory quoted for the command line, or "" once the user
// was told that it is missing.
std::string quotedScripts(InstallerData* record)
{
    std::string message = InstallerMessage(record, &InstallerMessages::cantFindScripts, {});
    const char* scripts =
        FindScriptDirectory(record->rootDirectory, message.c_str(), scriptsMissing, record);
    return scripts ? ShellQuote(scripts) : "";
}

bool run(const char* format, std::initializer_list<MessageArg> args, std::string* reason)
{
    std::string line;
    FillTemplate(format, args, &line);
    ShellCommandResult ran = RunShellCommand(line);
    if (ran.succeeded())
        return true;
    *reason = ran.reason();
    return false;
}

bool noTemporaryName(const ScratchFile& name, std::string* reason)
{
    *reason = "cannot make a temporary file in the temporary directory: " +
              std::string(strerror(name.error()));
    return false;
}

} // namespace

ScratchFile::ScratchFile(const char* prefix)
{
    std::error_code error;
    std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error)
        directory = "/tmp";
    _path = directory / (std::string(prefix) + "XXXXXX");
    int fd = mkstemp(&_path[0]);
    if (fd < 0) {
        _error = errno ? errno : EIO;
        _path.clear();
        return;
    }
    close(fd);
}

ScratchFile::~ScratchFile()
{
    if (!_path.empty())
        unlink(_path.c_str());
}

bool ListPrinterFonts(InstallerData* record, const char* printer, std::string* reason)
{
    reason->clear();
    std::string scripts = quotedScripts(record);
    if (scripts.empty())
        return false;
    return run(kListFormat, {scripts, ShellQuote(printer)}, reason);
}

bool DownloadToRAM(InstallerData* record, const char* printer, const char* pfaFile,
                   std::string* reason)
{
    reason->clear();
    std::string scripts = quotedScripts(record);
    if (scripts.empty())
        return false;
    ScratchFile name("kwr");
    if (!name.made())
        return noTemporaryName(name, reason);
    return run(kRamFormat,
               {scripts, ShellQuote(printer), kPrinterPassword, ShellQuote(pfaFile),
                ShellQuote(name.path())},
               reason);
}

bool DownloadToDisk(InstallerData* record, const char* printer, const char* fontName,
                    const char* pfaFile, std::string* reason)
{
    reason->clear();
    std::string scripts = quotedScripts(record);
    if (scripts.empty())
        return false;
    ScratchFile name("kwr");
    if (!name.made())
        return noTemporaryName(name, reason);
    return run(kDiskFormat,
               {scripts, ShellQuote(printer), ShellQuote(fontName), ShellQuote(pfaFile),
                ShellQuote(name.path())},
               reason);
}

bool PrintSample(InstallerData* record, const char* printer, const char* pfaFile,
                 const char* fontName, std::string* reason)
{
    reason->clear();
    std::string scripts = quotedScripts(record);
    if (scripts.empty())
        return false;
    return run(kSampleFormat, {scripts, ShellQuote(printer), ShellQuote(pfaFile), ShellQuote(fontName)},
               reason);
}
