// The Netscape driver against the stand-in browser, a separate process on
// the test's own X server: finding it, the lock, the command and its
// replies, starting a browser when none answers, and what the driver must
// leave as it found it (other events, grabs, the error handler).

#include "PluginFixture.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "PIMain.h"
#include "StandInBrowser.h"
#include "TestFiles.h"
#include "mdDialog.h"
#include "mdNetscape.h"
#include "miDrvr.h"
#include "miPI.h"

namespace {

using Strings = std::vector<std::string>;

// Compared whole with the alert text in launchQuestions, so a change of wording in the driver has
// to be made here too.
const char kLaunchQuestion[] = "Unable to contact the Netscape Browser. Do you wish to:";

// Writes into the resource database of the test shell's screen, which outlives a single test. A
// later line with the same specifier replaces the earlier value, so SetUp can put its own values
// again before each start.
void PutResource(const std::string &line) {
  XrmDatabase db = XtScreenDatabase(XtScreen(TestTop()));
  XrmPutLineResource(&db, line.c_str());
}

// A newline at the end adds no empty entry: "a\nb\n" gives two lines. Empty text gives an empty
// list, which is how a silent driver compares equal to {}.
Strings Lines(const std::string &text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// DISPLAY must be set, since a std::string cannot be built from null. Inside this namespace the
// name hides Xlib's type, which is why that type is written ::Display here.
std::string Display() { return getenv("DISPLAY"); }

// The error handler in force, read without changing it.
XErrorHandler CurrentErrorHandler() {
  // Xlib offers no getter, but setting a handler returns the one it replaces. Null puts the
  // default handler in force until the next line restores the old one; no request is made in
  // between.
  XErrorHandler handler = XSetErrorHandler(nullptr);
  XSetErrorHandler(handler);
  return handler;
}

// Whether another client can use the server now: a grab left behind would
// keep its round trip from ending.
bool ServerIsFree() {
  // The child opens a connection of its own, because an Xlib connection inherited through a fork
  // cannot be shared with the parent. The name is captured by value for it.
  std::string display = Display();
  harness::ChildResult r = harness::runForked(
      [display] {
        ::Display *d = XOpenDisplay(display.c_str());
        if (d == nullptr) return std::string("no display");
        XSync(d, False);
        XCloseDisplay(d);
        return std::string("free");
      },
      5);
  // A child still blocked after the 5 second limit and one that could not open the display both
  // count as not free.
  return !r.timedOut && r.output == "free";
}

class Netscape : public ::testing::Test {
 protected:
  // The environment variable and the resources are set before start(), so that the plug-in is
  // initialised with them in place. The launch script inherits LAUNCH_RECORD and writes its record
  // to that file.
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    launched = dir + "/launched";
    setenv("LAUNCH_RECORD", launched.c_str(), 1);
    PutResource(std::string("Netlace*selectedBrowser: ") + LAUNCH_RECORDER);
    PutResource("Netlace*selectedDriver: Netscape");
    PutResource("Netlace*xpdriver.timeout: 10");
    start();
  }

  void TearDown() override {
    host.reset();
    // The preferences test points NETLACE at a file of its own; resetting it here keeps that path
    // from carrying over to the next test in this process.
    setenv("NETLACE", "", 1);
  }

  // Also called in mid-test to load the plug-in again with other settings; doc and rock then
  // belong to the new viewer, and earlier copies must not be used. A failed ASSERT returns from
  // this function only, not from the test that called it.
  void start() {
    // Without this the assignment below would construct the second viewer while the first one
    // still exists.
    host.reset();
    host = std::make_unique<folioma::ViewerHost>();
    doc = host->docs.newDocument();
    ASSERT_TRUE(host->start({NETLACE_SO}));
    ASSERT_NE(nullptr, WDGetCurrent());
    ASSERT_STREQ("Netscape", WDGetCurrent()->name);
    // The cast holds only for this driver's rock, hence the check of the name just before it.
    rock = (NetscapeRock *)WDGetCurrent()->rock;
  }

  // Follows the URL with the launch questions answered in turn; what the
  // driver wrote on standard error comes back in `said`, with the browser's
  // window as W and the lock holder's text as HOLDER.
  bool follow(const std::string &url, std::deque<int16_t> answers, Strings *said,
              Window window = 0) {
    // Both lists are replaced, so answers left over from an earlier call are not used and
    // launchQuestions counts this call's alerts alone.
    host->alertReplies = answers;
    host->alerts.clear();
    testing::internal::CaptureStderr();
    bool result = mdNetscapeFollowLink(rock, doc, url.c_str(), nullptr);
    std::string text = testing::internal::GetCapturedStderr();
    // Window ids differ from run to run, so they are replaced to allow fixed expected lines. With
    // no window given there is no id to look for.
    if (window != 0) {
      char id[32];
      snprintf(id, sizeof id, "0x%lx", (unsigned long)window);
      text = std::regex_replace(text, std::regex(id), "W");
    }
    // The match ends at a space or semicolon, so "locked by pid123@host; waiting..." becomes
    // "locked by HOLDER; waiting..." with the punctuation kept.
    text = std::regex_replace(text, std::regex("pid[0-9]+@[^ ;]*"), "HOLDER");
    *said = Lines(text);
    return result;
  }

  // Checks the alerts while counting them, so an alert of another kind fails here too. The button
  // order gives the answers their meaning: 1 is Launch, 2 Cancel, 3 Try Again.
  size_t launchQuestions() {
    size_t n = 0;
    for (const folioma::AlertRecord &alert : host->alerts) {
      EXPECT_EQ(kLaunchQuestion, alert.text);
      EXPECT_EQ(kFVIconNote, alert.icon);
      EXPECT_EQ((Strings{"Launch", "Cancel", "Try Again"}),
                (Strings{alert.buttons[0], alert.buttons[1], alert.buttons[2]}));
      n++;
    }
    return n;
  }

  // What the launch script recorded, waiting for a start that is on its way.
  Strings launches(bool expected) {
    // The script's "end" line marks a complete record. A start that is expected gets up to 5
    // seconds to write it; otherwise the file is looked at without waiting.
    Strings lines = harness::waitForFileLine(launched, "end", expected ? 5000 : 0);
    // Removed so that the next scenario does not read this one's record.
    unlink(launched.c_str());
    return lines;
  }

  std::unique_ptr<folioma::ViewerHost> host;
  FVDoc doc = 0;
  NetscapeRock *rock = nullptr;
  TempDir temp{"netlace-netscape"};
  // Has to stay below temp: members are initialised in the order of declaration, and dir copies
  // its path.
  std::string dir = temp.path(), launched;
};

struct Scenario {
  const char *title;
  bool browser;  // a stand-in browser runs
  Strings args;  // its options
  std::deque<int16_t> answers;  // to the launch question: 1 Launch, 2 Cancel, 3 Try Again
  // A progress reply starts the limit again: four replies 700 ms apart take about 2.8 seconds in
  // all and still pass with a limit of 2.
  int timeout;   // seconds the lock and each reply are waited for
  bool result;
  // Written with W and HOLDER in place, as follow() returns it. The code and the space after it
  // are cut from a reply: "500 not today" gives "not today", and "50", being shorter than that,
  // gives nothing after the prefix.
  Strings said;  // on standard error
  // Independent of result: a browser that refuses, or does not answer at all, has still received
  // the command.
  bool opened;   // the browser recorded the URL
  bool launched;  // the launch script ran with the URL
  size_t questions;
};

const char kURL[] = "http://www.vorel.com/netlace/";

TEST_F(Netscape, Scenarios) {
  const Scenario scenarios[] = {
      {"a free browser opens the URL", true, {}, {}, 10, true, {}, true, false, 0},
      {"a held lock is waited for", true, {"-lock", "held:1500"}, {}, 10, true,
       {"Netlace: window W is locked by HOLDER; waiting...", "Netlace: obtained lock."}, true,
       false, 0},
      {"a lock that is never released ends the wait", true, {"-lock", "held"}, {2}, 1, false,
       {"Netlace: window W is locked by HOLDER; waiting...",
        "Netlace: window W is still locked by HOLDER after 1 seconds; giving up."},
       false, false, 1},
      {"a refusal", true, {"-reply", "500 not today"}, {}, 10, false, {"Netlace: not today"},
       true, false, 0},
      {"a refusal of fewer than 4 characters", true, {"-reply", "50"}, {}, 10, false,
       {"Netlace: "}, true, false, 0},
      {"a success of 1 character", true, {"-reply", "2"}, {}, 10, true, {"Netlace: "}, true,
       false, 0},
      {"progress replies, then the final one", true,
       {"-reply", "101 loading", "-reply", "1", "-reply", "200 done"}, {}, 10, true,
       {"Netlace: loading", "Netlace: "}, true, false, 0},
      // Each reply comes well within the limit (a busy machine delays one
      // by a good part of a second), all of them together take longer: a
      // progress reply gives the browser the whole limit again.
      {"progress replies spread over more than the limit", true,
       {"-reply-delay", "700", "-reply", "101 fetching", "-reply", "102 reading", "-reply",
        "103 drawing", "-reply", "200 shown"},
       {}, 2, true, {"Netlace: fetching", "Netlace: reading", "Netlace: drawing"}, true, false, 0},
      {"the browser wants more", true, {"-reply", "301 which window?"}, {}, 10, false,
       {"Netlace: internal error: server wants more information?  (301 which window?)"}, true,
       false, 0},
      {"a reply without a code", true, {"-reply", "OK"}, {}, 10, false,
       {"Netlace: unrecognised _MOZILLA_RESPONSE from window W: OK"}, true, false, 0},
      {"an empty reply", true, {"-reply", ""}, {}, 10, false,
       {"Netlace: invalid data on _MOZILLA_RESPONSE property of window W."}, true, false, 0},
      {"no reply", true, {"-reply", "@none"}, {2}, 1, false,
       {"Netlace: window W did not answer within 1 seconds."}, true, false, 1},
      {"no reply, then a browser launched", true, {"-reply", "@none"}, {1}, 1, true,
       {"Netlace: window W did not answer within 1 seconds."}, true, true, 1},
      {"the window goes instead of answering", true, {"-reply", "@destroy"}, {}, 10, false,
       {"Netlace: window W unexpectedly destroyed."}, true, false, 0},
      {"no browser: Launch", false, {}, {1}, 10, true, {}, false, true, 1},
      {"no browser: Cancel", false, {}, {2}, 10, false, {}, false, false, 1},
      {"no browser: Try Again, then Cancel", false, {}, {3, 2}, 10, false, {}, false, false, 2},
      {"no browser: the question closed", false, {}, {0}, 10, false, {}, false, false, 1},
  };
  for (const Scenario &s : scenarios) {
    // Belongs to one pass of the loop, so its browser is gone before the next row, and rows
    // without a browser find none.
    std::unique_ptr<StandInBrowser> browser;
    if (s.browser) {
      browser = std::make_unique<StandInBrowser>(Display(), s.args);
      ASSERT_NE(0u, browser->window()) << s.title << ": " << browser->output();
    }
    // Taken before the link is followed, to be compared afterwards: the driver has to put back
    // whatever handler it found, on its failing paths as well.
    XErrorHandler viewerHandler = CurrentErrorHandler();
    XPROP_TIMEOUT = s.timeout;  // as the resource sets it; short where it runs out
    Strings said;
    EXPECT_EQ(s.result, follow(kURL, s.answers, &said, browser ? browser->window() : 0))
        << s.title;
    EXPECT_EQ(s.said, said) << s.title;
    EXPECT_EQ(s.questions, launchQuestions()) << s.title;
    if (browser) {
      EXPECT_EQ(s.opened ? Strings{kURL} : Strings{}, browser->opened()) << s.title;
    }
    EXPECT_EQ(s.launched ? (Strings{"DISPLAY " + Display(), std::string("arg ") + kURL, "end"})
                         : Strings{},
              launches(s.launched))
        << s.title;
    EXPECT_EQ(viewerHandler, CurrentErrorHandler()) << s.title;
    EXPECT_TRUE(ServerIsFree()) << s.title;
  }
}

// The lock is given back after every command: a second link to the same
// browser finds it free and waits for nothing.
TEST_F(Netscape, EachLinkGivesTheLockBackForTheNext) {
  StandInBrowser browser(Display());
  ASSERT_NE(0u, browser.window()) << browser.output();
  // A lock left behind by one link would make the next one print its waiting lines and give up
  // after a second, instead of passing in silence.
  XPROP_TIMEOUT = 1;
  ::Display *dpy = XtDisplay(TestTop());
  Atom lock = XInternAtom(dpy, "_MOZILLA_LOCK", False);
  auto lockHeld = [&] {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(dpy, browser.window(), lock, 0, 64, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    // The server reports type None just when the property does not exist, so a lock that is
    // present but empty still counts as held.
    return type != None;
  };
  Strings urls = {"http://one.example/", "http://two.example/", "http://three.example/"};
  for (const std::string &url : urls) {
    Strings said;
    EXPECT_TRUE(follow(url, {}, &said, browser.window())) << url;
    EXPECT_EQ(Strings{}, said) << url;
    EXPECT_FALSE(lockHeld()) << url;
  }
  EXPECT_EQ(urls, browser.opened());
}

TEST_F(Netscape, AHostileURLIsOneWordToTheShellAndToTheBrowser) {
  // Holds both kinds of quote, a semicolon, $(), backquotes, && and a pipe. Each touch names its
  // own file, so a file that appears tells which construct a shell took as syntax.
  std::string url = "x://h/a'b\" c;touch " + dir + "/ran1;$(touch " + dir + "/ran2)`touch " +
                    dir + "/ran3`&&touch " + dir + "/ran4|x";
  Strings said;
  EXPECT_TRUE(follow(url, {1}, &said));
  // The first link finds no browser and goes through the launch script; the second goes to a
  // running browser as a command. The same text must arrive whole by both ways.
  EXPECT_EQ((Strings{"DISPLAY " + Display(), "arg " + url, "end"}), launches(true));
  StandInBrowser browser(Display());
  EXPECT_TRUE(follow(url, {}, &said));
  EXPECT_EQ(Strings{url}, browser.opened());
  // A command started in the background could still be running, so it gets a moment before the
  // files are declared absent.
  usleep(200 * 1000);
  for (const char *name : {"ran1", "ran2", "ran3", "ran4"})
    EXPECT_NE(0, access((dir + "/" + name).c_str(), F_OK)) << name;
}

TEST_F(Netscape, TheClientWindowInsideAWindowManagersFrameIsTheOneSpokenTo) {
  StandInBrowser browser(Display());
  ASSERT_NE(0u, browser.window());
  // The test acts as a reparenting window manager would.
  ::Display *wm = XOpenDisplay(Display().c_str());
  Window root = DefaultRootWindow(wm);
  Window frame = XCreateSimpleWindow(wm, root, 10, 10, 600, 300, 0, 0, 0);
  Window inner = XCreateSimpleWindow(wm, frame, 0, 20, 600, 280, 0, 0, 0);
  XReparentWindow(wm, browser.window(), inner, 0, 0);
  Atom wmState = XInternAtom(wm, "WM_STATE", False);
  // Xlib takes format 32 data as an array of long, even where a long has 64 bits.
  long state[2] = {NormalState, None};
  XChangeProperty(wm, browser.window(), wmState, wmState, 32, PropModeReplace,
                  (unsigned char *)state, 2);
  // A client window that is no browser, as deep but in a later subtree:
  // the search goes depth-first in the frame's order.
  Window other = XCreateSimpleWindow(wm, frame, 0, 0, 10, 10, 0, 0, 0);
  Window decoy = XCreateSimpleWindow(wm, other, 0, 0, 10, 10, 0, 0, 0);
  XChangeProperty(wm, decoy, wmState, wmState, 32, PropModeReplace, (unsigned char *)state, 2);
  // The driver looks from another connection, so the server must have carried out the whole
  // arrangement first.
  XSync(wm, False);

  Strings said;
  EXPECT_TRUE(follow(kURL, {}, &said));
  EXPECT_EQ(Strings{kURL}, browser.opened());
  EXPECT_EQ(browser.window(), rock->window);
  // Destroys the windows inside it too, the browser's among them, so this has to follow the
  // checks.
  XDestroyWindow(wm, frame);
  XCloseDisplay(wm);
}

TEST_F(Netscape, FrontMapsAndRaisesTheBrowserOrStartsOneWithAnEmptyURL) {
  {
    StandInBrowser browser(Display(), {"-unmapped"});
    ASSERT_NE(0u, browser.window());
    host->alerts.clear();
    mdNetscapeFront(rock);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(XtDisplay(TestTop()), browser.window(), &attributes));
    // Viewable means that the window and its ancestors are all mapped, which a window started
    // unmapped reaches only if the call maps it.
    EXPECT_EQ(IsViewable, attributes.map_state);
    EXPECT_TRUE(host->alerts.empty());
  }
  struct Case {
    std::deque<int16_t> answers;
    Strings launched;
  } cases[] = {
      {{1}, {"DISPLAY " + Display(), "arg ", "end"}},
      {{3, 2}, {}},
  };
  for (const Case &c : cases) {
    host->alertReplies = c.answers;
    host->alerts.clear();
    mdNetscapeFront(rock);
    // One question is used up per answer: Try Again then Cancel asks twice and launches nothing.
    EXPECT_EQ(c.answers.size(), launchQuestions());
    EXPECT_EQ(c.launched, launches(!c.launched.empty()));
  }
}

TEST_F(Netscape, WaitsLeaveTheViewersOtherEventsQueued) {
  // The held lock and the progress reply make the driver wait at both places where it could
  // swallow an event meant for the viewer.
  StandInBrowser browser(Display(), {"-lock", "held:300", "-reply", "101 loading"});
  ASSERT_NE(0u, browser.window());
  ::Display *dpy = XtDisplay(TestTop());
  Window own = XtWindow(mdShell());
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = own;
  message.xclient.message_type = XA_STRING;
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1234;
  // With an empty event mask the event goes to the client that created the window, here the
  // viewer's own connection.
  XSendEvent(dpy, own, False, NoEventMask, &message);
  // The round trip brings the message into the local queue before the driver starts waiting; False
  // keeps queued events, where True would discard them.
  XSync(dpy, False);

  Strings said;
  EXPECT_TRUE(follow(kURL, {}, &said));
  EXPECT_EQ("Netlace: loading", said.back());
  EXPECT_TRUE(host->alerts.empty());
  XEvent queued;
  // Takes the message out of the queue if it is there and does not block if it is not.
  ASSERT_TRUE(XCheckTypedWindowEvent(dpy, own, ClientMessage, &queued));
  EXPECT_EQ(1234, queued.xclient.data.l[0]);
}

// A global because an X error handler is a plain function that is passed no data of the caller's.
int gViewerErrors;
int CountError(::Display *, XErrorEvent *) {
  gViewerErrors++;
  return 0;
}

TEST_F(Netscape, RequestsOnAVanishedWindowNeverReachTheViewersErrorHandler) {
  ::Display *other = XOpenDisplay(Display().c_str());
  // Created and destroyed on a second connection, which leaves an id that was valid once and now
  // names nothing. The round trips make sure of that before the driver uses it.
  Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  XSync(other, False);
  XDestroyWindow(other, gone);
  XSync(other, False);
  XCloseDisplay(other);

  gViewerErrors = 0;
  XErrorHandler previous = XSetErrorHandler(CountError);
  // Filled in by hand because WWWNetscapeOpenURL is called directly here, with no search before it
  // to find a window.
  rock->display = XtDisplay(TestTop());
  rock->window = gone;
  testing::internal::CaptureStderr();
  EXPECT_EQ(kXPStatusFailed, WWWNetscapeOpenURL(rock, kURL));
  std::string said = testing::internal::GetCapturedStderr();
  // X errors arrive asynchronously; the round trip delivers late ones to CountError before the
  // count is checked.
  XSync(XtDisplay(TestTop()), False);
  EXPECT_EQ(0, gViewerErrors);
  EXPECT_EQ(CountError, CurrentErrorHandler());
  EXPECT_NE(std::string::npos, said.find("unexpectedly destroyed")) << said;
  // The stale id is dropped, so it has to be set again for the second half of the test.
  EXPECT_EQ(0u, rock->window);
  EXPECT_TRUE(ServerIsFree());

  // A known window that went is searched for again, quietly.
  rock->window = gone;
  EXPECT_FALSE(WWWNetscapeIsUp(rock));
  XSync(XtDisplay(TestTop()), False);
  EXPECT_EQ(0, gViewerErrors);
  XSetErrorHandler(previous);
}

TEST_F(Netscape, PropertyNamesAndTheTimeLimitComeFromThePreferencesFile) {
  std::string prefs = dir + "/prefs";
  WriteFile(prefs,
            "Netlace*xpdriver.versionProperty: X_VERSION\n"
            "Netlace*xpdriver.lockProperty: X_LOCK\n"
            "Netlace*xpdriver.commandProperty: X_COMMAND\n"
            "Netlace*xpdriver.responseProperty: X_RESPONSE\n"
            "Netlace*xpdriver.timeout: 7\n");
  setenv("NETLACE", prefs.c_str(), 1);
  // SetUp has already started a viewer with the usual settings; the new one is started after
  // NETLACE is set, and its limit of 7 replaces the 10 that SetUp put.
  start();
  EXPECT_EQ(7, XPROP_TIMEOUT);

  // Answers to the usual property names only, so it must be passed over although it is running.
  StandInBrowser usual(Display());
  StandInBrowser renamed(Display(), {"-version-property", "X_VERSION", "-lock-property", "X_LOCK",
                                     "-command-property", "X_COMMAND", "-response-property",
                                     "X_RESPONSE", "-reply", "OK"});
  Strings said;
  EXPECT_FALSE(follow(kURL, {}, &said, renamed.window()));
  // A reply without a code is used because its message quotes the response property, which shows
  // that the renamed one was read.
  EXPECT_EQ(Strings{"Netlace: unrecognised X_RESPONSE from window W: OK"}, said);
  EXPECT_EQ(Strings{kURL}, renamed.opened());
  EXPECT_TRUE(usual.opened().empty());
}

}  // namespace
