// qen started as `make demo` starts it (the sample disc as its mount and root
// directory, its first run already answered) with no agent running, until
// its main window is mapped; against xpdf's program (not the shell script
// that starts it) opening a small PDF until its window is mapped. Both on
// the same private Xvfb, without a window manager.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "BenchServer.h"

namespace {

// The first top-level window mapped whose name `wanted` accepts, after the
// program is started; the milliseconds it took, or -1 after 30 s.
double millisecondsToMap(Display *dpy, const std::function<pid_t()> &start,
                         const std::function<bool(const std::string &)> &wanted, pid_t *pid)
{
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True);
    bench::Clock::time_point begin = bench::Clock::now();
    *pid = start();
    while (*pid > 0 && bench::MillisecondsSince(begin) < 30000) {
        if (!XPending(dpy)) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(dpy), &fds);
            timeval t = {0, 100000};
            select(ConnectionNumber(dpy) + 1, &fds, nullptr, nullptr, &t);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != MapNotify)
            continue;
        char *name = nullptr;
        bool found = XFetchName(dpy, ev.xmap.window, &name) && name && wanted(name);
        if (name)
            XFree(name);
        if (found) {
            double ms = bench::MillisecondsSince(begin);
            XSelectInput(dpy, DefaultRootWindow(dpy), NoEventMask);
            return ms;
        }
    }
    return -1;
}

void end(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main()
{
    bench::Server server(false);
    if (!server.started())
        bench::Fail("bench_dps_qenstart: no X server");
    Display *dpy = XOpenDisplay(server.display().c_str());
    if (!dpy)
        bench::Fail("bench_dps_qenstart: cannot open the display");

    // A home whose first run is answered: the catalog copy and preferences.
    bench::ScratchDirectory scratch("bench-dps-qenstart");
    const std::string home = scratch.freshSubdirectory("home"),
                      root = scratch.freshSubdirectory("root"), disc = bench::SampleDisc();
    bench::MustRun({"mkdir", "-p", home + "/.QEN", root + "/var/tmp", root + "/usr/share"});
    bench::MustRun({"cp", disc + "/cdr0m.des", home + "/.QEN/cdrom.des"});
    bench::WriteFile(home + "/.QEN/preferences",
                     "*ownerInfo*name.value:\n*softwareSetup*destDir.value: " + home +
                         "/psres\n*softwareSetup*caDestDir.value: " + home +
                         "/QEN_4.1_Extras\n*installedVersion: 4.1\n");
    const char *path = getenv("PATH");
    const std::string agentLog = scratch.path() + "/agent.log";
    const std::vector<std::string> qenEnv = {"DISPLAY=" + server.display(),
                                             "HOME=" + home,
                                             "VOREL_TEST_ROOT=" + root,
                                             "VOREL_TEST_EUID=1000",
                                             "PATH=" QEN_AGENT_DIR ":" +
                                                 std::string(path ? path : "/usr/bin"),
                                             "DPSNX_AGENT_LOG=" + agentLog,
                                             // The run folder a stopped qen leaves goes
                                             // with the scratch folder.
                                             "TMPDIR=" + scratch.path()};
    const std::vector<std::string> qen = {QEN_PROGRAM, "-mountDir", disc, "-rootDir", disc};

    // A one-page PDF of a line of text.
    const std::string pdf = scratch.path() + "/small.pdf";
    bench::MustRun({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + pdf, "-c",
                    "/NimbusSans-Regular findfont 24 scalefont setfont 72 700 moveto "
                    "(A small document) show showpage"});
    const std::vector<std::string> xpdfEnv = {"DISPLAY=" + server.display(), "HOME=" + home};
    // The program itself: /usr/bin/xpdf is a shell script that starts it.
    const std::vector<std::string> xpdf = {XPDF_PROGRAM, pdf};

    auto isQenMain = [](const std::string &name) { return name == "Vorel Vezavuzez"; };
    auto isXpdf = [](const std::string &name) { return name.rfind("Xpdf", 0) == 0; };
    const int rounds = 9;
    bench::Comparison start("qen to its main window, no agent running",
                            {"qen as make demo starts it"},
                            {"xpdf.real (the program, no wrapper) on a small PDF"}, 1.5);
    // The sides take turns at going first; the first round warms both up and
    // is not counted. qen starts with no agent running, and the one it
    // launched has left before the round goes on.
    if (!server.waitUntilNoAgent(10000))
        bench::Fail("bench_dps_qenstart: an agent runs before the first start");
    for (int r = -1; r < rounds; r++) {
        auto ours = [&] {
            pid_t pid = -1;
            double ms = millisecondsToMap(
                dpy, [&] { return bench::spawnQuietly(qen, qenEnv); }, isQenMain, &pid);
            end(pid);
            if (ms < 0)
                bench::Fail("bench_dps_qenstart: qen's main window never mapped");
            if (!server.waitUntilNoAgent(10000))
                bench::Fail("bench_dps_qenstart: the agent qen launched did not end");
            return ms;
        };
        auto anchor = [&] {
            pid_t pid = -1;
            double ms = millisecondsToMap(
                dpy, [&] { return bench::spawnQuietly(xpdf, xpdfEnv); }, isXpdf, &pid);
            end(pid);
            if (ms < 0)
                bench::Fail("bench_dps_qenstart: xpdf's window never mapped");
            return ms;
        };
        auto [oursMs, anchorMs] = bench::InTurn(r, ours, anchor);
        if (r >= 0)
            start.add(oursMs, anchorMs);
    }
    // Each start launched an agent and set it up: qen did find Display PostScript.
    std::string log = bench::ReadFile(agentLog);
    size_t setUps = 0;
    for (size_t at = log.find("setup accepted"); at != std::string::npos;
         at = log.find("setup accepted", at + 1))
        setUps++;
    if (setUps < size_t(rounds + 1))
        bench::Fail("bench_dps_qenstart: qen did not set up an agent each time:\n" + log);
    start.report("from the start of the program to the MapNotify of its window");
    XCloseDisplay(dpy);
    return 0;
}
