// Helpers of the catalog program's tests: a temporary tree that stands for
// the user's home and the system's directories, start-up's dialogs answered
// in the order they come, and the qen program run as a user runs it, on a
// private X server, driven from outside through that server.
#ifndef TESTS_CATALOG_CATALOGTEST_H
#define TESTS_CATALOG_CATALOGTEST_H

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Harness.h"
#include "TestFiles.h"
#include "UserContext.h"

std::string BuildDir();
// The build's sample discs, in the PFB and the Macintosh layout.
std::string SampleDisc();
std::string SampleMacDisc();
// Standard error without the Display PostScript library's warnings: each is
// its heading line and the indented lines after it.
std::string WithoutLibraryWarnings(const std::string& errors);

// A preferences file as resource and value, whatever blanks separate them.
std::map<std::string, std::string> PreferenceLines(const std::string& path);

// A home directory and a root below which the system's directories lie, in
// a new temporary directory, or in the given one made afresh. Removed with
// the object.
class UserTree {
  public:
    UserTree();
    explicit UserTree(const std::string& path);
    ~UserTree();
    UserTree(const UserTree&) = delete;
    UserTree& operator=(const UserTree&) = delete;

    const std::string& path() const { return _path; }
    std::string home() const { return _path + "/home"; }
    std::string root() const { return _path + "/root"; }
    // The per-user directory, in the home or, for root, below the root.
    std::string qenDir(uid_t euid) const;
    UserContext context(uid_t euid) const;
    // For a child qen: HOME and the two variables that redirect its user context.
    std::vector<std::string> environment(uid_t euid) const;

  private:
    void make();

    std::string _path;
};

// One dialog to answer: when a dialog of that name is shown under that
// title, `before` runs on it (to select a row, to read its text), then the
// button is pressed.
struct DialogStep {
    std::string dialog;  // "ScrolledTextDialog", "QuestionDialog", ...
    std::string title;
    std::string button;  // "OK" or "Cancel"
    std::function<void(Widget dialog)> before;
};

// Answers dialogs from a timer while the code under test waits for them,
// each step once and in order.
class DialogScript {
  public:
    DialogScript(XtAppContext app, Widget top, std::vector<DialogStep> steps);
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    size_t answered() const { return _next; }
    bool finished() const { return _next == _steps.size(); }

  private:
    static void tick(XtPointer self, XtIntervalId*);
    void tryNext();

    XtAppContext _app;
    Widget _top;
    std::vector<DialogStep> _steps;
    size_t _next;
    XtIntervalId _timer;
};

// The message of a message box and the text of a scrolled-text dialog.
std::string MessageOf(Widget dialog);
std::string TextOf(Widget dialog);
// Selects the row (1 for the first) of the dialog's list, as a click would.
void SelectRow(Widget dialog, int row);

// The qen program as a child process on the given X server (or another
// program of the build, given by its path below the build directory).
class QenProgram {
  public:
    QenProgram(const std::string& display, const std::vector<std::string>& args,
               const std::vector<std::string>& env,
               const std::string& program = "tests/harness/qen-sandboxed");
    ~QenProgram();
    QenProgram(const QenProgram&) = delete;
    QenProgram& operator=(const QenProgram&) = delete;

    // A window with exactly this title is on the screen.
    bool windowShown(const std::string& title);
    bool waitForWindow(const std::string& title, int ms = 20000);
    // Moves the pointer into the window with this title and types the key
    // there ("Return" answers OK, "Escape" Cancel).
    bool type(const std::string& title, const std::string& key);
    // The same with several keys, one after the other ("F10", "Down", "x"
    // is File > Exit: the menu bar, its first menu, the entry's mnemonic).
    bool type(const std::string& title, const std::vector<std::string>& keys);
    // Types keys that close the window and waits until it has closed. A
    // busy machine may map a window before it takes keys: keys lost so are
    // typed again after a while, only once the program sits idle with the
    // window still up, never while it may still be handling the first ones.
    bool answer(const std::string& title, const std::vector<std::string>& keys, int ms = 20000);
    // Asks the window with this title to close, as a window manager does
    // (WM_DELETE_WINDOW).
    bool close(const std::string& title);
    // The exit status, or -1 when it was still running after ms (it is then
    // killed) or ended by a signal.
    int waitForExit(int ms = 20000);
    // Ends it at once, as kill -9 does, and waits for it.
    void killNow();
    // Sends it the signal, as kill does, and returns.
    void sendSignal(int signal);
    // What it wrote: standard output, then standard error; standard error alone.
    std::string output() const;
    std::string errors() const;
    // Standard output alone.
    std::string standardOutput() const;

  private:
    std::vector<std::string> xdotool(const std::vector<std::string>& args);
    // Notes the exit when the child has ended; true then.
    bool reaped();

    std::string _display;
    TempDir _dir;
    pid_t _pid;
    int _status;  // as waitForExit returns it, once reaped
};

#endif
