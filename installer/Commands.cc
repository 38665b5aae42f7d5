#include "Commands.h"

#include "Dialogs.h"

#include <string>

namespace {

// A command that this build does not have yet says so, rather than doing
// nothing.
void notAvailable(InstallerData* record, const char* command)
{
    infodialog(record->toplevel, (std::string(command) + " is not available yet.").c_str());
}

} // namespace

void browsefonts(InstallerData* record)
{
    notAvailable(record, "Browse Fonts");
}

void removefonts(InstallerData* record)
{
    notAvailable(record, "Remove Fonts");
}

void listfonts(InstallerData* record)
{
    notAvailable(record, "List Printer Fonts");
}

void downloadfonts(InstallerData* record)
{
    notAvailable(record, "Download Printer Fonts");
}
