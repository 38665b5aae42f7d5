// The browser's X-property remote control, spoken on the viewer's display
// connection. Waits take only the browser window's own events from the
// queue and end after XPROP_TIMEOUT seconds without progress.

#include <X11/Xatom.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "mdNetscape.h"

// Finds a running browser's window and sends it commands through text properties on that window.
// The order is to find or check a window, obtain the lock, send the command and free the lock;
// finding or checking also makes the atoms that the later calls use without making them. Each of
// these calls holds a Danger, which turns a request on a vanished window into a recorded
// badWindow. Both waits go through NextWindowEvent and need property and structure events already
// selected on the window.
std::string XPROP_VERSION_PROP = "_MOZILLA_VERSION";
std::string XPROP_LOCK_PROP = "_MOZILLA_LOCK";
std::string XPROP_COMMAND_PROP = "_MOZILLA_COMMAND";
std::string XPROP_RESPONSE_PROP = "_MOZILLA_RESPONSE";
int XPROP_TIMEOUT = 10;

namespace {

using Clock = std::chrono::steady_clock;

const char progname[] = "Netlace";

// Atoms belong to the display they were made on.
Display *atomsDisplay;
Atom XA_XPROP_VERSION, XA_XPROP_LOCK, XA_XPROP_COMMAND, XA_XPROP_RESPONSE;

char lock_data[255];

const char *LockData(void) {
  // Built on first use and then kept, so the text written as our lock equals the text compared in
  // xprop_remote_free_lock. Process 1234 gives "pid1234@".
  if (lock_data[0] == '\0') snprintf(lock_data, sizeof lock_data, "pid%d@", (int)getpid());
  return lock_data;
}

// ---- Errors on a window that may go ------------------------------------------

int dangerDepth;
// The handler that was in place before the outermost Danger, put back when that one ends.
XErrorHandler previousHandler;
XID badWindow;  // the last window a request failed on

int WWWNoNetscapeWindowErrorHandler(Display *dpy, XErrorEvent *error) {
  // Only a bad window is swallowed and remembered; every other error goes on to the handler that
  // was there before.
  if (error->error_code == BadWindow) {
    badWindow = error->resourceid;
    return 0;
  }
  return previousHandler != NULL ? previousHandler(dpy, error) : 0;
}

// Ties the error handler to a scope, so early returns restore it too. Scopes may nest; the
// outermost one installs and removes the handler.
struct Danger {
  explicit Danger(Display *d) : dpy(d) { WWWInDanger(dpy); }
  ~Danger() { WWWOutOfDanger(dpy); }
  Display *dpy;
};

// ---- Properties -----------------------------------------------------------------

// One property request and its reply, the data freed with it.
struct PropertyReply {
  PropertyReply(Display *dpy, Window window, Atom property, long length, Bool remove,
                Atom wanted) {
    // The members have their defaults before this call, so a failed request leaves data NULL and
    // the destructor frees nothing.
    status = XGetWindowProperty(dpy, window, property, 0, length, remove, wanted, &type,
                                &format, &items, &after, &data);
  }
  ~PropertyReply() {
    if (data != NULL) XFree(data);
  }
  int status;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = NULL;
};

// kPropAbsent means the window answered but has no such property; kPropFailed means the request
// itself failed, as it does on a window that is gone.
enum PropertyRead { kPropText, kPropAbsent, kPropNotText, kPropFailed };

// A property as text: read (and deleted if asked) only when it is a whole
// STRING of 8-bit units; its bytes are taken by their count.
PropertyRead ReadText(Display *dpy, Window window, Atom property, Bool remove,
                      std::string *text) {
  // The length counts four-byte units, so up to 65536 bytes are read. A longer property leaves a
  // remainder in after and is rejected below, and the server then keeps it even when removal was
  // asked for.
  PropertyReply reply(dpy, window, property, 16384, remove, XA_STRING);
  if (reply.status != Success) return kPropFailed;
  if (reply.type == None) return kPropAbsent;
  if (reply.type != XA_STRING || reply.format != 8 || reply.after != 0 || reply.data == NULL)
    return kPropNotText;
  text->assign((const char *)reply.data, reply.items);
  return kPropText;
}

ASBool HasProperty(Display *dpy, Window window, Atom property) {
  // A length of zero fetches no contents; the type alone tells whether the property exists.
  PropertyReply reply(dpy, window, property, 0, False, AnyPropertyType);
  return reply.status == Success && reply.type != None;
}

void WriteText(Display *dpy, Window window, Atom property, const std::string &text) {
  // The size is sent without a terminating NUL, which is why ReadText goes by the item count.
  XChangeProperty(dpy, window, property, XA_STRING, 8, PropModeReplace,
                  (const unsigned char *)text.data(), (int)text.size());
}

// The reply's text after its code ("200 " and the like); none for a reply
// of four characters or fewer.
const char *ReplyText(const std::string &reply) {
  // "200 OK" gives "OK", while "200 " has only four characters and gives the empty string.
  return reply.size() > 4 ? reply.c_str() + 4 : "";
}

// ---- Waiting ---------------------------------------------------------------------

Bool IsWindowEvent(Display *, XEvent *event, XPointer window) {
  return event->xany.window == *(Window *)window &&
         (event->type == PropertyNotify || event->type == DestroyNotify);
}

enum Waited { kEvent, kGone, kTimedOut };

// The next property change or destruction of the window, leaving every
// other event queued for the viewer.
Waited NextWindowEvent(Display *dpy, Window window, Clock::time_point deadline, XEvent *event) {
  // Queued events are looked at before badWindow and the deadline, so an answer that has already
  // arrived is not lost to a timeout.
  for (;;) {
    if (XCheckIfEvent(dpy, event, IsWindowEvent, (XPointer)&window)) return kEvent;
    if (badWindow == window) return kGone;
    long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            Clock::now())
                    .count();
    if (left <= 0) return kTimedOut;
    XFlush(dpy);
    pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    // Sleeps at most a second at a time and then checks everything again: with 2500 ms left, and
    // nothing arriving, the sleeps are 1000, 1000 and 500.
    poll(&p, 1, (int)(left < 1000 ? left : 1000));
    // Reads what has arrived into Xlib's queue, which also lets a pending error reach the handler
    // and set badWindow.
    XEventsQueued(dpy, QueuedAfterReading);
  }
}

