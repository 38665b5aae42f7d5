/*
 * Gives tests a throwaway directory tree, a way to answer dialogs inside the test's own process,
 * and a way to run a program of the build as a child and drive it from outside. In process,
 * DialogScript re-arms a 10 ms toolkit timer and presses at most one button a tick, so it moves on
 * only while the code under test dispatches events. Out of process, QenProgram forks in its
 * constructor, finds windows by exact title through xdotool and sends them keys. The child's
 * process id is the state its methods share: once the exit has been collected it is -1, and no
 * signal is sent after that.
 */
#include "CatalogTest.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

std::string BuildDir()
{
    const char* dir = getenv("QEN_BINARY_DIR");
    return dir ? dir : ".";
}

std::string SampleDisc()
{
    return BuildDir() + "/disc";
}

std::string SampleMacDisc()
{
    return BuildDir() + "/disc-mac";
}

// Indented lines are dropped only after a heading; the first empty or unindented line ends the
// warning and is kept. A heading, "  detail" and "failed" give "failed\n", and a last line without
// a line break gains one.
std::string WithoutLibraryWarnings(const std::string& errors)
{
    std::string rest;
    bool inWarning = false;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        if (line == "%% DPS Client Library Warning:")
            inWarning = true;
        else if (!inWarning || line.empty() || line[0] != ' ')
            inWarning = false, rest += line + "\n";
    }
    return rest;
}

// Splits at the first colon, so "*a.value:\tx: y" gives "*a.value" and "x: y". Lines without a
// colon are skipped, trailing blanks stay in the value, escapes are left as written, and the last
// of several lines for a resource wins.
std::map<std::string, std::string> PreferenceLines(const std::string& path)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t value = line.find_first_not_of(" \t", colon + 1);
        lines[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return lines;
}

// ---- UserTree ---------------------------------------------------------------

UserTree::UserTree()
{
    // mkdtemp replaces the six X in place, so it needs a writable string that ends with them.
    std::string pattern = std::filesystem::temp_directory_path() / "catalog-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    _path = pattern;
    make();
}

UserTree::UserTree(const std::string& path) : _path(path)
{
    std::error_code ec;
    // The error code keeps a failed removal from throwing, while make() does throw when it can't
    // create a directory.
    std::filesystem::remove_all(_path, ec);
    make();
}

