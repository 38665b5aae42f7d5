// A program's first context, with no agent running: the library launches the
// agent, and the context draws one glyph into a window; against Ghostscript
// drawing the same glyph to its x11 device alone. Both are whole programs.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "BenchServer.h"
#include "XDPSClient.h"

namespace {

const int width = 200, height = 100;
const char glyph[] = "/NimbusSans-Regular findfont 48 scalefont setfont 50 30 moveto (A) show\n";

// The client side, timed as a program: the agent is launched on `port`.
int draw(const char *display, const char *port)
{
    char agent[] = DPS_AGENT_PATH;
    XDPSNXSetClientArg(XDPSNX_ARG_EXECUTABLE, agent);
    XDPSNXSetClientArg(XDPSNX_ARG_AUTO_LAUNCH, reinterpret_cast<void *>(intptr_t(1)));
    XDPSNXSetClientArg(XDPSNX_ARG_LAUNCH_PORT, reinterpret_cast<void *>(intptr_t(atoi(port))));
    return bench::drawInNewWindow(display, width, height, glyph);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--draw") == 0)
        return draw(argv[2], argv[3]);

    bench::Server server(false);
    if (!server.started())
        bench::Fail("bench_dps_firstglyph: no X server");
    bench::ScratchDirectory scratch("bench-dps-firstglyph");
    const std::string file = scratch.path() + "/glyph.ps";
    bench::WriteFile(file, std::string(glyph) + "showpage\n");

    const std::string self = bench::BuiltProgram("bench_dps_firstglyph");
    // The agent advertises itself on the display it is started for.
    const std::vector<std::string> env = {"DISPLAY=" + server.display()};
    const std::vector<std::string> gs = {
        "gs",        "-q",
        "-dNOPAUSE", "-dBATCH",
        "-dSAFER",   "-sDEVICE=x11",
        "-r72",      "-g" + std::to_string(width) + "x" + std::to_string(height),
        file};
    const int rounds = 9;
    bench::Comparison first("A first context, its agent launched, one glyph; a program each",
                            {"a client launching the agent"}, {"gs drawing to its x11 device"}, 2);
    // Each side starts with no agent: the one our client launched has left
    // (once its client did) before the round goes on. The sides take turns
    // at going first; the first round warms both up and is not counted.
    for (int r = -1; r < rounds; r++) {
        auto ours = [&] {
            std::string port = std::to_string(bench::freePort());
            bench::Clock::time_point start = bench::Clock::now();
            bool drawn = bench::runQuietly({self, "--draw", server.display(), port}, env);
            double ms = bench::MillisecondsSince(start);
            if (!drawn || !server.waitUntilNoAgent(10000))
                bench::Fail("bench_dps_firstglyph: the client failed or its agent stayed");
            return ms;
        };
        auto anchor = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            if (!bench::runQuietly(gs, env))
                bench::Fail("bench_dps_firstglyph: gs failed");
            return bench::MillisecondsSince(start);
        };
        auto [oursMs, anchorMs] = bench::InTurn(r, ours, anchor);
        if (r >= 0)
            first.add(oursMs, anchorMs);
    }
    first.report("each program opens the display, maps a window, draws and ends; no agent runs "
                 "before ours starts");
    return 0;
}
