// 100 lines of text drawn in one context, as a program of its own (open the
// display, make a window and a context, draw, wait, close), against
// Ghostscript drawing the same PostScript to its x11 device alone.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "BenchServer.h"
#include "XDPSClient.h"

namespace {

const int width = 600, height = 1200;

std::string hundredLines()
{
    std::string ps = "/NimbusSans-Regular findfont 10 scalefont setfont\n";
    for (int i = 0; i < 100; i++) {
        char line[160];
        snprintf(line, sizeof line,
                 "10 %d moveto (Line %d: The quick brown fox jumps over the lazy dog.) show\n",
                 height - 12 - 11 * i, i + 1);
        ps += line;
    }
    return ps;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--draw") == 0)
        return bench::drawInNewWindow(argv[2], width, height, hundredLines());

    bench::Server server;
    if (!server.started()) {
        fprintf(stderr, "bench_dps_text: no X server or no agent\n");
        return 1;
    }
    bench::ScratchDirectory dir("dps-text");
    std::string file = dir.path() + "/lines.ps";
    std::ofstream(file) << hundredLines() << "showpage\n";

    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::vector<std::string> env = {"DPSNXHOST=" + server.agentSpec(),
                                    "DISPLAY=" + server.display()};
    std::vector<std::string> ours = {self, "--draw", server.display()};
    std::vector<std::string> gs = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=x11",
                                   "-r72", "-g" + std::to_string(width) + "x" +
                                               std::to_string(height),
                                   file};
    if (!bench::runQuietly(ours, env) || !bench::runQuietly(gs, env)) {
        fprintf(stderr, "bench_dps_text: a run failed\n");
        return 1;
    }
    const int rounds = 9;
    bench::Comparison text("100 lines of text in one context, a program each",
                           {"a client drawing through the agent"},
                           {"gs drawing to its x11 device"});
    for (int r = 0; r < rounds; r++) {
        bench::Clock::time_point start = bench::Clock::now();
        bench::runQuietly(ours, env);
        double oursMs = bench::MillisecondsSince(start);
        start = bench::Clock::now();
        bench::runQuietly(gs, env);
        text.add(oursMs, bench::MillisecondsSince(start));
    }
    text.report("each program opens the display, draws the page and ends");
    return 0;
}
