// A run (Install, Remove, Select All) works outside the event loop. Between
// files it lets through the exposures of its windows and the presses of its
// button, a few times a second rather than once per file: a round trip to
// the server per file costs more than the file itself once there are
// thousands, while a window uncovered by a question dialog must still be
// drawn and Interrupt must still answer.
#ifndef INSTALLER_RUNEVENTS_H
#define INSTALLER_RUNEVENTS_H

#include <X11/Intrinsic.h>

// True when the run's next look at the server is due (and then counts it as
// made): what the run shows (a progress text) is set only then.
bool RunEventsDue();

// When due, or at once when `now`: handles the exposures waiting for any of
// the program's windows and the button presses waiting for `button`.
void HandleRunEvents(Widget button, bool now = false);

#endif