Clock::time_point Deadline(void) { return Clock::now() + std::chrono::seconds(XPROP_TIMEOUT); }

void SayDestroyed(Window window) {
  fprintf(stderr, "%s: window 0x%x unexpectedly destroyed.\n", progname, (unsigned)window);
}

Window WWWTryChildren(Display *dpy, Window window, Atom wmState) {
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(dpy, window, &root, &parent, &children, &count) || children == NULL)
    return 0;
  Window found = 0;
  // All children at this level are tested before any is descended into, so the match nearest the
  // top wins.
  for (unsigned int i = 0; i < count && found == 0; i++)
    if (HasProperty(dpy, children[i], wmState)) found = children[i];
  for (unsigned int i = 0; i < count && found == 0; i++)
    found = WWWTryChildren(dpy, children[i], wmState);
  XFree(children);
  return found;
}

// A window manager's frame holds the client window, which carries WM_STATE.
Window WWWClientWindow(Display *dpy, Window window) {
  // The atom is looked up without being created. If it does not exist, no window can carry it, and
  // the given window is used as it is.
  Atom wmState = XInternAtom(dpy, "WM_STATE", True);
  if (wmState == None || HasProperty(dpy, window, wmState)) return window;
  Window client = WWWTryChildren(dpy, window, wmState);
  return client != 0 ? client : window;
}

}  // namespace

void WWWInDanger(Display *) {
  // Only the outermost entry clears badWindow and saves the handler; a nested one would otherwise
  // save our own handler as the previous one.
  if (dangerDepth++ > 0) return;
  badWindow = 0;
  previousHandler = XSetErrorHandler(WWWNoNetscapeWindowErrorHandler);
}

// Errors of requests still on their way must reach our handler, not the
// viewer's.
void WWWOutOfDanger(Display *dpy) {
  XSync(dpy, False);
  if (--dangerDepth > 0) return;
  XSetErrorHandler(previousHandler);
  previousHandler = NULL;
}

// The record outlives the Danger that made it and lasts until the next outermost one begins, so a
// caller can ask after a failed call.
ASBool xprop_remote_window_gone(Window window) { return window != 0 && badWindow == window; }