UserTree::~UserTree()
{
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

void UserTree::make()
{
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(root() + "/var/tmp");
    std::filesystem::create_directories(root() + "/usr/share");
}

std::string UserTree::qenDir(uid_t euid) const
{
    return (euid == 0 ? root() + "/var/tmp" : home()) + "/.QEN";
}

UserContext UserTree::context(uid_t euid) const
{
    return UserContextUnder(root(), euid, home());
}

// PSRESOURCEPATH has no "=" on purpose: QenProgram's constructor takes a bare name as a variable
// to remove from the child's environment.
std::vector<std::string> UserTree::environment(uid_t euid) const
{
    return {"HOME=" + home(), "VOREL_TEST_ROOT=" + root(),
            "VOREL_TEST_EUID=" + std::to_string(euid), "PSRESOURCEPATH"};
}

// ---- DialogScript -----------------------------------------------------------

DialogScript::DialogScript(XtAppContext app, Widget top, std::vector<DialogStep> steps)
    : _app(app), _top(top), _steps(std::move(steps)), _next(0), _timer(0)
{
    _timer = XtAppAddTimeOut(_app, 10, tick, this);
}

DialogScript::~DialogScript()
{
    // The pending timer holds a pointer to this object, so it must not outlive it.
    if (_timer)
        XtRemoveTimeOut(_timer);
}

void DialogScript::tick(XtPointer self, XtIntervalId*)
{
    auto* script = static_cast<DialogScript*>(self);
    // An Xt timeout fires once and its id is then spent; clearing it keeps the destructor from
    // removing a timer that is gone.
    script->_timer = 0;
    if (script->finished())
        return;
    // The next tick is queued only after this returns, so ticks never nest. A press whose
    // callbacks run an event loop of their own holds up the following step until that loop ends.
    script->tryNext();
    if (!script->finished())
        script->_timer = XtAppAddTimeOut(script->_app, 10, tick, script);
}

void DialogScript::tryNext()
{
    const DialogStep& step = _steps[_next];
    // Several dialogs may share a widget name, so the title decides between them. When nothing
    // fits yet, _next stays and the next tick looks again.
    for (Widget dialog : harness::findAllWidgets(_top, step.dialog.c_str())) {
        if (!harness::isShown(dialog))
            continue;
        String title = nullptr;
        XtVaGetValues(harness::shellOf(dialog), XmNtitle, &title, nullptr);
        if (!title || step.title != title)
            continue;
        Widget button = XtNameToWidget(dialog, step.button.c_str());
        if (!button || !XtIsManaged(button) || !XtIsSensitive(button))
            continue;
        if (step.before)
            step.before(dialog);
        // Counted before the press, so callbacks run by it already see the step as answered.
        _next++;
        harness::pressButton(button);
        return;
    }
}

// Component by component: every separator is a line break, so empty
// lines stay.
std::string MessageOf(Widget dialog)
{
    return harness::resourceText(dialog, XmNmessageString);
}

std::string TextOf(Widget dialog)
{
    Widget text = harness::findWidget(dialog, "*text");
    if (!text)
        return "";
    // Motif returns a copy that the caller must free with XtFree.
    char* value = XmTextGetString(text);
    std::string copy = value ? value : "";
    XtFree(value);
    return copy;
}

void SelectRow(Widget dialog, int row)
{
    Widget list = harness::findWidget(dialog, "*list");
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(list, nullptr);
    XmListSelectPos(list, row, True);
}

// ---- QenProgram -------------------------------------------------------------

QenProgram::QenProgram(const std::string& display, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& program)
    : _display(display), _pid(-1), _status(-1)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; e++)
        environment.push_back(*e);
    auto change = [&environment](const std::string& setting) {
        std::string name = setting.substr(0, setting.find('='));
        // Comparing with the "=" included keeps HOME from also matching HOMEPATH. Every entry of
        // that name goes, so the new setting is the only one.
        for (auto it = environment.begin(); it != environment.end();)
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? environment.erase(it) : it + 1;
        if (setting.find('=') != std::string::npos)
            environment.push_back(setting);
    };
    // Set before the caller's settings, so these may still override it for the child; xdotool goes
    // on using _display.
    change("DISPLAY=" + display);
    for (const std::string& setting : env)
        change(setting);

    std::string path = BuildDir() + "/" + program;
    // The argument and environment arrays point into path, args and environment, which must stay
    // unchanged until execve. They are built before the fork, leaving the child little more than
    // opening files and starting the program.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    std::string out = _dir / "output";
    std::string err = _dir / "errors";
    _pid = fork();
    if (_pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 1);
        fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            dup2(fd, 2);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output inherited from the test process. A
        // failed start thus shows as exit status 127.
        _exit(127);
    }
}

QenProgram::~QenProgram()
{
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

std::vector<std::string> QenProgram::xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    harness::ChildResult r = harness::runChild(argv, {"DISPLAY=" + _display}, 10);
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    // The exit status is not looked at: an empty result means no window matched or xdotool itself
    // failed.
    return lines;
}

