// The stand-in browser xpbrowser, tested as the browser it stands for: a
// client of its own here speaks the X-property remote control to it on a
// private X server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "Harness.h"
#include "StandInBrowser.h"

namespace {

using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// A client of the protocol, written from the protocol alone.
class Client {
 public:
  // The prefix is joined to fixed endings, so "X_" gives X_VERSION, X_LOCK and so on. Passing
  // False creates atoms that do not exist yet, so a client may be made before any browser has
  // started.
  Client(const std::string &display, const std::string &prefix = "_MOZILLA_") {
    dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return;
    version = XInternAtom(dpy, (prefix + "VERSION").c_str(), False);
    lock = XInternAtom(dpy, (prefix + "LOCK").c_str(), False);
    command = XInternAtom(dpy, (prefix + "COMMAND").c_str(), False);
    response = XInternAtom(dpy, (prefix + "RESPONSE").c_str(), False);
  }
  ~Client() {
    if (dpy != nullptr) XCloseDisplay(dpy);
  }

  // The property as text; "<none>" when absent.
  std::string property(Window w, Atom atom, Bool remove = False) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so up to 256 KiB is read. With remove set, the server
    // deletes the property in the same request that reads it, and no other client can write
    // between the two.
    if (XGetWindowProperty(dpy, w, atom, 0, 65536, remove, XA_STRING, &type, &format, &items,
                           &after, &data) != Success)
      return "<failed>";
    std::string text = type == None ? "<none>" : std::string((const char *)data, items);
    if (data != nullptr) XFree(data);
    return text;
  }

  // The top-level windows that carry the version property.
  std::vector<Window> browsers() {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    // Lists the direct children of the root, mapped or not, which is how a browser started with
    // -unmapped is still found.
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; i++)
      if (property(children[i], version) != "<none>") found.push_back(children[i]);
    if (children != nullptr) XFree(children);
    return found;
  }

  // The next event of the window within ms; false when none came.
  bool next(Window w, XEvent *e, int ms) {
    // The deadline is fixed once, so wakeups for events that do not match cannot lengthen the
    // wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // Looks in Xlib's queue before polling: an event already read from the socket would not make
      // poll return.
      if (XCheckWindowEvent(dpy, w, PropertyChangeMask | StructureNotifyMask, e)) return true;
      long left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              Clock::now())
                      .count();
      if (left <= 0) return false;
      pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, (int)left);
      // Moves what has arrived from the socket into the queue without blocking, for the check at
      // the top of the loop.
      XEventsQueued(dpy, QueuedAfterReading);
    }
  }

  void watch(Window w) {
    XSelectInput(dpy, w, PropertyChangeMask | StructureNotifyMask);
    // The round trip makes sure the server has the new mask before the caller goes on; a change
    // made earlier than that would bring no event.
    XSync(dpy, False);
  }

  // Writes the command and reads (and deletes) up to `replies` replies,
  // each within ms; "<destroyed>" when the window went.
  Strings send(Window w, const std::string &text, int replies, int ms = 3000) {
    // Must come before the command is written, or a quick reply could be set before its event is
    // selected.
    watch(w);
    XChangeProperty(dpy, w, command, XA_STRING, 8, PropModeReplace,
                    (const unsigned char *)text.data(), (int)text.size());
    XFlush(dpy);
    Strings got;
    XEvent e;
    // The wait of ms starts again after every event, including the ones for this client's own
    // write of the command and for the browser's removal of it. When it runs out, the replies read
    // so far are returned, possibly none.
    while ((int)got.size() < replies && next(w, &e, ms)) {
      if (e.type == DestroyNotify) {
        got.push_back("<destroyed>");
        break;
      }
      // Reading a reply deletes it, which raises a further event for the same property. Testing
      // for a new value keeps that deletion from being counted as a second reply.
      if (e.xproperty.atom == response && e.xproperty.state == PropertyNewValue)
        got.push_back(property(w, response, True));
    }
    return got;
  }

  // Stays null when the display could not be opened, and the atoms then stay 0.
  Display *dpy = nullptr;
  Atom version = 0, lock = 0, command = 0, response = 0;
};

