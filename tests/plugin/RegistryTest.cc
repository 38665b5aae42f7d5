// The web-driver registry and web progress, driven through the exported
// table the way other plug-ins use them.

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "NLHFT.h"
#include "PIMain.h"
#include "PluginFixture.h"
#include "miDrvr.h"
#include "miPI.h"

namespace {

using Strings = std::vector<std::string>;

Strings gCalls;  // what the fake drivers were asked, in order

// A driver that accepts the browser paths containing its word (every path
// when it has none), answers a follow with its result and notes the cursor
// it saw; one that re-enters opens a URL from inside its own follow.
struct FakeDriver {
  std::string name;
  uint32_t kind = 0;
  uint16_t result = 1;
  std::string word;
  bool reenter = false;
  WebDriverProcs procs = {};
};

HFT gTable;
folioma::ViewerHost *gHost;

// A null path, which means that no browser is set, is accepted just by a driver without a word.
ASBool FakeSupports(void *rock, const char *path) {
  FakeDriver *d = (FakeDriver *)rock;
  return d->word.empty() || (path != nullptr && strstr(path, d->word.c_str()) != nullptr);
}

uint16_t FakeFollow(void *rock, FVDoc doc, const char *url, const char *post) {
  FakeDriver *d = (FakeDriver *)rock;
  gCalls.push_back(d->name + " follow " + url + (post ? std::string(" post ") + post : "") +
                   " under " + gHost->cursorName(gHost->currentCursor));
  if (d->reenter) {
    // Goes through the exported table, as a driver in another plug-in would. If the registry let
    // it in, this fake would call itself without end, since reenter stays set.
    uint16_t inner = HFT_PROC(gTable, kNLWWWOpenURLSEL, NLWWWOpenURLProc)(doc, "x://inner", nullptr);
    gCalls.push_back("inner " + std::to_string(inner));
  }
  return d->result;
}

ASBool FakeBecome(void *rock, ASBool on) {
  gCalls.push_back(((FakeDriver *)rock)->name + (on ? " on" : " off"));
  return true;
}

void FakeFront(void *) {}

// The viewer with the plug-in loaded and its table exported, stopped
// before initialisation so that drivers can register first.
class Registry : public ::testing::Test {
 protected:
  // Called by googletest and also by tests that reload the plug-in within a loop, so the steps
  // here must work again on the same host: the calls are cleared and the table is looked up anew
  // after each load.
  void SetUp() override {
    // A saved driver name that no driver here has: the registry's own
    // choice decides.
    XrmDatabase db = XtScreenDatabase(XtScreen(TestTop()));
    XrmPutLineResource(&db, "Netlace*selectedDriver: Lynx");
    gCalls.clear();
    gHost = &host;
    doc = host.docs.newDocument();
    ASSERT_TRUE(host.load(NETLACE_SO));
    host.exportTables();
    host.importAndRegister();
    gTable = host.findHFT("NetLace", 1);
    ASSERT_NE(nullptr, gTable);
    // Each case starts from an empty registry: the built-in Netscape
    // driver, registered by now, goes.
    ASSERT_EQ(1, WDNumberOfDrivers());
    EXPECT_STREQ("Netscape", WDGetNth(0)->name);
    WDCleanUp();
  }

  // Must run before the host is unloaded. It may run twice, from a loop and from googletest, and
  // clearing borrowed makes the second run do nothing.
  void TearDown() override {
    if (gData != nullptr && borrowed) {
      gData->driverName = ownDriverName;
      gData->browserPath = ownBrowserPath;
    }
    borrowed = false;
  }

  // Points the saved settings at the test's own texts; TearDown puts the
  // plug-in's texts back so that its unload frees what it allocated.
  void setSaved(const char *driverName, const char *browserPath) {
    // Noted on the first call alone; a second call would otherwise take the test's text for the
    // plug-in's own and hand it back to be freed.
    if (!borrowed) {
      ownDriverName = gData->driverName;
      ownBrowserPath = gData->browserPath;
      borrowed = true;
    }
    gData->driverName = (char *)driverName;
    gData->browserPath = (char *)browserPath;
  }

