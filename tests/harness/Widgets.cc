/*
 * Drives Xt and Motif widgets from inside the test's own process: it opens the display, finds
 * widgets by name, reads their texts and simulates user input. Lookups walk children and popup
 * shells alike, and the button and window helpers build on them. Input takes two routes:
 * pressButton and selectAllRows act before they return, while queueClick and closeWindow only send
 * events, which take effect once the caller runs the event loop. typeKey sends events too, but
 * processes them itself.
 */
#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Harness.h"

namespace harness {

// Ends the process with status 1 when there is no display, so callers need not check the result.
// The context is written through the pointer before the display is opened.
Widget openToolkit(const char* appClass, XtAppContext* context)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "harness: DISPLAY is not set; run the tests under scripts/with-xvfb\n");
        std::exit(1);
    }
    static char programName[] = "harness";
    static char* argv[] = {programName, nullptr};
    int argc = 1;
    XtToolkitInitialize();
    *context = XtCreateApplicationContext();
    // The null display name makes Xt take DISPLAY, and the one-word argv keeps the test's own
    // arguments away from Xt's option parsing.
    Display* dpy = XtOpenDisplay(*context, nullptr, programName, appClass, nullptr, 0, &argc, argv);
    if (!dpy) {
        std::fprintf(stderr, "harness: cannot open display %s\n", display);
        std::exit(1);
    }
    return XtVaAppCreateShell(programName, appClass, applicationShellWidgetClass, dpy, nullptr);
}

namespace {
// Appends matches in preorder: the widget itself, then its children, then its popups. Several
// widgets may share a name, and each is kept.
void collect(Widget w, const char* name, std::vector<Widget>& found)
{
    if (std::strcmp(XtName(w), name) == 0)
        found.push_back(w);
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            collect(c->composite.children[i], name, found);
    }
    // Gadgets have no core part beyond the common object fields, so their popup list must not be
    // read.
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            collect(w->core.popup_list[i], name, found);
}

// XtNameToWidget matches below w, and a path such as "b.c" needs b directly under it. Repeating
// the lookup at each descendant finds b at any depth.
Widget searchFrom(Widget w, const char* path)
{
    if (Widget found = XtNameToWidget(w, path))
        return found;
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            if (Widget found = searchFrom(c->composite.children[i], path))
                return found;
    }
    if (XtIsWidget(w))
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            if (Widget found = searchFrom(w->core.popup_list[i], path))
                return found;
    return nullptr;
}

// The first name of a path ("a.b", "a*b") names a widget below root whose
// own name it is; the rest is resolved from there.
Widget searchPath(Widget root, const char* path)
{
    // "a*b" splits into "a" and "*b", "a.b" into "a" and ".b". A path that starts with a separator
    // has an empty first name and ends the search here.
    std::string first(path, std::strcspn(path, ".*"));
    const char* rest = path + first.size();
    if (first.empty())
        return nullptr;
    // Several widgets may bear the first name; one without the rest below it is passed over for
    // the next.
    for (Widget start : findAllWidgets(root, first.c_str())) {
        if (!*rest)
            return start;
        if (Widget found = XtNameToWidget(start, rest + (*rest == '.' ? 1 : 0)))
            return found;
        if (*rest == '*')
            if (Widget found = searchFrom(start, rest + 1))
                return found;
    }
    return nullptr;
}
}

std::vector<Widget> findAllWidgets(Widget root, const char* name)
{
    std::vector<Widget> found;
    if (root)
        collect(root, name, found);
    return found;
}

// Xt's own lookup goes first and wins. It never matches root itself and ties a plain first name to
// a direct child; the fallback lifts both limits, so "dialog.ok" is found with dialog several
// levels down.
Widget findWidget(Widget root, const char* path)
{
    if (!root || !path)
        return nullptr;
    if (Widget found = XtNameToWidget(root, path))
        return found;
    return searchPath(root, path);
}

// A shell is its own answer; null comes back when w is null or has no shell above it.
Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

bool isShown(Widget w)
{
    if (!w || w->core.being_destroyed)
        return false;
    for (; w && !XtIsShell(w); w = XtParent(w))
        if (!XtIsManaged(w))
            return false;
    // The walk stops at the nearest shell, whose popped_up flag XtPopup sets and XtPopdown clears.
    // The server is not asked, so a window hidden behind another still counts as shown.
    return w && reinterpret_cast<ShellWidget>(w)->shell.popped_up;
}

// Text, separator, separator, text "a" and "b" gives "a\n\nb". A null string gives an empty text.
std::string xmStringText(XmString s)
{
    // Component by component: segments would skip the empty lines.
    std::string text;
    XmStringContext context;
    if (!s || !XmStringInitContext(&context, s))
        return text;
    unsigned int length;
    XtPointer value;
    XmStringComponentType type;
    while ((type = XmStringGetNextTriple(context, &length, &value)) != XmSTRING_COMPONENT_END) {
        if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            text.append(static_cast<char*>(value), length);
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            text += '\n';
        // Each triple hands over its own copy of the value, so it is freed for the kinds that add
        // no text as well.
        XtFree(static_cast<char*>(value));
    }
    XmStringFreeContext(context);
    return text;
}