void xprop_remote_init_atoms(Display *dpy) {
  // The names are turned into atoms once per display, so a changed property name has no effect
  // after this until xprop_remote_forget.
  if (atomsDisplay == dpy) return;
  atomsDisplay = dpy;
  XA_XPROP_VERSION = XInternAtom(dpy, XPROP_VERSION_PROP.c_str(), False);
  XA_XPROP_LOCK = XInternAtom(dpy, XPROP_LOCK_PROP.c_str(), False);
  XA_XPROP_COMMAND = XInternAtom(dpy, XPROP_COMMAND_PROP.c_str(), False);
  XA_XPROP_RESPONSE = XInternAtom(dpy, XPROP_RESPONSE_PROP.c_str(), False);
}

void xprop_remote_forget(void) {
  // A later connection could get the same address, so the remembered display is dropped to have
  // its atoms made afresh.
  atomsDisplay = NULL;
  XPROP_VERSION_PROP = "_MOZILLA_VERSION";
  XPROP_LOCK_PROP = "_MOZILLA_LOCK";
  XPROP_COMMAND_PROP = "_MOZILLA_COMMAND";
  XPROP_RESPONSE_PROP = "_MOZILLA_RESPONSE";
  XPROP_TIMEOUT = 10;
}

// The value of the version property is not examined: a text there is
// enough.
Window xprop_remote_find_window(Display *dpy) {
  xprop_remote_init_atoms(dpy);
  // Windows can vanish while the tree is walked; a failed read then just moves the search on to
  // the next child.
  Danger danger(dpy);
  Window root = RootWindow(dpy, DefaultScreen(dpy));
  Window rootFound = 0, parent = 0, *children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(dpy, root, &rootFound, &parent, &children, &count)) return 0;
  Window found = 0;
  if (rootFound == root && parent == None && children != NULL) {
    // The server lists children from the bottom of the stack up, so with several browsers the
    // lowest one is taken.
    for (unsigned int i = 0; i < count && found == 0; i++) {
      Window client = WWWClientWindow(dpy, children[i]);
      std::string version;
      if (ReadText(dpy, client, XA_XPROP_VERSION, False, &version) == kPropText) found = client;
    }
  }
  if (children != NULL) XFree(children);
  return found;
}

Window xprop_remote_check_window(Display *dpy, Window window) {
  xprop_remote_init_atoms(dpy);
  Danger danger(dpy);
  std::string version;
  // Hands back the window itself if it still carries a version text, else 0.
  return ReadText(dpy, window, XA_XPROP_VERSION, False, &version) == kPropText ? window : 0;
}

// The server is grabbed only between reading the lock and writing ours,
// and let go on every path.
int xprop_remote_obtain_lock(Display *dpy, Window window) {
  Danger danger(dpy);
  // One deadline covers the whole wait, including the rounds where another client takes the lock
  // first.
  Clock::time_point deadline = Deadline();
  bool waited = false;
  for (;;) {
    // With the server grabbed, no other client can write a lock between our read and our write.
    XGrabServer(dpy);
    std::string holder;
    PropertyRead read = ReadText(dpy, window, XA_XPROP_LOCK, False, &holder);
    // A failed read also counts as held, leaving the check after XSync to report a vanished
    // window. A property that is not plain text counts as someone else's lock.
    bool held = read == kPropAbsent || read == kPropFailed;
    if (held) WriteText(dpy, window, XA_XPROP_LOCK, LockData());
    XUngrabServer(dpy);
    // Sends the ungrab out at once and brings back any error from the write before the window is
    // checked.
    XSync(dpy, False);
    if (xprop_remote_window_gone(window)) {
      SayDestroyed(window);
      return kXPStatusFailed;
    }
    if (held) break;

    if (!waited)
      fprintf(stderr, "%s: window 0x%x is locked by %s; waiting...\n", progname,
              (unsigned)window, holder.c_str());
    waited = true;
    // Waits for the lock to be deleted, then goes round to read it again. An old deletion still in
    // the queue costs one extra round at most.
    for (bool deleted = false; !deleted;) {
      XEvent event;
      Waited w = NextWindowEvent(dpy, window, deadline, &event);
      if (w == kTimedOut) {
        fprintf(stderr, "%s: window 0x%x is still locked by %s after %d seconds; giving up.\n",
                progname, (unsigned)window, holder.c_str(), XPROP_TIMEOUT);
        return kXPStatusNoAnswer;
      }
      if (w == kGone || event.type == DestroyNotify) {
        // A destroy event raises no X error, so it is recorded by hand for
        // xprop_remote_window_gone.
        badWindow = window;
        SayDestroyed(window);
        return kXPStatusFailed;
      }
      deleted = event.xproperty.atom == XA_XPROP_LOCK && event.xproperty.state == PropertyDelete;
    }
  }
  if (waited) fprintf(stderr, "%s: obtained lock.\n", progname);
  return kXPStatusOK;
}

