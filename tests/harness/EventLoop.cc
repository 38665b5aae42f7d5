/*
 * Drives the Xt event loop for tests. Timed actions sit in heap records that their timer callbacks
 * free, and they run while something dispatches events, be it runUntil, processPending or a modal
 * wait. The watchdog stands apart on its own thread, so it works even when the loop is stuck.
 */
#include <X11/Intrinsic.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Harness.h"

namespace harness {

namespace {
using Clock = std::chrono::steady_clock;

struct Later {
    std::function<void()> fn;
};

void laterFired(XtPointer clientData, XtIntervalId*)
{
    auto* later = static_cast<Later*>(clientData);
    later->fn();
    delete later;
}

struct PendingPress {
    XtAppContext app;
    Widget root;
    std::string path;
    Clock::time_point giveUp;
};

void tryPress(XtPointer clientData, XtIntervalId*)
{
    auto* pending = static_cast<PendingPress*>(clientData);
    // Looked up afresh on each try, as the widget may not have been created yet.
    Widget w = findWidget(pending->root, pending->path.c_str());
    if (w && isShown(w) && XtIsSensitive(w) && pressButton(w)) {
        delete pending;
        return;
    }
    if (Clock::now() >= pending->giveUp) {
        std::fprintf(stderr, "harness: \"%s\" was never shown to be pressed\n",
                     pending->path.c_str());
        delete pending;
        return;
    }
    // An Xt timeout fires once, so each failed try adds the next and hands the record on to it.
    XtAppAddTimeOut(pending->app, 10, tryPress, pending);
}

void tick(XtPointer clientData, XtIntervalId*)
{
    *static_cast<XtIntervalId*>(clientData) = 0;
}
}

void after(XtAppContext app, unsigned long ms, std::function<void()> fn)
{
    XtAppAddTimeOut(app, ms, laterFired, new Later{std::move(fn)});
}

void pressWhenShown(XtAppContext app, Widget root, const char* path, unsigned long ms,
                    unsigned long giveUpMs)
{
    // The limit counts from now: ms 200 and giveUpMs 1000 give up about 1200 ms after this call.
    auto* pending = new PendingPress{app, root, path,
                                     Clock::now() + std::chrono::milliseconds(ms + giveUpMs)};
    XtAppAddTimeOut(app, ms, tryPress, pending);
}

bool runUntil(XtAppContext app, const std::function<bool()>& done, unsigned long timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XtIntervalId ticker = 0;
    while (!done() && Clock::now() < deadline) {
        // A short tick keeps the wait from blocking past the deadline when
        // nothing else happens.
        if (!ticker)
            ticker = XtAppAddTimeOut(app, 5, tick, &ticker);
        XtAppProcessEvent(app, XtIMAll);
    }
    // A tick still pending would later write through a pointer to this function's local variable.
    if (ticker)
        XtRemoveTimeOut(ticker);
    return done();
}

void processPending(XtAppContext app)
{
    Display** displays = nullptr;
    Cardinal count = 0;
    XtGetDisplays(app, &displays, &count);
    // Bounded, so a timer that keeps re-adding itself cannot hold us here.
    for (int round = 0; round < 100; round++) {
        // Repeated each round, because the handlers just run may have sent requests whose events
        // are still to come.
        for (Cardinal i = 0; i < count; i++)
            XSync(displays[i], False);
        if (!XtAppPending(app))
            break;
        // At most 1000 events a round, thus 100,000 in all.
        for (int n = 0; n < 1000 && XtAppPending(app); n++)
            XtAppProcessEvent(app, XtIMAll);
    }
    XtFree(reinterpret_cast<char*>(displays));
}

struct Watchdog::State {
    std::mutex mutex;
    std::condition_variable cancelled;
    bool stop = false;
    std::thread thread;
};

Watchdog::Watchdog(unsigned long ms, std::string what) : _state(new State)
{
    State* state = _state;
    state->thread = std::thread([state, ms, what] {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate covers spurious wakeups and a stop set before this thread began to wait.
        if (state->cancelled.wait_for(lock, std::chrono::milliseconds(ms),
                                      [state] { return state->stop; }))
            return;
        std::fprintf(stderr, "watchdog: %s did not finish within %lu ms\n", what.c_str(), ms);
        std::fflush(stderr);
        // Ends the process without destructors or stdio flushing, hence the fflush before it.
        std::_Exit(124);
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->stop = true;
    }
    _state->cancelled.notify_all();
    // The thread uses the state until it returns, so it must be joined before the delete.
    _state->thread.join();
    delete _state;
}

}  // namespace harness