namespace {

// The table still belongs to the list widget: it is read at once and not freed, unlike the copy
// resourceText gets from a label.
std::vector<std::string> listTexts(Widget list, const char* items, const char* count)
{
    XmStringTable strings = nullptr;
    int n = 0;
    XtVaGetValues(list, items, &strings, count, &n, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < n; i++)
        texts.push_back(xmStringText(strings[i]));
    return texts;
}

} // namespace

std::vector<std::string> listItems(Widget list)
{
    return listTexts(list, XmNitems, XmNitemCount);
}

std::vector<std::string> selectedListItems(Widget list)
{
    return listTexts(list, XmNselectedItems, XmNselectedItemCount);
}

std::string resourceText(Widget w, const char* resource)
{
    XmString s = nullptr;
    XtVaGetValues(w, resource, &s, nullptr);
    std::string result = xmStringText(s);
    XmStringFree(s);
    return result;
}

std::string labelText(Widget w)
{
    return resourceText(w, XmNlabelString);
}

namespace {
// Lives on the stack of pressButton, so the handler that points to it must be gone before that
// function returns.
struct Press {
    Widget button;
    Atom atom;
    bool done = false;
};

void pressHandler(Widget w, XtPointer clientData, XEvent* event, Boolean*)
{
    auto* press = static_cast<Press*>(clientData);
    if (event->type != ClientMessage || event->xclient.message_type != press->atom || press->done)
        return;
    press->done = true;
    // Out before the callbacks run: they may destroy this very widget.
    XtRemoveEventHandler(w, NoEventMask, True, pressHandler, clientData);

    // Callbacks may look into the event they are given, so they get a button release with a real
    // window and time; its coordinates stay zero.
    XEvent click = {};
    click.xbutton.type = ButtonRelease;
    click.xbutton.display = event->xclient.display;
    click.xbutton.window = event->xclient.window;
    click.xbutton.time = XtLastTimestampProcessed(event->xclient.display);
    click.xbutton.button = Button1;
    click.xbutton.same_screen = True;
    XmPushButtonCallbackStruct cbs = {};
    cbs.reason = XmCR_ACTIVATE;
    cbs.event = &click;
    cbs.click_count = 1;
    XtCallCallbacks(press->button, XmNactivateCallback, &cbs);
}
}

// Runs the activate callbacks before returning, including any event loop they start, so a button
// that opens a modal dialog returns only after the dialog ends. False means that nothing was
// pressed: the button is null, dying, unmanaged or insensitive, or the event did not arrive.
// Ancestors count for sensitivity but not for being managed.
bool pressButton(Widget button)
{
    if (!button || button->core.being_destroyed || !XtIsManaged(button) || !XtIsSensitive(button))
        return false;
    // The press travels as an event to the nearest realized widget, so that
    // Xt counts it as a dispatch just like a click.
    Widget carrier = button;
    while (carrier && !(XtIsWidget(carrier) && XtIsRealized(carrier)))
        carrier = XtParent(carrier);
    Press press{button, XInternAtom(XtDisplayOfObject(button), "_HARNESS_PRESS", False)};
    // With no realized widget up the tree there is no window to address, so the callbacks run
    // directly and their event is null.
    if (!carrier) {
        XmPushButtonCallbackStruct cbs = {};
        cbs.reason = XmCR_ACTIVATE;
        XtCallCallbacks(button, XmNactivateCallback, &cbs);
        return true;
    }
    // Client messages have no mask bit; the True for nonmaskable events is what selects them.
    XtInsertEventHandler(carrier, NoEventMask, True, pressHandler, &press, XtListHead);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = XtDisplay(carrier);
    event.xclient.window = XtWindow(carrier);
    event.xclient.message_type = press.atom;
    event.xclient.format = 32;
    // Dispatched in this process without passing through the server, so done is already settled on
    // the next line.
    XtDispatchEvent(&event);
    if (!press.done) {
        XtRemoveEventHandler(carrier, NoEventMask, True, pressHandler, &press);
        return false;
    }
    return true;
}

bool pressButton(Widget root, const char* path)
{
    return pressButton(findWidget(root, path));
}

namespace {

// Allocated by queueClick, because the events arrive after it has returned, and deleted by
// forgetClick after the release. The holder is the widget whose window receives the events: the
// button, or a gadget's parent.
struct QueuedClick {
    Widget button;
    Widget holder;
};

// Adding and removing the handler must use the same mask, or part of it would stay installed with
// a deleted pointer.
const EventMask kClickMask = ButtonPressMask | ButtonReleaseMask;

void aimClick(Widget holder, XtPointer data, XEvent* event, Boolean*);

void forgetClick(XtPointer data, XtIntervalId*)
{
    auto* click = static_cast<QueuedClick*>(data);
    XtRemoveEventHandler(click->holder, kClickMask, False, aimClick, data);
    delete click;
}

// Sets the position when the event arrives, so a layout change since queueing does no harm. A
// gadget at 40,12 in its parent is hit at 45,17; a widget with its own window at 5,5. Being first
// in the handler list, it edits the event before the widget's translations see it. Events straight
// from the server lack send_event and pass unchanged.
void aimClick(Widget holder, XtPointer data, XEvent* event, Boolean*)
{
    auto* click = static_cast<QueuedClick*>(data);
    if ((event->type != ButtonPress && event->type != ButtonRelease) || !event->xany.send_event)
        return;
    Position x = 5, y = 5, rootX = 0, rootY = 0;
    if (holder != click->button) {
        XtVaGetValues(click->button, XmNx, &x, XmNy, &y, nullptr);
        x += 5;
        y += 5;
    }
    XtTranslateCoords(holder, x, y, &rootX, &rootY);
    event->xbutton.x = x;
    event->xbutton.y = y;
    event->xbutton.x_root = rootX;
    event->xbutton.y_root = rootY;
    // Not removed from inside its own dispatch: once the loop is back.
    if (event->type == ButtonRelease)
        XtAppAddTimeOut(XtWidgetToApplicationContext(holder), 0, forgetClick, data);
}

}  // namespace

