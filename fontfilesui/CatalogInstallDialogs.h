// The catalog program's dialogs for an install from the disc and for the
// rebuilding of a fonts directory's files, as the install host's dialog
// table: its information dialog that does not wait, the create question
// with No as the default button, the overwrite question, and the progress
// dialog with its Cancel. The table's data is the dialogs' parent widget.
#ifndef FONTFILESUI_CATALOGINSTALLDIALOGS_H
#define FONTFILESUI_CATALOGINSTALLDIALOGS_H

#include "InstallHost.h"

extern const InstallDialogProcs CatalogInstallDialogs;

#endif
