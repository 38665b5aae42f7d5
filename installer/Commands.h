// The five commands of the main window, each reached from its picture
// button and from its File menu entry with the installer record.
#ifndef INSTALLER_COMMANDS_H
#define INSTALLER_COMMANDS_H

#include "InstallerData.h"

void browsefonts(InstallerData* record);   // BrowsePanel.cc
void installfonts(InstallerData* record);  // InstallDialog.cc
void removefonts(InstallerData* record);    // RemoveDialog.cc
void listfonts(InstallerData* record);      // ListFontsDialog.cc
void downloadfonts(InstallerData* record);  // DownloadDialog.cc

// A command's dialog is made on the command's first call, under the main
// window's busy cursor; true when it was made now.
bool MakeDialogOnce(InstallerData* record, bool made, void (*create)(InstallerData*));

#endif