// The tests share one X server, started before the first and deleted after the last. Each test
// stops its browsers before it returns, so a later test that lists the browsers finds just its
// own.
class XPBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new harness::PrivateXvfb(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A fatal failure here makes googletest skip the test body, which could not run without a
  // display.
  void SetUp() override { ASSERT_TRUE(server->started()); }
  static std::string display() { return server->display(); }

  static harness::PrivateXvfb *server;
};

harness::PrivateXvfb *XPBrowser::server;

TEST_F(XPBrowser, ItsWindowCarriesTheVersionAndItsStartingPagesAreRecorded) {
  StandInBrowser browser(display(), {"x://first", "x://second"});
  ASSERT_NE(0u, browser.window()) << browser.output();
  Client client(display());
  // Comparing whole lists also shows that no second window carries the version property.
  EXPECT_EQ(std::vector<Window>{browser.window()}, client.browsers());
  EXPECT_EQ("4.08 (xpbrowser)", client.property(browser.window(), client.version));
  EXPECT_EQ("<none>", client.property(browser.window(), client.lock));
  XClassHint hint;
  ASSERT_TRUE(XGetClassHint(client.dpy, browser.window(), &hint));
  EXPECT_STREQ("XPBrowser", hint.res_class);
  // Xlib allocates the two strings separately and leaves both to the caller.
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ((Strings{"start x://first", "start x://second"}), browser.record());
}

TEST_F(XPBrowser, CommandsAreAnsweredAsScriptedAndRecorded) {
  // One row is one browser run: args script its replies, commands are sent in order, and the
  // answers to all of them are gathered in one list. With a single "-reply" and two commands, the
  // first gets the scripted text and the second the default.
  struct Case {
    const char *title;
    Strings args;
    Strings commands;
    int replies;  // asked for per command
    Strings answered;
    Strings record;
  } cases[] = {
      {"plain open", {}, {"openURL(x://a/b)"}, 1, {"200 executed command: openURL(x://a/b)"},
       {"open x://a/b"}},
      {"other command", {}, {"ping()"}, 1, {"501 unrecognised command: ping()"},
       {"command ping()"}},
      {"progress then the final reply", {"-reply", "101 loading", "-reply", "200 done"},
       {"openURL(x://p)"}, 2, {"101 loading", "200 done"}, {"open x://p"}},
      {"a script that ends on progress is finished by the default", {"-reply", "102 wait"},
       {"openURL(x://w)"}, 2, {"102 wait", "200 executed command: openURL(x://w)"},
       {"open x://w"}},
      {"script, then the default", {"-reply", "500 refused"},
       {"openURL(x://1)", "openURL(x://2)"}, 1,
       {"500 refused", "200 executed command: openURL(x://2)"}, {"open x://1", "open x://2"}},
      {"short replies are sent as they are", {"-reply", "2", "-reply", ""},
       {"openURL(x://s)", "openURL(x://t)"}, 1, {"2", ""}, {"open x://s", "open x://t"}},
      {"no answer", {"-reply", "@none"}, {"openURL(x://q)"}, 1, {}, {"open x://q"}},
      {"a URL with a newline and a backslash", {}, {"openURL(x://a\nb\\c)"}, 1,
       {"200 executed command: openURL(x://a\nb\\c)"}, {"open x://a\\nb\\\\c"}},
  };
  // A new browser for each row starts with an unused script and an empty record.
  for (const Case &c : cases) {
    StandInBrowser browser(display(), c.args);
    ASSERT_NE(0u, browser.window()) << c.title << ": " << browser.output();
    Client client(display());
    Strings answered;
    for (const std::string &command : c.commands) {
      // Where no answer is expected the wait always runs to its end, so it is kept to 500 ms.
      Strings got = client.send(browser.window(), command, c.replies, c.answered.empty() ? 500 : 3000);
      answered.insert(answered.end(), got.begin(), got.end());
      // The browser takes the command away as it reads it.
      EXPECT_EQ("<none>", client.property(browser.window(), client.command)) << c.title;
    }
    EXPECT_EQ(c.answered, answered) << c.title;
    EXPECT_EQ(c.record, browser.record()) << c.title;
  }
  StandInBrowser browser(display());
  Client client(display());
  client.send(browser.window(), "openURL(x://a\nb\\c)", 1);
  // The record holds the newline and the backslash in escaped form, as the last row above shows;
  // opened() has to give back the URL as it was sent.
  EXPECT_EQ(Strings{"x://a\nb\\c"}, browser.opened());
}

