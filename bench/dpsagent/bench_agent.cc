// The agent against plain X and plain Ghostscript, on one private Xvfb:
// - a round trip through the agent (PostScript that answers one value, its
//   output message back) against an XSync round trip;
// - 100 lines of text drawn in one context, until its output says it is
//   done, against a Ghostscript process drawing the same PostScript to its
//   x11 device, until it says it is done.
// Both sides are processes already running; each line prints ours divided
// by the anchor (below 1 is faster) with min, median and max.
#include "AgentClient.h"
#include "BenchKit.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A private Xvfb; its display name, or empty.
std::string startXvfb(pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t self = getpid();
    *pid = fork();
    if (*pid == 0) {
        bench::EndWithParent(self);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

std::string hundredLines()
{
    std::string ps = "1 setgray 0 0 600 1000 rectfill 0 setgray\n"
                     "/NimbusRoman-Regular findfont 9 scalefont setfont\n";
    for (int i = 0; i < 100; ++i)
        ps += "10 " + std::to_string(990 - 9 * i) + " moveto (Line " + std::to_string(i) +
              ": The quick brown fox jumps over the lazy dog, 0123456789.) show\n";
    return ps;
}

// A Ghostscript process drawing to its x11 device, fed on its standard input.
class GhostscriptX11 {
  public:
    explicit GhostscriptX11(const std::string& display)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_t self = getpid();
        _pid = fork();
        if (_pid == 0) {
            bench::EndWithParent(self);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("gs", "gs", "-q", "-dSAFER", "-dNOPAUSE", "-dNOPROMPT", "-sDEVICE=x11",
                   "-g600x1000", "-r72", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        _to = in[1];
        _from = out[0];
    }
    ~GhostscriptX11()
    {
        if (_to >= 0)
            close(_to);
        if (_from >= 0)
            close(_from);
        if (_pid > 0)
            waitpid(_pid, nullptr, 0);
    }
    // Sends the PostScript and waits for "done" on the standard output.
    bool draw(const std::string& postscript)
    {
        if (write(_to, postscript.data(), postscript.size()) != ssize_t(postscript.size()))
            return false;
        std::string answer;
        char buffer[256];
        while (answer.find("done") == std::string::npos) {
            pollfd p = {_from, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                return false;
            ssize_t n = read(_from, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            answer.append(buffer, size_t(n));
        }
        return true;
    }

  private:
    pid_t _pid = -1;
    int _to = -1, _from = -1;
};

}  // namespace

int main()
{
    namespace fs = std::filesystem;
    std::string build = fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
    setenv("QEN_BINARY_DIR", build.c_str(), 1);
    pid_t xvfb = -1;
    std::string display = startXvfb(&xvfb);
    Display* dpy = display.empty() ? nullptr : XOpenDisplay(display.c_str());
    if (!dpy) {
        std::fprintf(stderr, "bench_dpsagent: no Xvfb\n");
        return 1;
    }
    int port = agenttest::freePort();
    int status = 0;
    {
        // The agent keeps the user's authority in its home: a scratch one
        // here, where the wire client finds it too.
        bench::ScratchDirectory home("bench-agent-home");
        setenv("HOME", home.path().c_str(), 1);
        agenttest::AgentProcess agent({"tcp/" + std::to_string(port), "-display", display});
        agenttest::MessageWindow messages(dpy);
        // As the library reaches it: by TCP when the socket directory is
        // another user's.
        agenttest::WireClient client(
            agent.waitListening(port) ? agenttest::WireClient::connect(port) : -1);
        if (!client.setUp(display, uint32_t(messages.window())).accepted) {
            std::fprintf(stderr, "bench_dpsagent: the agent did not accept\n");
            status = 1;
        } else {
            XSetWindowAttributes attributes;
            attributes.override_redirect = True;
            attributes.background_pixel = WhitePixel(dpy, 0);
            Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 600, 1000, 0,
                                          CopyFromParent, InputOutput, CopyFromParent,
                                          CWOverrideRedirect | CWBackPixel, &attributes);
            XMapWindow(dpy, window);
            XSync(dpy, False);
            uint32_t cxid = 0x1000001, sxid = 0x1000002;
            agenttest::WireClient::Colors colors;
            client.createContext(cxid, sxid, uint32_t(window), 0, 0, 1000, colors);
            client.read();

            const int trips = 300;
            bench::Comparison roundTrips("Agent round trip returning one value",
                                         {"PostScript answering through the agent"}, {"XSync"});
            for (int i = 0; i < trips; ++i) {
                auto ours = [&] {
                    auto start = bench::Clock::now();
                    client.giveInput(cxid, "currentgray =only flush\n");
                    messages.outputUntil(cxid, "0", 5000);
                    return bench::MillisecondsSince(start);
                };
                auto sync = [&] {
                    auto start = bench::Clock::now();
                    XSync(dpy, False);
                    return bench::MillisecondsSince(start);
                };
                auto [oursMs, anchorMs] = bench::InTurn(i, ours, sync);
                roundTrips.add(oursMs, anchorMs);
            }
            roundTrips.report("the raw agent wire, no client library; one private Xvfb");

            std::string lines = hundredLines();
            GhostscriptX11 gs(display);
            const int rounds = 15;
            bench::Comparison drawing("100 lines of text in a running context",
                                      {"agent context"}, {"gs process on its x11 device"});
            // The first round loads the font on both sides and is not counted.
            for (int round = -1; round < rounds; ++round) {
                auto ours = [&] {
                    auto start = bench::Clock::now();
                    client.giveInput(cxid, lines + "(done) print flush\n");
                    messages.outputUntil(cxid, "done", 20000);
                    return bench::MillisecondsSince(start);
                };
                bool answered = true;
                auto anchor = [&] {
                    auto start = bench::Clock::now();
                    answered = gs.draw(lines + "flushpage (done) print flush\n");
                    return bench::MillisecondsSince(start);
                };
                auto [oursMs, anchorMs] = bench::InTurn(round, ours, anchor);
                if (!answered) {
                    std::fprintf(stderr, "bench_dpsagent: Ghostscript's x11 device did not answer\n");
                    status = 1;
                    break;
                }
                if (round >= 0)
                    drawing.add(oursMs, anchorMs);
            }
            if (status == 0)
                drawing.report("both already running, each until its output says it is done");
        }
    }
    XCloseDisplay(dpy);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return status;
}