// Only sends the click; the caller must run the event loop for it to act. The holder must be
// realized, since its window is the target.
void queueClick(Widget button)
{
    Display* display = XtDisplayOfObject(button);
    Widget holder = XtIsWidget(button) ? button : XtParent(button);  // a gadget has no window
    XtInsertEventHandler(holder, kClickMask, False, aimClick, new QueuedClick{button, holder},
                         XtListHead);
    XEvent event = {};
    event.xbutton.display = display;
    event.xbutton.window = XtWindow(holder);
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    // A second past the last event processed keeps this press from joining an earlier one as a
    // double click. From 7000 the press is at 8000 and the release at 8050.
    event.xbutton.time = XtLastTimestampProcessed(display) + 1000;
    event.xbutton.type = ButtonPress;
    XSendEvent(display, XtWindow(holder), False, ButtonPressMask, &event);
    event.xbutton.type = ButtonRelease;
    // A release reports the buttons held just before it, hence the button's own mask.
    event.xbutton.state = Button1Mask;
    event.xbutton.time += 50;
    XSendEvent(display, XtWindow(holder), False, ButtonReleaseMask, &event);
    XFlush(display);
}

// Calls the list's own keyboard action, so its selection policy and callbacks apply as for a key
// press, without going through the event queue.
void selectAllRows(Widget list)
{
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = XtDisplay(list);
    key.xkey.window = XtWindow(list);
    key.xkey.root = DefaultRootWindow(XtDisplay(list));
    key.xkey.state = ControlMask;
    key.xkey.same_screen = True;
    key.xkey.time = XtLastTimestampProcessed(XtDisplay(list));
    XtCallActionProc(list, "ListKbdSelectAll", &key, nullptr, 0);
}

// w only selects the shell, which must exist; the keys reach whichever widget has the focus there.
// The key symbol gives a key code alone, so a capital A also needs ShiftMask in state. False means
// no such key or a window not viewable within 30 seconds; true means sent and processed, not that
// a widget used it.
bool typeKey(Widget w, KeySym key, unsigned int state)
{
    Widget shell = shellOf(w);
    Display* display = XtDisplay(shell);
    KeyCode code = XKeysymToKeycode(display, key);
    if (!code)
        return false;
    // Keys go to a window on the screen.
    XtAppContext app = XtWidgetToApplicationContext(shell);
    auto viewable = [display, shell] {
        XWindowAttributes attributes;
        return XtIsRealized(shell) &&
               XGetWindowAttributes(display, XtWindow(shell), &attributes) &&
               attributes.map_state == IsViewable;
    };
    if (!runUntil(app, viewable, 30000))
        return false;
    // The focus as the server announces it, sent to this shell alone: the
    // server's own focus stays where it is, for tests that share the server.
    XEvent focus = {};
    focus.xfocus.type = FocusIn;
    focus.xfocus.display = display;
    focus.xfocus.window = XtWindow(shell);
    focus.xfocus.mode = NotifyNormal;
    focus.xfocus.detail = NotifyNonlinear;
    XSendEvent(display, XtWindow(shell), False, FocusChangeMask, &focus);
    // The shell must have taken the focus before the keys come, or they would find no focus
    // widget.
    processPending(app);
    XEvent event = {};
    event.xkey.display = display;
    event.xkey.window = XtWindow(shell);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = code;
    event.xkey.state = state;
    event.xkey.time = XtLastTimestampProcessed(display) + 10;
    for (int type : {KeyPress, KeyRelease}) {
        event.xkey.type = type;
        XSendEvent(display, event.xkey.window, False,
                   type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        event.xkey.time += 10;
    }
    processPending(app);
    return true;
}

// Sends the message a window manager sends for its close button, so the shell's own close handling
// decides what happens, later in the event loop. Without a realized shell it prints a note and
// sends nothing.
void closeWindow(Widget w)
{
    Widget shell = shellOf(w);
    if (!shell || !XtIsRealized(shell)) {
        std::fprintf(stderr, "harness: closeWindow on a widget without a realized shell\n");
        return;
    }
    Display* display = XtDisplay(shell);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the server delivers the event to the client that created the window, here
    // this process.
    XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace harness
