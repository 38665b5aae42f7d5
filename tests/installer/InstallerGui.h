// Small helpers for the installer's GUI tests: one toolkit for the test
// binary, buttons pressed from a timer while a dialog waits, the window
// manager's close, and a watchdog that ends a stuck wait.
#ifndef TESTS_INSTALLER_INSTALLERGUI_H
#define TESTS_INSTALLER_INSTALLERGUI_H

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

namespace installer_test {

void startToolkit(int& argc, char** argv, const char* const* fallbacks);
XtAppContext app();
Widget toplevel();

// Presses (through its activate callbacks) the widget found under the
// top-level shell by path, as soon as it is on the screen.
void pressLater(const std::string& path);
void press(Widget button);

// Sends WM_DELETE_WINDOW to the shell found by path, as a window manager
// would, as soon as it is on the screen.
void closeLater(const std::string& shellPath);

// Runs fn from the event loop a moment later.
void later(std::function<void()> fn);

// Sends WM_DELETE_WINDOW to the shell now.
void sendClose(Widget shell);

// The managed widget's shell is mapped.
bool onScreen(Widget w);

// The text of a compound-string resource, with its line breaks.
std::string textOf(Widget w, const char* resource);

// Sends a button press to the widget's window.
void click(Widget widget);

// Processes events until the server and the toolkit are quiet.
void settle();

// Fails the test binary when still armed after ms milliseconds.
class Watchdog {
public:
    explicit Watchdog(unsigned long ms);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    XtIntervalId timer_;
};

} // namespace installer_test

#endif
