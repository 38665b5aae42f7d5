// The dialogs of a program without a window: what would be shown goes to
// standard error, the create question is answered yes and the overwrite
// question "this font", and there is no progress to draw.
#ifndef BENCH_FONTFILES_INSTALL_CONSOLEDIALOGS_H
#define BENCH_FONTFILES_INSTALL_CONSOLEDIALOGS_H

#include "InstallHost.h"

extern const InstallDialogProcs kConsoleDialogs;

#endif
