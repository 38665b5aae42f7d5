// What the installer's GUI tests add to the shared harness: one toolkit for
// the test binary with the installer's fallback resources, the window
// manager's close of a dialog as soon as it is up, and a click on a widget.
#ifndef TESTS_INSTALLER_INSTALLERGUI_H
#define TESTS_INSTALLER_INSTALLERGUI_H

#include <X11/Intrinsic.h>

#include <string>

namespace installer_test {

// Opens the display (class Kernwright), puts the fallback lines into its
// database as the toolkit would without an app-defaults file, and realizes
// an invisible top-level shell.
void startToolkit(const char* const* fallbacks);
XtAppContext app();
Widget toplevel();

// Closes the shell found by path, through the window manager's protocol, as
// soon as it is shown; gives up after ten seconds.
void closeWhenShown(const std::string& shellPath);

} // namespace installer_test

#endif