// The command goes unchanged; the browser raises its window itself.
int xprop_remote_command(Display *dpy, Window window, const char *command, ASBool) {
  Danger danger(dpy);
  WriteText(dpy, window, XA_XPROP_COMMAND, command);
  Clock::time_point deadline = Deadline();
  for (;;) {
    XEvent event;
    Waited w = NextWindowEvent(dpy, window, deadline, &event);
    if (w == kTimedOut) {
      fprintf(stderr, "%s: window 0x%x did not answer within %d seconds.\n", progname,
              (unsigned)window, XPROP_TIMEOUT);
      // Withdraws the command, so a browser that wakes up later does not find it still waiting.
      XDeleteProperty(dpy, window, XA_XPROP_COMMAND);
      return kXPStatusNoAnswer;
    }
    if (w == kGone || event.type == DestroyNotify) {
      badWindow = window;
      SayDestroyed(window);
      return kXPStatusFailed;
    }
    // Skips the notice of our own command being written, and the deletion that reading a response
    // causes.
    if (event.xproperty.atom != XA_XPROP_RESPONSE || event.xproperty.state != PropertyNewValue)
      continue;

    std::string reply;
    // Reading also deletes the response, which leaves the property free for the next one.
    PropertyRead read = ReadText(dpy, window, XA_XPROP_RESPONSE, True, &reply);
    if (read == kPropFailed) {
      fprintf(stderr, "%s: failed reading %s from window 0x%0x.\n", progname,
              XPROP_RESPONSE_PROP.c_str(), (unsigned)window);
      return kXPStatusFailed;
    }
    if (read != kPropText || reply.empty()) {
      fprintf(stderr, "%s: invalid data on %s property of window 0x%0x.\n", progname,
              XPROP_RESPONSE_PROP.c_str(), (unsigned)window);
      return kXPStatusFailed;
    }
    switch (reply[0]) {
      case '1':  // more follows
        fprintf(stderr, "%s: %s\n", progname, ReplyText(reply));
        // A progress reply renews the full time allowance; the continue goes back to the outer
        // loop to wait for the next reply.
        deadline = Deadline();
        continue;
      case '2':
        // Any code starting with 2 is success, but one other than 200 also has its text printed.
        if (reply.compare(0, 3, "200") != 0) fprintf(stderr, "%s: %s\n", progname, ReplyText(reply));
        return kXPStatusOK;
      case '3':
        fprintf(stderr, "%s: internal error: server wants more information?  (%s)\n", progname,
                reply.c_str());
        return kXPStatusMoreInfo;
      case '4':
      case '5':
        fprintf(stderr, "%s: %s\n", progname, ReplyText(reply));
        return reply[0] == '4' ? kXPStatusRefused : kXPStatusBrowserError;
      default:
        fprintf(stderr, "%s: unrecognised %s from window 0x%x: %s\n", progname,
                XPROP_RESPONSE_PROP.c_str(), (unsigned)window, reply.c_str());
        return kXPStatusFailed;
    }
  }
}

void xprop_remote_free_lock(Display *dpy, Window window) {
  Danger danger(dpy);
  std::string text;
  // The read and the delete are one request, so no other client can change the lock between them.
  PropertyRead read = ReadText(dpy, window, XA_XPROP_LOCK, True, &text);
  if (read == kPropFailed) {
    fprintf(stderr, "%s: unable to read and delete %s property\n", progname,
            XPROP_LOCK_PROP.c_str());
  } else if (read != kPropText || text.empty()) {
    fprintf(stderr, "%s: invalid data on %s of window 0x%x.\n", progname,
            XPROP_LOCK_PROP.c_str(), (unsigned)window);
  } else if (text != LockData()) {
    fprintf(stderr, "%s: %s was stolen!  Expected \"%s\", saw \"%s\"!\n", progname,
            XPROP_LOCK_PROP.c_str(), LockData(), text.c_str());
  }
}
