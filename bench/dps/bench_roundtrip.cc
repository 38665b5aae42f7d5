// A request that returns one value (the current gray, sent as a wrap sends
// it and waited for as a wrap waits), through the agent, against a plain
// XSync round trip on the same X server in the same run.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "BenchServer.h"
#include "XDPSPrivate.h"

namespace {

// The index of a system name, from the library's own table.
int systemName(const char *name)
{
    for (int i = 0; i < 226; i++)
        if (const char *text = DPSSystemNameText(i))
            if (strcmp(text, name) == 0)
                return i;
    return -1;
}

// currentgray 0 printobject true 1 printobject flush, as one sequence.
std::string currentGrayWrap()
{
    auto object = [](unsigned char type, unsigned char tag, unsigned length, unsigned value) {
        std::string o(8, '\0');
        o[0] = char(type);
        o[1] = char(tag);
        o[2] = char(length >> 8);
        o[3] = char(length);
        for (int i = 0; i < 4; i++)
            o[size_t(4 + i)] = char(value >> (24 - 8 * i));
        return o;
    };
    auto name = [&](const char *n) { return object(0x83, 0, 0xFFFF, unsigned(systemName(n))); };
    std::string objects = name("currentgray") + object(1, 0, 0, 0) + name("printobject") +
                          object(4, 0, 0, 1) + object(1, 0, 0, 1) + name("printobject") +
                          name("flush");
    std::string header = {char(0x80), char(objects.size() / 8), 0, char(4 + objects.size())};
    return header + objects;
}

} // namespace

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
    const std::string wrap = currentGrayWrap();
    float gray = -1;
    auto roundTrip = [&] {
        DPSResultRecord results[] = {{DPSTypeFloat, -1, reinterpret_cast<char *>(&gray)}};
        DPSSetResultTable(ctx, results, 1);
        DPSBinObjSeqWrite(ctx, wrap.data(), unsigned(wrap.size()));
        DPSAwaitReturnValues(ctx);
    };
    for (int i = 0; i < 20; i++)
        roundTrip();
    if (gray != 0) {
        fprintf(stderr, "bench_dps_roundtrip: the current gray came back as %g\n", gray);
        return 1;
    }

    const int rounds = 15, perRound = 200;
    bench::Comparison trips("One value back through the agent, a round trip",
                            {"a wrap's request and result through the agent"}, {"XSync"}, 3);
    for (int r = 0; r < rounds; r++) {
        bench::Clock::time_point start = bench::Clock::now();
        for (int i = 0; i < perRound; i++)
            roundTrip();
        double ours = bench::MillisecondsSince(start) / perRound;
        start = bench::Clock::now();
        for (int i = 0; i < perRound; i++)
            XSync(dpy, False);
        trips.add(ours, bench::MillisecondsSince(start) / perRound);
    }
    trips.report("the mean of 200 round trips a round, on one private Xvfb");
    DPSDestroyContext(ctx);
    XCloseDisplay(dpy);
    return 0;
}
