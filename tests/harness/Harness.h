#ifndef HARNESS_H
#define HARNESS_H

// Helpers for tests that drive real Motif widgets on an X server (the
// private Xvfb that `make check` starts; DISPLAY names it). Nothing here
// needs gtest, so any test program may use it.
//
// A modal wait is answered from a timer: schedule the press, then start
// the wait, with a watchdog so a press that never lands fails the test:
//
//   harness::Watchdog watchdog(60000, "question answered");
//   harness::pressWhenShown(app, dialog, "OK");
//   int reply = waitForReply(dialog, &word);

#include <Xm/Xm.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace harness {

// ---- Toolkit ---------------------------------------------------------------

// For tests without an application object of their own: opens $DISPLAY
// and returns a new unrealized application shell and its context. Stops
// the test program with a message when DISPLAY is unset or cannot be opened.
Widget openToolkit(const char* appClass, XtAppContext* context);

// ---- Finding widgets --------------------------------------------------------

// XtNameToWidget(root, path) first; failing that, every widget below root
// (normal children and popup children, so dialogs under their shells and
// menus under their menu shells too), depth-first, is tried as the start of
// `path`. The first match wins; null when none. A "." step does not pass
// through a menu's or dialog's shell: "*file.quit" finds the entry "quit" of
// the pulldown "file"; "*QuestionDialog.OK" the OK button of a question.
Widget findWidget(Widget root, const char* path);

// Every widget at or below root whose own name is `name`, depth-first,
// normal children before popup children (e.g. a kept and a temporary dialog).
std::vector<Widget> findAllWidgets(Widget root, const char* name);

// The nearest shell at or above w.
Widget shellOf(Widget w);

// On the screen as far as the toolkit knows: w and its ancestors up to
// the shell managed, and the shell popped up (a shell itself: popped up).
bool isShown(Widget w);

// The text of a label's or button's XmNlabelString, lines joined with "\n".
// The text of a compound-string resource of w (XmNmessageString, say).
std::string resourceText(Widget w, const char* resource);
std::string labelText(Widget w);
std::string xmStringText(XmString s);
// The texts of an XmList's rows, or of its selected rows.
std::vector<std::string> listItems(Widget list);
std::vector<std::string> selectedListItems(Widget list);

// ---- Pressing buttons -------------------------------------------------------

// Presses a push button as a click would: its activate callbacks run inside
// an Xt event dispatch, so what they destroy goes at the end of that
// dispatch, as after a real click. Returns false, pressing nothing, when w
// is null, not managed or not sensitive.
bool pressButton(Widget button);
bool pressButton(Widget root, const char* path);

// Selects every row of an XmList as Ctrl+/ does: the list's own select-all
// action, which tells the list's selection callbacks.
void selectAllRows(Widget list);

// Tells w's shell that it has the keyboard, as the server does when a window
// manager gives it the focus, then presses and lets go the key of `key`
// (with the modifiers in `state`) there, through the server: the toolkit
// hands it to the widget that has the focus. The server's own focus is left
// alone, so tests sharing the server do not take it from each other. Returns false when the
// key has no keycode on this server or the shell is not shown within 30 s.
bool typeKey(Widget w, KeySym key, unsigned int state = 0);

// ---- Timers: acting while a modal wait runs ---------------------------------

// Runs fn once from the event loop after ms milliseconds.
void after(XtAppContext app, unsigned long ms, std::function<void()> fn);

// From `ms` milliseconds on, looks every 10 ms for findWidget(root, path);
// presses it as soon as it is shown and sensitive. Gives up with a message
// on stderr after giveUpMs. root must outlive the search.
void pressWhenShown(XtAppContext app, Widget root, const char* path, unsigned long ms = 0,
                    unsigned long giveUpMs = 60000);

// Queues a click of the first pointer button (press, then release) on the
// button through the server, as a user's click arrives: it is seen only when
// the program next reads its events (say, a long operation polling a Cancel
// button between items). A gadget gets it through its parent's window; the
// click is aimed where the button is when it is dispatched, since a dialog
// may be laid out afresh meanwhile.
void queueClick(Widget button);

// ---- Window manager ---------------------------------------------------------

// Sends WM_DELETE_WINDOW to the shell of w through the server, as a window
// manager does when the user closes the window. The shell must be realized.
// The protocol callbacks run when the loop next dispatches events.
void closeWindow(Widget w);

// ---- Running the event loop -------------------------------------------------

// Dispatches events and timers until done() is true or timeoutMs has
// passed; returns done().
bool runUntil(XtAppContext app, const std::function<bool()>& done, unsigned long timeoutMs);

// Sends what is buffered, waits for the server, then dispatches everything
// already queued, until nothing is left.
void processPending(XtAppContext app);

// ---- Watchdog ---------------------------------------------------------------

