// The run behind a chooser's button (Install, Remove): while it goes on the
// button reads "Interrupt", and a press asks the run to stop at its next
// font instead of starting another. Each command keeps its own running
// flag for the process.
#ifndef INSTALLER_BUTTONRUN_H
#define INSTALLER_BUTTONRUN_H

#include "FontScan.h"
#include "InstallerData.h"

#include <X11/Intrinsic.h>

// A press while the command's run goes on: sets the record's interrupt
// flag and gives true. Otherwise false, and the press starts a run.
bool InterruptRun(InstallerData* record, bool running);

// The run starts: the button reads the message `interrupt`.
void BeginButtonRun(InstallerData* record, Widget button, bool* running);

// The record at the position (from 1) of the run's list, once the button's
// pending presses have been seen; nullptr when they interrupted the run or
// the list has no more.
FontFileEntry* NextRunRecord(InstallerData* record, Widget button, Widget list, int position);

// The run is over: both flags clear, the button reads its own label again
// and takes presses.
void EndButtonRun(InstallerData* record, Widget button, bool* running,
                  char* InstallerMessages::*label);

#endif
