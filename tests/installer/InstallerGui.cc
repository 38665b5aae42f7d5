#include "InstallerGui.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <unistd.h>

namespace installer_test {

namespace {

XtAppContext context;
Widget shell;

Widget firstChild(Widget shell)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    return count > 0 ? children[0] : nullptr;
}

struct Pending {
    std::string path;
    bool close;
    int tries;
};

void act(XtPointer data, XtIntervalId*)
{
    auto* pending = static_cast<Pending*>(data);
    Widget w = XtNameToWidget(shell, pending->path.c_str());
    bool ready = pending->close ? (w && onScreen(firstChild(w))) : onScreen(w);
    if (!ready && --pending->tries > 0) {
        XtAppAddTimeOut(context, 20, act, pending);
        return;
    }
    if (!w) {
        fprintf(stderr, "installer_test: no widget %s\n", pending->path.c_str());
    } else if (pending->close) {
        sendClose(w);
    } else {
        press(w);
    }
    delete pending;
}

void runLater(XtPointer data, XtIntervalId*)
{
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    delete fn;
}

void expire(XtPointer, XtIntervalId*)
{
    fprintf(stderr, "installer_test: watchdog expired, a wait never ended\n");
    fflush(stderr);
    _exit(3);
}

} // namespace

void startToolkit(int& argc, char** argv, const char* const* fallbacks)
{
    shell = XtAppInitialize(&context, const_cast<String>("Kernwright"), nullptr, 0, &argc, argv,
                            const_cast<String*>(fallbacks), nullptr, 0);
    XtVaSetValues(shell, XmNmappedWhenManaged, False, XmNwidth, 1, XmNheight, 1, nullptr);
    XtRealizeWidget(shell);
}

XtAppContext app() { return context; }
Widget toplevel() { return shell; }

void press(Widget button)
{
    XEvent event = {};
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = XtDisplayOfObject(button);
    event.xbutton.time = CurrentTime;
    XmPushButtonCallbackStruct call = {};
    call.reason = XmCR_ACTIVATE;
    call.event = &event;
    call.click_count = 1;
    XtCallCallbacks(button, XmNactivateCallback, &call);
}

bool onScreen(Widget w)
{
    if (!w || !XtIsManaged(w))
        return false;
    Widget top = w;
    while (top && !XtIsShell(top))
        top = XtParent(top);
    XWindowAttributes attributes;
    return top && XtIsRealized(top) &&
           XGetWindowAttributes(XtDisplay(top), XtWindow(top), &attributes) &&
           attributes.map_state == IsViewable;
}

void sendClose(Widget shell)
{
    Display* display = XtDisplay(shell);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
    XFlush(display);
}

std::string textOf(Widget w, const char* resource)
{
    XmString value = nullptr;
    XtVaGetValues(w, resource, &value, nullptr);
    std::string result;
    XmStringContext context;
    if (value && XmStringInitContext(&context, value)) {
        char* text;
        XmStringCharSet charset;
        XmStringDirection direction;
        Boolean separator;
        while (XmStringGetNextSegment(context, &text, &charset, &direction, &separator)) {
            result += text;
            if (separator)
                result += '\n';
            XtFree(text);
            XtFree(charset);
        }
        XmStringFreeContext(context);
    }
    XmStringFree(value);
    return result;
}

void pressLater(const std::string& path)
{
    XtAppAddTimeOut(context, 20, act, new Pending{path, false, 250});
}

void closeLater(const std::string& shellPath)
{
    XtAppAddTimeOut(context, 20, act, new Pending{shellPath, true, 250});
}

void later(std::function<void()> fn)
{
    XtAppAddTimeOut(context, 20, runLater, new std::function<void()>(std::move(fn)));
}

void click(Widget widget)
{
    Display* display = XtDisplay(widget);
    XEvent event = {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = display;
    event.xbutton.window = XtWindow(widget);
    event.xbutton.root = RootWindowOfScreen(XtScreen(widget));
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.x = event.xbutton.y = 5;
    XSendEvent(display, XtWindow(widget), True, ButtonPressMask, &event);
    XFlush(display);
}

void settle()
{
    Display* display = XtDisplay(shell);
    for (int round = 0; round < 10; round++) {
        XSync(display, False);
        while (XtAppPending(context) & XtIMXEvent)
            XtAppProcessEvent(context, XtIMXEvent);
        usleep(5000);
    }
}

Watchdog::Watchdog(unsigned long ms) : timer_(XtAppAddTimeOut(context, ms, expire, nullptr)) {}

Watchdog::~Watchdog()
{
    XtRemoveTimeOut(timer_);
}

} // namespace installer_test