// While it exists, a test that hangs (in a modal wait or anywhere else) is
// stopped after ms milliseconds: "watchdog: <what> did not finish within N
// ms" on stderr and exit status 124, instead of waiting for the CTest timeout.
class Watchdog {
  public:
    Watchdog(unsigned long ms, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    struct State;
    State* _state;
};

// ---- A private X server -----------------------------------------------------

// Starts an Xvfb of its own (display number chosen by the server through
// -displayfd, no TCP), for tests that change the font path or must not share
// a server. extraArgs go on its command line (e.g. {"-fp", dir}). Killed by
// the destructor.
class PrivateXvfb {
  public:
    explicit PrivateXvfb(const std::vector<std::string>& extraArgs = {});
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool started() const { return !_display.empty(); }
    const std::string& display() const { return _display; }  // ":N"
    pid_t pid() const { return _pid; }

  private:
    pid_t _pid;
    std::string _display;
};

// ---- Ports ------------------------------------------------------------------

// A TCP port that nothing on this machine uses at the moment, as the system
// hands one out (never from a fixed range that other test runs share). A test
// passes it explicitly to whatever is to listen on it; -1 when none.
int freePort();

// ---- A window manager -------------------------------------------------------

// twm on the given display, as users run one: it reparents and maps the
// top-level windows itself, so a window a program maps shows only once the
// window manager has got round to it. New windows are placed without asking
// the user. Running (it has taken the root window's redirection) once the
// constructor returns, when started(); stopped by the destructor.
class WindowManager {
  public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool started() const { return _running; }

  private:
    pid_t _pid;
    std::string _dir;  // holds its settings file
    bool _running;
};

// ---- Files written by other processes ---------------------------------------

// The lines of a file, without their line ends; none when it cannot be read.
std::vector<std::string> fileLines(const std::string& path);

// Waits up to ms for the file to hold a line equal to `line`; returns its
// lines as they then are.
std::vector<std::string> waitForFileLine(const std::string& path, const std::string& line, int ms);

// ---- Child processes --------------------------------------------------------

struct ChildResult {
    bool exited = false;    // ended through exit; exitCode is valid
    int exitCode = -1;
    int signal = 0;         // the signal that ended it, when not exited
    bool timedOut = false;  // killed after timeoutSeconds
    std::string output;     // stdout and stderr together, in order written
};

// The current environment changed by `changes`: "NAME=value" sets, "NAME"
// alone removes; as "NAME=value" strings for execve.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes);

// Runs argv[0] (searched in PATH) with argv, `input` on its standard input,
// and the current environment changed by `env`: "NAME=value" sets, "NAME"
// alone removes. Killed after timeoutSeconds.
ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     int timeoutSeconds = 60, const std::string& input = "");

// Starts argv[0] (searched in PATH) with argv in the background, its
// standard output and error going to outputFile; the caller waits for it.
// The child's pid, or -1 when none could be made.
pid_t startChild(const std::vector<std::string>& argv, const std::string& outputFile);

// Runs this program again with args as another user, through runuser, with
// the current environment changed by `env` passed on whole (runuser alone
// would set HOME and the like for the user): for a test of what a user who
// is not root meets, while CI runs as root. The build tree may be closed to
// that user (a clone in a folder of mode 0700), so a copy of this program
// and of `files` runs from a scratch folder in /tmp that the user owns, with
// HOME and TMPDIR folders of its own there unless `env` sets them, and the
// folder first on its library path (a handed library is loaded from there);
// the folder is removed afterwards. Killed after timeoutSeconds.
ChildResult runSelfAs(const std::string& user, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, int timeoutSeconds = 60,
                      const std::vector<std::string>& files = {});

// Where a file handed to runSelfAs lies for the program run there: its copy
// beside the program; anywhere else the path itself.
std::string handedFile(const std::string& path);

// Called in a child just forked from `parent` (the getpid() of the forking
// process): the child is sent SIGTERM when the thread that forked it ends,
// however the test ends (a crash, a watchdog, a timeout), so that no server
// or helper a test started outlives it. Ends the child at once when the
// parent has already gone.
void endWithParent(pid_t parent);

// Runs fn in a forked copy of this process (a fresh start for process-wide
// state, or a process that may end without cleaning up) and returns the text
// fn returned; the child ends with _exit(0) as soon as fn returns, running no
// destructors of static objects. Killed after timeoutSeconds.
ChildResult runForked(const std::function<std::string()>& fn, int timeoutSeconds = 60);

// ---- Another local user -----------------------------------------------------

// The ids of a user of this machine (nobody, say); false when there is none.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
};
bool lookUpUser(const std::string& user, UserIds* ids);

// In a child just forked: becomes that user for good (its user and group
// ids, no other groups). Only root can; false otherwise.
bool becomeUser(const UserIds& ids);

// Runs fn as runForked does, in a copy of this process that has become
// `user`: what another local user's program does meanwhile, with that
// user's rights only. The output says why when it could not become the user.
ChildResult runForkedAs(const std::string& user, const std::function<std::string()>& fn,
                        int timeoutSeconds = 60);

}  // namespace harness

#endif
