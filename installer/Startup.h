// The installer's start-up: everything main does before its event loop.
#ifndef INSTALLER_STARTUP_H
#define INSTALLER_STARTUP_H

#include "InstallerData.h"

#include <X11/Intrinsic.h>

// Makes the installer record and runs the start-up in its order: the saved
// command line, the toolkit, the actions, ~/.kwrrc, the converter, the
// colours, the main window, the resources, PSRESOURCEPATH, the command
// buttons and callbacks, the window manager's protocols, the icon, the
// splash, the window on the screen, the /usr/psres question and the X error
// handler. argc and argv lose the options the toolkit took.
InstallerData* InstallerStartUp(int* argc, char** argv);

// The splash's start-up timeout: takes the splash down.
void splash_timeout_cb(XtPointer record, XtIntervalId* id);

#endif
