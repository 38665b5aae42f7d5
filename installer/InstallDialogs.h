// The installer's dialogs as the install host's dialog table (InstallHost.h):
// errors in errordialog, messages in infodialog (which waits for OK), the
// shared create question with Yes as the default button and the overwrite
// question. The table's data is the dialogs' parent widget.
#ifndef INSTALLER_INSTALLDIALOGS_H
#define INSTALLER_INSTALLDIALOGS_H

#include "InstallHost.h"

extern const InstallDialogProcs InstallerInstallDialogs;

#endif
