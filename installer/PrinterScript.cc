// The printer script's four verbs: the command line of each, with every
// value quoted for the shell, run and waited for.
#include "PrinterOperations.h"

#include "Dialogs.h"
#include "InstallerResources.h"
#include "MessageTemplate.h"
#include "ScratchFile.h"
#include "ScriptDirectory.h"
#include "ShellCommand.h"
#include "ShellQuote.h"

#include <cstdlib>
#include <cstring>
#include <optional>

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

// What a verb needs before its line is built: the scripts directory (the
// user is told when it is missing) and, for a download, a temporary name.
class VerbCall {
  public:
    VerbCall(InstallerData* record, bool withName, std::string* reason) : _reason(reason)
    {
        reason->clear();
        std::string message = InstallerMessage(record, &InstallerMessages::cantFindScripts, {});
        const char* scripts =
            FindScriptDirectory(record->rootDirectory, message.c_str(), scriptsMissing, record);
        if (!scripts)
            return;
        if (withName) {
            _name.emplace("kwr");
            if (!_name->made()) {
                *reason = "cannot make a temporary file in the temporary directory: " +
                          std::string(strerror(_name->error()));
                return;
            }
        }
        _scripts = ShellQuote(scripts);
    }

    bool ready() const { return !_scripts.empty(); }
    // Both quoted for the command line.
    const std::string& scripts() const { return _scripts; }
    std::string name() const { return ShellQuote(_name->path()); }

    bool run(const char* format, std::initializer_list<MessageArg> args)
    {
        std::string line;
        FillTemplate(format, args, &line);
        ShellCommandResult ran = RunShellCommand(line);
        if (ran.succeeded())
            return true;
        *_reason = ran.reason();
        return false;
    }

  private:
    std::string* _reason;
    std::string _scripts;
    std::optional<ScratchFile> _name;
};

} // namespace

bool ListPrinterFonts(InstallerData* record, const char* printer, std::string* reason)
{
    VerbCall call(record, false, reason);
    return call.ready() && call.run(kListFormat, {call.scripts(), ShellQuote(printer)});
}

bool DownloadToRAM(InstallerData* record, const char* printer, const char* pfaFile,
                   std::string* reason)
{
    VerbCall call(record, true, reason);
    return call.ready() && call.run(kRamFormat, {call.scripts(), ShellQuote(printer),
                                                 kPrinterPassword, ShellQuote(pfaFile),
                                                 call.name()});
}

bool DownloadToDisk(InstallerData* record, const char* printer, const char* fontName,
                    const char* pfaFile, std::string* reason)
{
    VerbCall call(record, true, reason);
    return call.ready() && call.run(kDiskFormat, {call.scripts(), ShellQuote(printer),
                                                  ShellQuote(fontName), ShellQuote(pfaFile),
                                                  call.name()});
}

bool PrintSample(InstallerData* record, const char* printer, const char* pfaFile,
                 const char* fontName, std::string* reason)
{
    VerbCall call(record, false, reason);
    return call.ready() && call.run(kSampleFormat, {call.scripts(), ShellQuote(printer),
                                                    ShellQuote(pfaFile), ShellQuote(fontName)});
}