namespace {
// xdotool takes the name as a regular expression that may match anywhere in a title. "Print (1)"
// becomes "^Print \(1\)$", which fits only that whole title.
std::string exactly(const std::string& title)
{
    std::string pattern = "^";
    for (char c : title) {
        if (std::string(".[]()*+?^$|\\{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}
}

bool QenProgram::windowShown(const std::string& title)
{
    return !xdotool({"search", "--onlyvisible", "--name", exactly(title)}).empty();
}

bool QenProgram::waitForWindow(const std::string& title, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (windowShown(title))
            return true;
        // A child that has ended can't show a window any more, so the rest of the time is not
        // waited out.
        if (reaped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool QenProgram::type(const std::string& title, const std::string& key)
{
    return type(title, std::vector<std::string>{key});
}

namespace {
// The CPU time a process has used, in clock ticks, and whether it sleeps;
// -1 when it is gone.
long long cpuTicks(pid_t pid, bool* sleeping)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text) || text.rfind(')') == std::string::npos)
        return -1;
    // The second field is the command name in parentheses, which may hold blanks and parentheses
    // itself, so counting starts after the last ")". The state is field 3; fields 14 and 15 are
    // the user and system time, added up here.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state, field;
    fields >> state;
    long long ticks = 0;
    for (int i = 4; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::atoll(field.c_str());
    *sleeping = state == "S";
    return ticks;
}

// The process slept the whole time, using no CPU: it has read and handled
// every key that reached it.
bool idleFor(pid_t pid, std::chrono::milliseconds span)
{
    // Stays false when the process is gone, as cpuTicks then leaves it alone; the loop is skipped
    // and the answer is false.
    bool sleeping = false;
    long long before = cpuTicks(pid, &sleeping);
    auto end = std::chrono::steady_clock::now() + span;
    while (sleeping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (cpuTicks(pid, &sleeping) != before)
            return false;
    }
    return sleeping;
}
}

bool QenProgram::answer(const std::string& title, const std::vector<std::string>& keys, int ms)
{
    // With the default 20 seconds, a second typing comes after about 8 at the earliest: 6 of
    // waiting, then 2 of idleness.
    const auto retypeAfter = std::chrono::seconds(6);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!type(title, keys))
            return !windowShown(title);
        // The answer has arrived once the window goes. Keys are typed again
        // only when the program sat idle with the window still up (it took
        // them before it was ready), never while it may still be working
        // through the first ones: a second answer would go to the next dialog.
        auto retype = std::chrono::steady_clock::now() + retypeAfter;
        for (;;) {
            if (!windowShown(title) || reaped())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (std::chrono::steady_clock::now() >= retype &&
                idleFor(_pid, std::chrono::seconds(2)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return false;
}

bool QenProgram::type(const std::string& title, const std::vector<std::string>& keys)
{
    std::vector<std::string> ids = xdotool({"search", "--onlyvisible", "--name", exactly(title)});
    if (ids.empty())
        return false;
    // The server gives the keyboard to the window under the pointer.
    std::vector<std::string> args = {"mousemove", "--window", ids.back(), "20", "20",
                                     "sleep", "0.2"};
    // The pauses are xdotool commands within one run: three keys take about 0.8 seconds with the
    // pause after the pointer's move. True from here means typed, not handled.
    for (const std::string& key : keys)
        args.insert(args.end(), {"key", key, "sleep", "0.2"});
    xdotool(args);
    return true;
}

bool QenProgram::close(const std::string& title)
{
    std::vector<std::string> ids = xdotool({"search", "--onlyvisible", "--name", exactly(title)});
    Display* display = XOpenDisplay(_display.c_str());
    if (ids.empty() || !display) {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    Window window = std::stoul(ids.back());
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window. XCloseDisplay
    // then flushes it to the server.
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return true;
}

bool QenProgram::reaped()
{
    int status = 0;
    if (_pid <= 0)
        return true;
    if (waitpid(_pid, &status, WNOHANG) != _pid)
        return false;
    // The system may give the number to another process once the child is collected, so it must
    // not be signalled again.
    _pid = -1;
    _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int QenProgram::waitForExit(int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The exit is checked before the deadline, so even 0 ms looks once. Later calls return the
    // same status again.
    while (!reaped()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return _status;
}

void QenProgram::killNow()
{
    if (_pid <= 0)
        return;
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
    _status = -1;
}

void QenProgram::sendSignal(int signal)
{
    if (_pid > 0)
        kill(_pid, signal);
}

std::string QenProgram::output() const
{
    // The streams go to separate files, so the order in which their lines were written relative to
    // each other is lost.
    return ReadWholeFile(_dir / "output") + ReadWholeFile(_dir / "errors");
}

std::string QenProgram::errors() const
{
    return ReadWholeFile(_dir / "errors");
}

std::string QenProgram::standardOutput() const
{
    return ReadWholeFile(_dir / "output");
}
