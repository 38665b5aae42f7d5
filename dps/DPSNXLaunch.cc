// Opening an agent connection for a display: connecting to the agent that
// was found, or starting one on a free port when none was and the program
// allows it; and deciding the display name the agent is to open. An agent
// serves one display only: one started here is told the program's display
// through its environment, as DISPLAY.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

extern char **environ;

namespace {

std::vector<pid_t> launched;

// The launch waits at most a second for the agent to listen or end, looking
// this often; one still starting then is reached by the connector's retries.
const long launchWaitMs = 1000;
const long launchPollMs = 2;
// Launches tried when the port was another's by the time the agent bound it.
const int launchAttempts = 16;
// How long a launch waits for this user's other launches to finish.
const long launchLockWaitMs = 10000;

long elapsedMs(const timespec &since)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

void pauseMs(long ms)
{
    timespec t = {ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
}

std::string launchFailure(const DPSCAPClientArgs *args)
{
    std::string text = args->executable ? args->executable : "";
    for (size_t i = 0; args->extraArgs && args->extraArgs[i]; i++) {
        std::string next = std::string(" ") + args->extraArgs[i];
        if (text.size() + next.size() > 255) {
            text += " ...";
            break;
        }
        text += next;
    }
    return "FAILED to auto-launch:\n    " + text;
}

// How a launch went.
enum Launch { launchRunning, launchFailed, launchPortTaken };

// Waits until the agent pid listens on port (none to look at: the whole
// time), at most limitMs; whether it ended meanwhile (it is reaped then),
// and whether because its port was another's.
Launch awaitListener(pid_t pid, int port, long limitMs)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == DPSCAP_AGENT_PORT_TAKEN)
            return launchPortTaken;
        if (ended != 0)
            return launchFailed; // ended already (reaped now), or the question failed
        if (port > 0 && DPSCAPPortListener(port, pid) == DPSCAP_PORT_OURS)
            return launchRunning;
        long waited = elapsedMs(start);
        if (waited >= limitMs)
            return launchRunning;
        pauseMs(port > 0 ? launchPollMs : limitMs - waited);
    }
}

// Starts the agent as StartXDPSNX does, for the display named (the
// inherited DISPLAY when none).
Launch startAgent(char **args, int port, const char *display)
{
    DPSCAPClientArgs *a = DPSCAPGetClientArgs();
    if (!a->executable || !a->executable[0])
        return launchFailed;
    std::vector<char *> argv;
    argv.push_back(a->executable);
    for (size_t i = 0; args && args[i]; i++)
        argv.push_back(args[i]);
    for (size_t i = 0; a->extraArgs && a->extraArgs[i]; i++)
        argv.push_back(a->extraArgs[i]);
    argv.push_back(nullptr);
    // Made before the fork: the child may only make async-signal-safe calls.
    std::string displayVariable = display ? std::string("DISPLAY=") + display : "";
    std::vector<char *> envp;
    for (char **e = environ; e && *e; e++)
        if (!display || strncmp(*e, "DISPLAY=", 8) != 0)
            envp.push_back(*e);
    if (display)
        envp.push_back(&displayVariable[0]);
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        return launchFailed;
    if (pid == 0) {
        // Only async-signal-safe calls here: the warning is written directly.
        if (setsid() < 0) {
            static const char warning[] = "%% DPS Client Library Warning:\n   "
                                          "Agent unable to create session.  Continuing...\n\n";
            ssize_t ignored = write(1, warning, sizeof warning - 1);
            (void)ignored;
        }
        // A name with a slash is run as it stands; a bare name is looked up
        // on the search path. No shell is involved.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(1);
    }
    // The agent is waited for only until it listens: a second at most, after
    // which one still starting is given the connector's retries.
    Launch outcome = awaitListener(pid, port, launchWaitMs);
    if (outcome == launchRunning)
        launched.push_back(pid);
    return outcome;
}

// Starts an agent for the display on port.
Launch launchOn(const DPSCAPClientArgs *args, int port, Display *dpy)
{
    bool decnet = args->launchTransport == DPSCAP_TRANS_DECNET;
    std::string where = std::string(decnet ? "dec" : "tcp") + "/" + std::to_string(port);
    std::vector<char> whereArg(where.begin(), where.end());
    whereArg.push_back('\0');
    char *launchArgs[] = {whereArg.data(), nullptr};
    return startAgent(launchArgs, decnet ? 0 : port, DisplayString(dpy));
}

