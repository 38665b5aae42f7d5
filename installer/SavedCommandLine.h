// The command line the window manager restarts the installer with: the
// arguments it was started with, less those that the session's own state
// replaces, followed by the window's current geometry, icon position and
// iconic state.
#ifndef INSTALLER_SAVEDCOMMANDLINE_H
#define INSTALLER_SAVEDCOMMANDLINE_H

#include "InstallerData.h"

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

// The kept arguments and their count; the last save-yourself appends after
// them.
extern char** save_argv;
extern int save_argc;

// Keeps a copy of every argument but "-geometry", "-iconX", "-iconY" and
// "-rootDirectory" with the value after each (the exact spellings only; an
// option that is last, lacking its value, goes alone), and "+iconic" and
// "-iconic".
void SaveCommandLine(int argc, char** argv);

// Puts `name` in place of the first saved argument.
void SetSavedCommandName(const char* name);

// The whole saved command line, what the last save-yourself appended included.
std::vector<std::string> SavedCommandLine();

// WM_SAVE_YOURSELF: the kept arguments, then "-geometry +x+y" of the window
// manager's frame, "-iconX"/"-iconY" where the shell has them, and
// "-iconic" while the window is unmapped, as WM_COMMAND. Each call replaces
// what the previous one appended.
void save_yourself_cb(Widget widget, XtPointer record, XtPointer callData);

// MapNotify clears the record's iconic flag, UnmapNotify sets it.
void track_iconic_state(Widget widget, XtPointer record, XEvent* event, Boolean* dispatch);

#endif
