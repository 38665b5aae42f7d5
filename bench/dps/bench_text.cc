// 100 lines of text drawn in a running context through the client library
// (the PostScript written, then the context waited for), against Ghostscript
// kept running on its x11 device and fed the same lines through a pipe, until
// it says they are drawn: both warm, both in processes already running, on
// one private Xvfb. Two fonts in turn, so that every round draws anew; both
// windows' pixels are read back and checked after each round, untimed. A
// first context with its agent launched, against a gs started for it (cold
// on both sides), is bench_dps_firstglyph.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchKit.h"
#include "BenchPicture.h"
#include "BenchServer.h"
#include "GhostscriptPipe.h"
#include "XDPSClient.h"

namespace {

const int width = 600, height = 1000;
const char *const fonts[2] = {"NimbusSans-Regular", "NimbusRoman-Regular"};

// The page cleared, then the lines; one text for both sides.
std::string hundredLines(const char *font)
{
    std::string ps = "1 setgray 0 0 " + std::to_string(width) + " " + std::to_string(height) +
                     " rectfill 0 setgray /" + font + " findfont 10 scalefont setfont\n";
    for (int i = 0; i < 100; i++) {
        char line[160];
        snprintf(line, sizeof line,
                 "10 %d moveto (Line %d: The quick brown fox jumps over the lazy dog.) show\n",
                 height - 12 - 9 * i, i + 1);
        ps += line;
    }
    return ps;
}

} // namespace

int main()
{
    // Room for both windows side by side.
    bench::Server server(true, "1280x1024x24");
    if (!server.started())
        bench::Fail("bench_dps_text: no X server or no agent");
    setenv("DPSNXHOST", server.agentSpec().c_str(), 1);
    Display *dpy = XOpenDisplay(server.display().c_str());
    if (!dpy)
        bench::Fail("bench_dps_text: cannot open the display");

    // gs's window opens at the screen's top left; ours lies to its right.
    bench::GhostscriptPipe gs(server.display(), width, height);
    gs.draw("");
    Window gsWindow = None;
    for (int tries = 0; tries < 500 && !gsWindow; tries++) {
        gsWindow = bench::TopLevelOfSize(dpy, DefaultRootWindow(dpy), width, height);
        if (!gsWindow)
            usleep(10000);
    }
    if (!gsWindow)
        bench::Fail("bench_dps_text: gs's window is not on the screen");
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    Window window =
        XCreateWindow(dpy, DefaultRootWindow(dpy), width + 40, 0, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    if (bench::Overlap(bench::PlaceOf(dpy, gsWindow), bench::PlaceOf(dpy, window)))
        bench::Fail("bench_dps_text: gs's window lies over the context's");
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    DPSContext ctx = XDPSCreateSimpleContext(dpy, window, gc, 0, height, nullptr, nullptr, nullptr);
    if (!ctx)
        bench::Fail("bench_dps_text: no context");

    const std::string lines[2] = {hundredLines(fonts[0]), hundredLines(fonts[1])};
    bench::SameDrawing oursDrawn("bench_dps_text", "the context", fonts, 5000),
        gsDrawn("bench_dps_text", "gs", fonts, 5000);
    bench::Comparison text("100 lines of text in a running context, warm both",
                           {"the client library through the agent"},
                           {"gs kept running, fed through a pipe"});
    // The first rounds load both fonts on both sides and are not counted.
    const int warmups = 2, rounds = 15;
    for (int round = -warmups; round < rounds; round++) {
        const int font = (round + warmups) % 2;
        auto ours = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            DPSWritePostScript(ctx, lines[font].data(), unsigned(lines[font].size()));
            DPSWaitContext(ctx);
            double ms = bench::MillisecondsSince(start);
            oursDrawn.check(font, bench::Grab(dpy, window));
            return ms;
        };
        auto anchor = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            gs.draw(lines[font]);
            double ms = bench::MillisecondsSince(start);
            gsDrawn.check(font, bench::Grab(dpy, gsWindow));
            return ms;
        };
        auto [oursMs, anchorMs] = bench::InTurn(round, ours, anchor);
        if (round >= 0)
            text.add(oursMs, anchorMs);
    }
    printf("pixels drawn: the context %d and %d, gs %d and %d (%s, %s)\n", oursDrawn.ink(0),
           oursDrawn.ink(1), gsDrawn.ink(0), gsDrawn.ink(1), fonts[0], fonts[1]);
    text.report("both warm: the agent and gs keep running with both fonts loaded; each round "
                "draws the other font, until the context's wait returns and gs says it is done; "
                "both windows' pixels are read back and checked after it, untimed");
    DPSDestroyContext(ctx);
    XCloseDisplay(dpy);
    return 0;
}