  ASBool add(const char *name, uint32_t kind = 0, uint16_t result = 1, const char *word = "") {
    // Each driver has its own allocation, so the addresses given to the registry stay good when
    // the vector grows.
    drivers.push_back(std::make_unique<FakeDriver>());
    FakeDriver *d = drivers.back().get();
    d->name = name != nullptr ? name : "";
    d->kind = kind;
    d->result = result;
    d->word = word;
    d->procs = {0, kind, FakeSupports, FakeFollow, FakeBecome, FakeFront, nullptr, nullptr};
    // The name itself is passed, so a null reaches the registry although d->name is then empty.
    // The answer is nonzero when the driver was accepted.
    return HFT_PROC(gTable, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(name, d, &d->procs);
  }

  uint16_t open(const char *url, const char *post = nullptr) {
    return HFT_PROC(gTable, kNLWWWOpenURLSEL, NLWWWOpenURLProc)(doc, url, post);
  }

  Strings selectable() {
    Strings names;
    // Index 0 is the head: with Netscape registered and then NCSA the list is NCSA, Netscape.
    // Chained drivers do not appear, and one past the end gives null.
    for (uint16_t i = 0; i < WDNumberOfDrivers(); i++) names.push_back(WDGetNth(i)->name);
    EXPECT_EQ(nullptr, WDGetNth(WDNumberOfDrivers()));
    return names;
  }

  // Before the host: drivers outlive the unload that tells them they stop.
  std::vector<std::unique_ptr<FakeDriver>> drivers;
  folioma::ViewerHost host;
  FVDoc doc = 0;
  bool borrowed = false;
  char *ownDriverName = nullptr;
  char *ownBrowserPath = nullptr;
};

struct Registration {
  const char *name;
  bool chained;
  bool accepted;
};

struct Script {
  const char *title;
  std::vector<Registration> steps;
  Strings order;        // selectable drivers, head first
  const char *current;  // after initialisation
};

TEST_F(Registry, RegistrationScripts) {
  const Script scripts[] = {
      {"newest first", {{"Netscape", false, true}, {"NCSA", false, true}}, {"NCSA", "Netscape"}, "NCSA"},
      {"duplicate selectable name",
       {{"Netscape", false, true}, {"Netscape", false, false}}, {"Netscape"}, "Netscape"},
      {"chained shares a selectable name",
       {{"Netscape", false, true}, {"Netscape", true, true}}, {"Netscape"}, "Netscape"},
      {"chained names are never compared",
       {{"Chain", true, true}, {"Chain", true, true}}, {}, nullptr},
      {"no name", {{nullptr, false, false}, {"NCSA", false, true}}, {"NCSA"}, "NCSA"},
  };
  for (const Script &script : scripts) {
    // Order matters: the plug-in gets its own texts back, then unloads while the fakes still
    // exist, then the fakes go and a fresh plug-in is loaded. The first round discards the one
    // loaded before the loop.
    TearDown();
    host.unload();
    drivers.clear();
    SetUp();
    for (const Registration &step : script.steps)
      EXPECT_EQ(step.accepted, add(step.name, step.chained ? kWDChainedDriver : 0) != 0)
          << script.title;
    EXPECT_EQ(script.order, selectable()) << script.title;
    // Initialisation picks the current driver. The saved name, Lynx, fits none, so the newest
    // selectable driver is taken: NCSA when it came after Netscape.
    host.initialise();
    if (script.current == nullptr) {
      EXPECT_EQ(nullptr, WDGetCurrent()) << script.title;
      EXPECT_EQ(nullptr, WDGetDefault()) << script.title;
    } else {
      ASSERT_NE(nullptr, WDGetCurrent()) << script.title;
      EXPECT_STREQ(script.current, WDGetCurrent()->name) << script.title;
      EXPECT_EQ(WDGetDefault(), WDGetCurrent()) << script.title;
      // One call in all: the chosen driver is told once, with no other turned on and off on the
      // way. Where a chained Netscape shares the name, just one of the two is told.
      EXPECT_EQ(Strings{std::string(script.current) + " on"}, gCalls) << script.title;
    }
  }
  // A record that is absent is refused too.
  EXPECT_FALSE(HFT_PROC(gTable, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)("X", nullptr,
                                                                                  nullptr));
}

TEST_F(Registry, SetupPrefersTheSavedNameThenTheBrowserThenTheDefault) {
  ASSERT_TRUE(add("Netscape", 0, 1, "netscape"));
  ASSERT_TRUE(add("NCSA", 0, 1, "mosaic"));
  host.initialise();
  // NCSA, registered last, is the default. In the first case the path fits NCSA, yet the saved
  // name wins. In the next two no driver is called Lynx, so the path decides: /opt/netscape picks
  // Netscape although it is not the default. In the last two neither name nor path fits, and the
  // default is left.
  struct Case {
    const char *savedName;
    const char *savedPath;
    const char *chosen;
  } cases[] = {
      {"Netscape", "/opt/mosaic", "Netscape"},
      {"Lynx", "/opt/mosaic", "NCSA"},
      {"Lynx", "/opt/netscape", "Netscape"},
      {"", "/bin/lynx", "NCSA"},
      {"netscape", nullptr, "NCSA"},  // names are compared exactly
  };
  for (const Case &c : cases) {
    setSaved(c.savedName, c.savedPath);
    WWWSetupDriver();
    ASSERT_NE(nullptr, WDGetCurrent());
    EXPECT_STREQ(c.chosen, WDGetCurrent()->name) << c.savedName;
  }
}

TEST_F(Registry, ChainedDriversSeeTheURLFirstAndOneThatHandlesItEndsTheFollow) {
  // A 0 passes the URL to the next driver. With 0 and 7, NewChain ends the follow, so OldChain and
  // Current are not asked and 7 comes back; with two zeros the current driver's 5 does.
  struct Case {
    uint16_t olderChained, newerChained;
    Strings asked;
    uint16_t result;
  } cases[] = {
      {0, 0, {"NewChain", "OldChain", "Current"}, 5},
      {0, 7, {"NewChain"}, 7},
      {3, 0, {"NewChain", "OldChain"}, 3},
  };
  for (const Case &c : cases) {
    TearDown();
    host.unload();
    drivers.clear();
    SetUp();
    ASSERT_TRUE(add("Current", 0, 5));
    ASSERT_TRUE(add("OldChain", kWDChainedDriver, c.olderChained));
    ASSERT_TRUE(add("NewChain", kWDChainedDriver, c.newerChained));
    host.initialise();
    gCalls.clear();
    size_t mark = host.log.size();
    EXPECT_EQ(c.result, open("x://u", "data"));
    Strings asked;
    for (const std::string &name : c.asked) asked.push_back(name + " follow x://u post data under std1112");
    EXPECT_EQ(asked, gCalls);
    // Just the cursor lines of this open are compared. They show the old cursor read once, the
    // busy one set once and the old one put back, however many drivers were asked.
    Strings cursor;
    for (size_t i = mark; i < host.log.size(); i++)
      if (host.log[i].compare(0, 6, "cursor") == 0) cursor.push_back(host.log[i]);
    EXPECT_EQ((Strings{"cursor get arrow", "cursor std 1112", "cursor set std1112",
                       "cursor set arrow"}),
              cursor);
  }
}

TEST_F(Registry, AFollowStartedInsideAFollowReturnsZero) {
  ASSERT_TRUE(add("Current", 0, 5));
  drivers.back()->reenter = true;
  host.initialise();
  gCalls.clear();
  EXPECT_EQ(5, open("x://outer"));
  // Two entries: the inner open reached no driver and got 0, while the outer one still returned
  // its 5.
  EXPECT_EQ((Strings{"Current follow x://outer under std1112", "inner 0"}), gCalls);

  drivers.back()->reenter = false;  // the guard is down again afterwards
  EXPECT_EQ(5, open("x://again"));
  EXPECT_EQ("Current follow x://again under std1112", gCalls.back());

  WDSetCurrent(nullptr);
  // Cleared after the change of driver, so that a call made by the change itself is not counted.
  gCalls.clear();
  EXPECT_EQ(0, open("x://none"));
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(Registry, AppSpecifierOffersThePreferencesWhenNoBrowserIsSet) {
  host.initialise();
  auto spec = HFT_PROC(gTable, kNLGetAppSpecifierSEL, NLGetAppSpecifierProc);
  char path[] = "/usr/bin/browser";
  setSaved(gData->driverName, path);
  EXPECT_STREQ(path, spec(true));
  EXPECT_TRUE(host.alerts.empty());

  setSaved(gData->driverName, nullptr);
  EXPECT_EQ(nullptr, spec(false));
  EXPECT_TRUE(host.alerts.empty());

  // Replies count buttons from one, so 2 is the second button, No, and the function then returns
  // null, as it does when nobody is asked.
  host.alertReplies = {2};  // No
  EXPECT_EQ(nullptr, spec(true));
  ASSERT_EQ(1u, host.alerts.size());
  const folioma::AlertRecord &alert = host.alerts[0];
  EXPECT_EQ("A Web browser has not been specified. Do you want to configure the Netlace "
            "preferences?",
            alert.text);
  EXPECT_EQ(kFVIconCaution, alert.icon);
  EXPECT_EQ("Yes", alert.buttons[0]);
  EXPECT_EQ("No", alert.buttons[1]);
  EXPECT_EQ("", alert.buttons[2]);
}

// Web progress as a sequence of calls through the table. Each step adds
// the viewer's log lines it caused, then its own result.
class Progress : public PluginFixture {
 protected:
  // Turns handles into names that can be written in the tables: null is 0, the first handle seen
  // is P and a different one Q. A begin that returned a second handle would show as begin=Q.
  std::string handleName(WebProgress h) {
    if (h == nullptr) return "0";
    if (first == nullptr) first = h;
    return h == first ? "P" : "Q";
  }

  Strings run(const Strings &steps) {
    Strings out;
    for (const std::string &step : steps) {
      size_t mark = host.log.size();
      std::string result = perform(step);
      for (size_t i = mark; i < host.log.size(); i++) out.push_back(host.log[i]);
      out.push_back(result);
    }
    return out;
  }

  std::string perform(const std::string &step) {
    HFT t = host.findHFT("NetLace", 1);
    char verb[16] = "";
    int base = 0, current = 0, total = 0;
    char done[8] = "";
    // The numbers are base, current and total; words a step leaves out stay zero or empty. "update
    // 1 2 0 done" gives base 1, current 2, total 0 and done. The widths leave room for the final
    // null in each buffer.
    sscanf(step.c_str(), "%15s %d %d %d %7s", verb, &base, &current, &total, done);
    if (strcmp(verb, "begin") == 0)
      return "begin=" + handleName(HFT_PROC(t, kNLBeginWebProgressSEL, NLBeginWebProgressProc)());
    if (strcmp(verb, "update") == 0)
      return "update=" + std::to_string(HFT_PROC(t, kNLUpdateWebProgressSEL,
                                                 NLUpdateWebProgressProc)(
                             first, 99, base, current, total, strcmp(done, "done") == 0));
    if (strcmp(verb, "end") == 0)
      return "end=" + handleName(HFT_PROC(t, kNLEndWebProgressSEL, NLEndWebProgressProc)(first));
    if (strcmp(verb, "end-wrong") == 0) {
      HFT_PROC(t, kNLEndWebProgressSEL, NLEndWebProgressProc)(&host);
      return "end-wrong";
    }
    if (strcmp(verb, "cancelled?") == 0)
      return "cancelled=" + std::to_string(HFT_PROC(t, kNLWebProgressDidCancelSEL,
                                                    NLWebProgressDidCancelProc)(first));
    if (strcmp(verb, "doc-closed") == 0) {
      WDDocClosed(doc);
      return "doc-closed";
    }
    return "unknown step " + step;
  }

  WebProgress first = nullptr;
};

struct ProgressCase {
  const char *title;
  bool progressPref;
  bool frontDoc;
  std::vector<ASBool> cancels;
  Strings steps;
  Strings expected;
};

const Strings kBegin = {"monitor begin", "cursor get arrow", "cursor std 1112",
                        "cursor set std1112", "begin=P"};

Strings Join(std::initializer_list<Strings> parts) {
  Strings all;
  for (const Strings &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(Progress, CallSequences) {
  const std::string platformNote = "note Netlace: no web progress on this platform";
  // In the second case base 2 is taken off current and not off total: 5, 8 and 9 of 10 give 3, 6
  // and 7 with duration 10. The viewer is asked for a cancel until it says yes; the yes is kept,
  // so the third update returns 1 without a question, and so does the last step.
  const ProgressCase cases[] = {
      {"a second begin returns the same handle", false, true, {},
       {"begin", "begin", "end"},
       Join({kBegin, {"begin=P", "monitor end", "cursor set arrow", "end=P"}})},
      {"an update with a total moves the monitor and asks for a cancel", false, true,
       {false, true},
       {"begin", "update 2 5 10", "update 2 8 10", "update 2 9 10", "cancelled?"},
       Join({kBegin,
             {"monitor duration 10", "monitor current 3", "cancel? no", "update=0",
              "monitor duration 10", "monitor current 6", "cancel? yes", "update=1",
              "monitor duration 10", "monitor current 7", "update=1", "cancelled=1"}})},
      {"an update with total 0 and done ends without updating the monitor", false, true, {},
       {"begin", "update 1 2 0 done", "begin"},
       Join({kBegin, {"monitor end", "cursor set arrow", "update=0"}, kBegin})},
      {"an update after the end does nothing", false, true, {},
       {"begin", "end", "update 0 1 2"},
       Join({kBegin, {"monitor end", "cursor set arrow", "end=P", "update=0"}})},
      {"an end with the wrong handle still clears the busy flag", false, true, {},
       {"begin", "end-wrong", "begin"},
       Join({kBegin,
             {"end-wrong", "monitor begin", "cursor get std1112", "cursor std 1112",
              "cursor set std1112", "begin=P"}})},
      {"the cancel procedure is asked until it says yes", false, true, {false, true},
       {"begin", "cancelled?", "cancelled?", "cancelled?"},
       Join({kBegin, {"cancel? no", "cancelled=0", "cancel? yes", "cancelled=1", "cancelled=1"}})},
      {"nothing is asked once the progress has ended", false, true, {true},
       {"begin", "end", "cancelled?"},
       Join({kBegin, {"monitor end", "cursor set arrow", "end=P", "cancelled=0"}})},
      {"a closed document takes the monitor and cancel procedure with it", false, true, {true},
       {"begin", "doc-closed", "update 0 5 10", "end"},
       Join({kBegin, {"doc-closed", "update=0", "cursor set arrow", "end=P"}})},
      {"the progress preference uses the platform's progress", true, true, {},
       {"begin", "update 0 1 2", "end"},
       {platformNote, "begin=P", "update=0", "end=P"}},
      {"without a front document the platform's progress is used", false, false, {},
       {"begin", "update 0 1 2", "end"},
       {platformNote, "begin=P", "update=0", "end=P"}},
  };
  for (const ProgressCase &c : cases) {
    // The flag and record outlive one sequence, as they do in the viewer.
    HFT_PROC(host.findHFT("NetLace", 1), kNLEndWebProgressSEL, NLEndWebProgressProc)(first);
    host.cancelReplies.assign(c.cancels.begin(), c.cancels.end());
    // Set for each case because an earlier one may leave the busy cursor up; 1 is the arrow that
    // kBegin expects.
    host.currentCursor = 1;
    host.docs.front = c.frontDoc ? doc : 0;
    gData->progressPref = c.progressPref;
    // Cleared after the end call above, which is given the old handle, so that the next begin is
    // named P again.
    first = nullptr;
    if (c.steps[0] != "begin") first = &host;  // any handle that is not a progress
    EXPECT_EQ(c.expected, run(c.steps)) << c.title;
  }
}

}  // namespace
