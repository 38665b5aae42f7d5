#include "RunEvents.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Often enough that a window is drawn and a press answered without a wait
// the user notices.
const auto kTick = std::chrono::milliseconds(40);

Clock::time_point lastLook;

} // namespace

bool RunEventsDue()
{
    Clock::time_point now = Clock::now();
    if (now - lastLook < kTick)
        return false;
    lastLook = now;
    return true;
}

void HandleRunEvents(Widget button, bool now)
{
    if (!button || (!now && !RunEventsDue()))
        return;
    if (now)
        lastLook = Clock::now();
    Display* display = XtDisplayOfObject(button);
    // One round trip: what the server has sent so far is in the queue.
    XSync(display, False);
    XEvent event;
    while (XCheckMaskEvent(display, ExposureMask, &event))
        XtDispatchEvent(&event);
    // A gadget's presses come through the window of the widget holding it.
    if (XtIsRealized(button)) {
        while (XCheckWindowEvent(display, XtWindowOfObject(button),
                                 ButtonPressMask | ButtonReleaseMask, &event))
            XtDispatchEvent(&event);
    }
    XFlush(display);
}