// This user's launches on this machine, one at a time: a port is
// recommended only after the agent started before it listens, so two
// programs starting together do not send their agents to the same port.
// The lock is a file of this user's only; when it cannot be had (someone
// else's file, or a launch that takes too long) the launch goes ahead and
// a clash is met by the retries.
class LaunchLock {
  public:
    LaunchLock()
    {
        std::string path = "/tmp/.DPSNX-launch-" + std::to_string(geteuid());
        _fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat info;
        if (_fd >= 0 && (fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode) ||
                         info.st_uid != geteuid() || (info.st_mode & 077))) {
            close(_fd);
            _fd = -1;
        }
        if (_fd < 0)
            return;
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || elapsedMs(start) >= launchLockWaitMs) {
                close(_fd);
                _fd = -1;
                return;
            }
            pauseMs(launchPollMs);
        }
    }
    ~LaunchLock()
    {
        if (_fd >= 0)
            close(_fd);
    }
    bool held() const { return _fd >= 0; }
    LaunchLock(const LaunchLock &) = delete;
    LaunchLock &operator=(const LaunchLock &) = delete;

  private:
    int _fd = -1;
};

} // namespace

void DPSCAPReapAgents(void)
{
    for (auto it = launched.begin(); it != launched.end();) {
        int status;
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = launched.erase(it);
        else
            ++it;
    }
}

int StartXDPSNX(char **args, int port)
{
    return startAgent(args, port, nullptr) == launchRunning ? 0 : 1;
}

XExtData *DPSCAPOpenAgent(Display *dpy, char *displayName, size_t size)
{
    std::string hostname;
    {
        char name[64];
        N_XGetHostname(name, sizeof name);
        hostname = name;
    }
    char *host = nullptr;
    int transport = DPSCAP_TRANS_UNIX, port = 0;
    int found = XDPSNXFindNX(dpy, &host, &transport, &port);
    if (found == 2)
        return nullptr;
    DPSCAPClientArgs *args = DPSCAPGetClientArgs();
    std::string spec;
    if (found == 1) {
        if (args->autoLaunch != 1)
            return nullptr;
        DPSWarnProc(nullptr, "Auto-launching DPS NX agent.");
        if (args->launchTransport == -1)
            args->launchTransport = DPSCAP_TRANS_UNIX;
        int launchPort = args->launchPort;
        LaunchLock oneAtATime;
        for (int attempt = 0; found == 1; attempt++) {
            if (launchPort == -1) {
                launchPort = XDPSNXRecommendPort(args->launchTransport);
                if (launchPort < 0) {
                    DPSWarnProc(nullptr, "Auto-launcher can't get a port.");
                    return nullptr;
                }
            }
            // A port someone listens on already is not given to an agent,
            // which could only fail on it. One free when looked at may be
            // another's by the time the agent binds it (another user's
            // program chose it too): the agent says so, and another is tried.
            Launch outcome = DPSCAPPortListener(launchPort, 0) != DPSCAP_PORT_FREE
                                 ? launchPortTaken
                                 : launchOn(args, launchPort, dpy);
            if (outcome == launchRunning) {
                // An agent slow to start still holds the others back, or
                // its port would be recommended to them too.
                if (oneAtATime.held() && !launched.empty() &&
                    args->launchTransport != DPSCAP_TRANS_DECNET)
                    awaitListener(launched.back(), launchPort, launchLockWaitMs);
                break;
            }
            if (outcome == launchFailed || attempt + 1 == launchAttempts) {
                DPSWarnProc(nullptr, launchFailure(args).c_str());
                return nullptr;
            }
            // The port's taker may be an agent for this display that another
            // of this user's programs started meanwhile: it is used then.
            found = XDPSNXFindNX(dpy, &host, &transport, &port);
            if (found == 2)
                return nullptr;
            launchPort = -1;
        }
        bool decnet = args->launchTransport == DPSCAP_TRANS_DECNET;
        if (found == 1)
            spec = hostname + (decnet ? "::" : ":") + std::to_string(launchPort);
    }
    if (found == 0) {
        std::string target = transport == DPSCAP_TRANS_UNIX ? "unix" : host ? host : hostname;
        spec = target + (transport == DPSCAP_TRANS_DECNET ? "::" : ":") + std::to_string(port);
    }

    std::string name = DisplayString(dpy);
    if (found == 0 && host && hostname != host) {
        // The agent runs elsewhere: a local display name means nothing there.
        size_t colon = name.find(':');
        std::string displayHost = name.substr(0, colon);
        if (displayHost.empty() || displayHost == "unix" || displayHost == "localhost")
            name =
                hostname + (colon == std::string::npos ? std::string(":0.0") : name.substr(colon));
    }
    free(host);
    if (name.size() + 1 > size)
        return nullptr;

    char *fullName = nullptr;
    int connectedPort = 0;
    int fd = DPSCAPConnect(spec.c_str(), &fullName, &connectedPort);
    if (fd < 0)
        return nullptr;
    DPSCAPConnection conn = DPSCAPNewConnection(fd, fullName);
    free(fullName);
    conn->display = dpy;
    DPSCAPAgent agent = DPSCAPCreate(dpy, conn);
    XExtData *ext = agent ? static_cast<XExtData *>(calloc(1, sizeof(XExtData))) : nullptr;
    if (!ext) {
        free(agent);
        DPSCAPCloseAgent(conn);
        return nullptr;
    }
    ext->private_data = reinterpret_cast<XPointer>(agent);
    memcpy(displayName, name.c_str(), name.size() + 1);
    return ext;
}
