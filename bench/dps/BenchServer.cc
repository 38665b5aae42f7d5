/*
 * Starts a private X server and, when asked, an agent as child processes, and draws or polls on a
 * display through Xlib. The children all go through spawn, which ties their lives to the process
 * that started them. Server's constructor has to read the display number from Xvfb before it can
 * start the agent. When a step fails it returns early instead of ending the program, so callers
 * test started() before using the display.
 */
#include "BenchServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "XDPSClient.h"

namespace bench {

int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    socklen_t length = sizeof addr;
    int port = -1;
    // Port 0 in the zeroed address asks the system to pick a port, and getsockname reads back
    // which one it picked. If either call fails the result stays -1.
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

namespace {

pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int outFd)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Nothing the benchmark started outlives it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Covers a parent that ended between fork and prctl, for which no signal would come.
        if (getppid() != parent)
            _exit(1);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(outFd >= 0 ? outFd : devnull, 1);
        dup2(devnull, 2);
        // putenv keeps the pointer, not a copy; env's strings stay in place until execvp replaces
        // the process. Variables not named in env are inherited.
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. The caller still gets a valid pid, and learns of the
        // failure from exit status 127.
        _exit(127);
    }
    return pid;
}

bool canConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib's default handler ends the program on an error such as a window that is gone. With this
    // one the failing call just returns 0.
    return 0;
}

} // namespace

Server::Server(bool withAgent, const std::string& screen) : _withAgent(withAgent)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb picks a free display number itself and writes it, with a line end, to the inherited
    // write end of the pipe.
    _xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, -1);
    // With this copy open, the read below would never see end of file if Xvfb died without
    // writing.
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c;
    // The 15 seconds apply to each byte, not to the whole number. Reading "99" and a line end
    // gives the display ":99".
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return;
    _display = ":" + number;
    if (!withAgent)
        return;
    _port = freePort();
    // The agent keeps running between the benchmark's own clients.
    _agent = spawn({DPS_AGENT_PATH, "tcp/" + std::to_string(_port), "-wait", "-1", "-idle", "-1",
                    "-display", _display},
                   {}, -1);
    // Tries up to 500 times, 10 ms apart, so about 5 seconds, until the agent accepts connections.
    for (int i = 0; i < 500 && !canConnect(_port); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

Server::~Server()
{
    // The agent goes first, while the display it uses still exists.
    for (pid_t pid : {_agent, _xvfb}) {
        // A pid of -1 marks a program that was not started; kill would take -1 as every process it
        // may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
}

std::string Server::agentSpec() const
{
    return "unix/:" + std::to_string(_port);
}

int drawInNewWindow(const char *display, int width, int height, const std::string &postscript)
{
    Display *dpy = XOpenDisplay(display);
    if (!dpy)
        return 1;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(width),
                                   unsigned(height), 0, 0, WhitePixel(dpy, 0));
    // Exposure is selected before the window is mapped, or the event awaited below could be missed
    // and the wait never end.
    XSelectInput(dpy, w, ExposureMask);
    XMapWindow(dpy, w);
    XEvent ev;
    XWindowEvent(dpy, w, ExposureMask, &ev);
    GC gc = XCreateGC(dpy, w, 0, nullptr);
    // X counts y downwards from the top, so an offset of height puts the origin at the bottom
    // left.
    DPSContext ctx = XDPSCreateSimpleContext(dpy, w, gc, 0, height, nullptr, nullptr, nullptr);
    if (!ctx)
        return 1;
    DPSWritePostScript(ctx, postscript.data(), unsigned(postscript.size()));
    // Waits until the context has carried out the PostScript, so a timing of this program includes
    // the drawing.
    DPSWaitContext(ctx);
    DPSDestroyContext(ctx);
    XCloseDisplay(dpy);
    return 0;
}

bool Server::waitUntilNoAgent(int ms) const
{
    Display *dpy = XOpenDisplay(_display.c_str());
    if (!dpy)
        return false;
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    Atom board = XInternAtom(dpy, "_VOREL_DPS_NX_BILLBOARD", False);
    bool none = false;
    // The first look comes without a sleep: ms = 10 looks at 0, 5 and 10, and ms = 0 looks once.
    for (int waited = 0; !none && waited <= ms; waited += 5) {
        if (waited > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The property lists windows; the length counts 32-bit units, so up to 1024 of them are
        // read.
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), board, 0, 1024, False, XA_WINDOW, &type,
                           &format, &count, &after, &data);
        // An entry counts only if its window still exists, so ids left behind by ended agents do
        // not prolong the wait. With no property, data stays null and the answer is none.
        none = true;
        for (unsigned long i = 0; data && i < count; i++) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(dpy, reinterpret_cast<Window *>(data)[i], &attributes))
                none = false;
        }
        if (data)
            XFree(data);
    }
    // The handler is shared by the whole process, so the caller's own is put back.
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return none;
}

// The caller has to wait for the returned pid, as nothing here does.
pid_t spawnQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    return spawn(argv, env, -1);
}

bool runQuietly(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    pid_t pid = spawn(argv, env, -1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