TEST_F(XPBrowser, ItHoldsTheLockAsAnotherClientWould) {
  Client client(display());
  {
    // The inner scope stops this browser before the next one starts with other lock options.
    StandInBrowser browser(display(), {"-lock", "held:300"});
    ASSERT_NE(0u, browser.window());
    std::string holder = client.property(browser.window(), client.lock);
    EXPECT_EQ(0u, holder.find("pid")) << holder;
    EXPECT_NE(std::string::npos, holder.find('@')) << holder;
    client.watch(browser.window());
    XEvent e;
    bool deleted = false;
    // Passes over other events of the window until the lock property is deleted, or until 3 s go
    // by without any event.
    while (!deleted && client.next(browser.window(), &e, 3000))
      deleted = e.type == PropertyNotify && e.xproperty.atom == client.lock &&
                e.xproperty.state == PropertyDelete;
    EXPECT_TRUE(deleted);
  }
  StandInBrowser forGood(display(), {"-lock", "held"});
  // Longer than the 300 given to the first browser, so a lock still present now was not let go
  // after that time.
  usleep(500 * 1000);
  EXPECT_EQ(0u, client.property(forGood.window(), client.lock).find("pid"));
}

TEST_F(XPBrowser, ItEndsWhenItsWindowIsClosedOrAsScripted) {
  Client client(display());
  StandInBrowser closed(display());
  ASSERT_NE(0u, closed.window());
  CloseWindow(client.dpy, closed.window());
  // Waits for the exit before reading the output, so whatever the process wrote is in the file by
  // then.
  EXPECT_TRUE(closed.ended(5000));
  EXPECT_EQ("", closed.output());

  StandInBrowser destroying(display(), {"-reply", "@destroy"});
  ASSERT_NE(0u, destroying.window());
  // The window goes instead of a reply, and send() reports the DestroyNotify as "<destroyed>".
  EXPECT_EQ(Strings{"<destroyed>"}, client.send(destroying.window(), "openURL(x://d)", 1));
  EXPECT_TRUE(destroying.ended(5000));
  // Both browsers have exited, so the shared display must have no window with the version property
  // left.
  EXPECT_TRUE(client.browsers().empty());
}

TEST_F(XPBrowser, PropertyNamesAndUnmappedStartAreOptions) {
  StandInBrowser browser(display(), {"-version-property", "X_VERSION", "-lock-property", "X_LOCK",
                                     "-command-property", "X_COMMAND", "-response-property",
                                     "X_RESPONSE", "-version", "9", "-unmapped"});
  ASSERT_NE(0u, browser.window());
  Client usual(display());
  // The window exists, but its version is under another name, so a client using the default prefix
  // does not see it.
  EXPECT_TRUE(usual.browsers().empty());
  Client renamed(display(), "X_");
  EXPECT_EQ(std::vector<Window>{browser.window()}, renamed.browsers());
  EXPECT_EQ("9", renamed.property(browser.window(), renamed.version));
  EXPECT_EQ(Strings{"200 executed command: openURL(x://r)"},
            renamed.send(browser.window(), "openURL(x://r)", 1));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(renamed.dpy, browser.window(), &attributes));
  EXPECT_EQ(IsUnmapped, attributes.map_state);
}

TEST_F(XPBrowser, CommandLineMistakesGiveTheUsage) {
  // The three are a bad value, a missing value and an unknown option. args is a copy, and after
  // the program name is put in front args[1] is the option that labels a failure.
  for (Strings args : {Strings{"-lock", "sometimes"}, Strings{"-reply"}, Strings{"-zoom"}}) {
    args.insert(args.begin(), XPBROWSER);
    // Run directly because StandInBrowser waits for a window and discards the exit status, which
    // is what is checked here.
    harness::ChildResult r = harness::runChild(args, {"DISPLAY=" + display()}, 10);
    EXPECT_TRUE(r.exited) << args[1];
    EXPECT_EQ(2, r.exitCode) << args[1];
    EXPECT_NE(std::string::npos, r.output.find("usage: xpbrowser")) << r.output;
  }
}

}  // namespace
