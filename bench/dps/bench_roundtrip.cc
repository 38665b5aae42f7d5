// One value back from a context as a program asks for it: the library's own
// DPScurrentgray wrap (its sequence sent, its result waited for and stored),
// through the agent, against a plain XSync round trip on the same X server
// in the same run.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "BenchKit.h"
#include "BenchServer.h"
#include "XDPSPrivate.h"
#include "dpsops.h"

int main()
{
    bench::Server server;
    if (!server.started()) {
        fprintf(stderr, "bench_dps_roundtrip: no X server or no agent\n");
        return 1;
    }
    setenv("DPSNXHOST", server.agentSpec().c_str(), 1);
    Display *dpy = XOpenDisplay(server.display().c_str());
    DPSContext ctx = dpy ? XDPSCreateSimpleContext(dpy, None, nullptr, 0, 0, nullptr, nullptr,
                                                   nullptr)
                         : nullptr;
    if (!ctx) {
        fprintf(stderr, "bench_dps_roundtrip: no context\n");
        return 1;
    }
    // Each round sets a gray of its own first, so that a value that did not
    // come back is seen.
    int step = 0;
    float gray = -1;
    auto setGray = [&] {
        step = (step + 1) % 4;
        DPSsetgray(ctx, step / 4.0);
        gray = -1;
    };
    auto check = [&] {
        if (gray != float(step / 4.0)) {
            fprintf(stderr, "bench_dps_roundtrip: the current gray came back as %g, not %g\n",
                    double(gray), step / 4.0);
            exit(1);
        }
    };
    for (int i = 0; i < 20; i++) {
        setGray();
        DPScurrentgray(ctx, &gray);
        check();
    }

    const int rounds = 15, perRound = 200;
    bench::Comparison trips("One value back through the agent, a round trip",
                            {"DPScurrentgray through the agent"}, {"XSync"}, 3);
    for (int r = 0; r < rounds; r++) {
        auto wraps = [&] {
            setGray();
            bench::Clock::time_point start = bench::Clock::now();
            for (int i = 0; i < perRound; i++)
                DPScurrentgray(ctx, &gray);
            double ms = bench::MillisecondsSince(start) / perRound;
            check();
            return ms;
        };
        auto syncs = [&] {
            bench::Clock::time_point start = bench::Clock::now();
            for (int i = 0; i < perRound; i++)
                XSync(dpy, False);
            return bench::MillisecondsSince(start) / perRound;
        };
        auto [ours, anchor] = bench::InTurn(r, wraps, syncs);
        trips.add(ours, anchor);
    }
    trips.report("the mean of 200 calls a round of the library's wrap as a program calls it, "
                 "on one private Xvfb");
    DPSDestroyContext(ctx);
    XCloseDisplay(dpy);
    return 0;
}
