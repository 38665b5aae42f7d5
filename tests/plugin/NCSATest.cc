// The NCSA Mosaic driver against the stand-in CCI browser, a separate
// process on the loopback interface: the port file as the browser writes
// it and as a hostile one may be, GET and POST and the browser's replies,
// a greeting that never comes, and starting a browser when none answers.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CciBrowser.h"
#include "Harness.h"
#include "NLHFT.h"
#include "PIMain.h"
#include "TestFiles.h"
#include "mdNCSA.h"
#include "miDrvr.h"

namespace {

using Strings = std::vector<std::string>;

const char kLaunchQuestion[] = "Unable to contact the NCSA Browser. Do you wish to:";
const char kFormatLine[] = "is not of the correct format, using default host and port";
enum { kLaunch = 1, kCancel = 2, kTryAgain = 3 };

void PutResource(const std::string &line) {
  XrmDatabase db = XtScreenDatabase(XtScreen(TestTop()));
  XrmPutLineResource(&db, line.c_str());
}

// A port on the loopback interface that nothing listens on.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  bind(fd, (struct sockaddr *)&a, sizeof a);
  getsockname(fd, (struct sockaddr *)&a, &size);
  close(fd);
  return ntohs(a.sin_port);
}

double Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The request lines a browser received, one connection's exchange each:
// "connected" ... "closed".
Strings Requests(const Strings &exchange) {
  Strings lines;
  for (const std::string &line : exchange)
    if (line.compare(0, 9, "received ") == 0 || line.compare(0, 5, "body ") == 0)
      lines.push_back(line);
  return lines;
}

class NCSA : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home.path().empty());
    setenv("HOME", home.path().c_str(), 1);
    portFile = home / ".mosaiccciport";
    record = home / "launched";
    setenv("CCIBROWSER_RECORD", record.c_str(), 1);
    defaultPort = FreePort();
    PutResource(std::string("Netlace*selectedBrowser: ") + CCIBROWSER);
    PutResource("Netlace*selectedDriver: NCSA");
    PutResource("Netlace*cciDriver.cciPort: " + std::to_string(defaultPort));
    PutResource("Netlace*cciDriver.cciTimeout: 1");
    host = std::make_unique<folioma::ViewerHost>();
    doc = host->docs.newDocument();
    ASSERT_TRUE(host->start({NETLACE_SO}));
    ASSERT_NE(nullptr, WDGetCurrent());
    ASSERT_STREQ("NCSA", WDGetCurrent()->name);
    rock = (NCSARock *)WDGetCurrent()->rock;
  }

  void TearDown() override {
    host.reset();
    StopRecordedBrowser(record);
    unsetenv("CCIBROWSER_RECORD");
  }

  // Follows the URL with the launch questions answered in turn; what the
  // driver wrote on standard error comes back in said.
  bool follow(const std::string &url, const char *post = nullptr,
              std::deque<int16_t> answers = {}, std::string *said = nullptr) {
    host->alertReplies = answers;
    host->alerts.clear();
    testing::internal::CaptureStderr();
    bool result = mdNCSAFollowLink(rock, doc, url.c_str(), post);
    std::string text = testing::internal::GetCapturedStderr();
    if (said != nullptr) *said = text;
    return result;
  }

  int questions() {
    int asked = 0;
    for (const folioma::AlertRecord &alert : host->alerts) {
      EXPECT_EQ(kLaunchQuestion, alert.text);
      EXPECT_EQ(kFVIconNote, alert.icon);
      EXPECT_EQ("Launch", alert.buttons[0]);
      EXPECT_EQ("Cancel", alert.buttons[1]);
      EXPECT_EQ("Try Again", alert.buttons[2]);
      asked++;
    }
    return asked;
  }

  TempDir home{"netlace-ncsa"};
  std::string portFile, record;
  int defaultPort = 0;
  std::unique_ptr<folioma::ViewerHost> host;
  FVDoc doc = 0;
  NCSARock *rock = nullptr;
};

struct RequestCase {
  const char *title;
  Strings browserArgs;
  const char *url;
  const char *post;
  bool result;
  Strings requests;
};

TEST_F(NCSA, RequestsReachTheBrowserNamedInThePortFile) {
  RequestCase cases[] = {
      {"GET", {}, "http://www.example.com/a b", nullptr, true,
       {"received GET URL <http://www.example.com/a b> OUTPUT CURRENT"}},
      {"POST with its length line and data", {}, "http://www.example.com/form", "name=Vorel&x=1",
       true,
       {"received POST <http://www.example.com/form> text/plain OUTPUT CURRENT",
        "received Content-Length: 14 ", "body name=Vorel&x=1"}},
      {"POST refused", {"-reply", "500 no thanks"}, "http://www.example.com/form", "a=1", false,
       {"received POST <http://www.example.com/form> text/plain OUTPUT CURRENT",
        "received Content-Length: 3 ", "body a=1"}},
      {"POST without a reply in time", {"-reply", "-"}, "http://www.example.com/form", "a=1",
       false,
       {"received POST <http://www.example.com/form> text/plain OUTPUT CURRENT",
        "received Content-Length: 3 ", "body a=1"}},
      {"a GET does not wait for the reply", {"-reply", "500 no thanks"}, "http://x.example/",
       nullptr, true, {"received GET URL <http://x.example/> OUTPUT CURRENT"}},
      {"line ends and brackets in a URL stay inside its request", {},
       "http://x.example/>\r\nGET URL <http://y.example/", nullptr, true,
       {"received GET URL <http://x.example/%3E%0D%0AGET URL %3Chttp://y.example/> OUTPUT "
        "CURRENT"}},
  };
  for (const RequestCase &c : cases) {
    CciBrowser browser(c.browserArgs, portFile);
    ASSERT_NE(0, browser.port()) << c.title << ": " << browser.output();
    std::string said;
    EXPECT_EQ(c.result, follow(c.url, c.post, {}, &said)) << c.title;
    EXPECT_EQ("", said) << c.title;
    EXPECT_EQ(0, questions()) << c.title;
    Strings exchange = browser.waitFor("closed");
    EXPECT_EQ(c.requests, Requests(exchange)) << c.title;
    ASSERT_FALSE(exchange.empty()) << c.title;
    EXPECT_EQ("connected", exchange.front()) << c.title;
    EXPECT_EQ("closed", exchange.back()) << c.title;
    // Nothing stays open between links.
    EXPECT_EQ(nullptr, rock->connection) << c.title;
  }
}

TEST_F(NCSA, EachLinkReadsThePortFileAgain) {
  CciBrowser first({}, portFile);
  ASSERT_NE(0, first.port());
  EXPECT_TRUE(follow("http://one.example/"));
  CciBrowser second({}, portFile);  // announces itself in the same file
  ASSERT_NE(0, second.port());
  EXPECT_TRUE(follow("http://two.example/"));
  EXPECT_EQ(Strings{"received GET URL <http://one.example/> OUTPUT CURRENT"},
            Requests(first.waitFor("closed")));
  EXPECT_EQ(Strings{"received GET URL <http://two.example/> OUTPUT CURRENT"},
            Requests(second.waitFor("closed")));
  EXPECT_EQ("127.0.0.1", std::string(rock->host));
  EXPECT_EQ(second.port(), rock->port);
}

TEST_F(NCSA, OpenURLOfTheExportedTablePostsItsData) {
  CciBrowser browser({}, portFile);
  ASSERT_NE(0, browser.port());
  HFT table = host->findHFT("NetLace", 1);
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(1, HFT_PROC(table, kNLWWWOpenURLSEL, NLWWWOpenURLProc)(doc, "http://p.example/",
                                                                    "q=netlace"));
  EXPECT_EQ(1, HFT_PROC(table, kNLWWWOpenURLSEL, NLWWWOpenURLProc)(doc, "http://g.example/",
                                                                    nullptr));
  browser.waitFor("received GET URL <http://g.example/> OUTPUT CURRENT");
  EXPECT_EQ((Strings{"received POST <http://p.example/> text/plain OUTPUT CURRENT",
                     "received Content-Length: 9 ", "body q=netlace",
                     "received GET URL <http://g.example/> OUTPUT CURRENT"}),
            Requests(browser.exchange()));
}

struct PortFileCase {
  const char *title;
  std::string bytes;
};

TEST_F(NCSA, AHostilePortFileFallsBackToTheDefaults) {
  // The browser listens on the default port only: a follow reaches it only
  // through the defaults.
  CciBrowser browser({"-cci", std::to_string(defaultPort)});
  ASSERT_EQ(defaultPort, browser.port()) << browser.output();
  std::string longHost(300, 'h');
  PortFileCase cases[] = {
      {"no colon", "localhost 2500\n"},
      {"no host", ":2500\n"},
      {"a host longer than its buffer", longHost + ":2500\n"},
      {"a port above the range", "127.0.0.1:65536\n"},
      {"port zero", "127.0.0.1:0\n"},
      {"a negative port", "127.0.0.1:-2500\n"},
      {"digits that would overflow", "127.0.0.1:99999999999999999999999\n"},
      {"no digits", "127.0.0.1:port\n"},
      {"binary bytes", std::string("\0\x01\xff:\x80", 5)},
      {"empty", ""},
      {"megabytes without a colon", std::string(3 << 20, 'x')},
  };
  int connections = 0;
  for (const PortFileCase &c : cases) {
    WriteFile(portFile, c.bytes);
    std::string said;
    EXPECT_TRUE(follow("http://fallback.example/", nullptr, {}, &said)) << c.title;
    EXPECT_EQ("CCI file: " + portFile + " " + kFormatLine + "\n", said) << c.title;
    EXPECT_EQ(0, questions()) << c.title;
    EXPECT_EQ("localhost", std::string(rock->host)) << c.title;
    EXPECT_EQ(defaultPort, rock->port) << c.title;
    connections++;
    Strings requests = Requests(browser.exchange());
    for (int waited = 0; (int)requests.size() < connections && waited < 5000; waited += 10) {
      usleep(10000);
      requests = Requests(browser.exchange());
    }
    EXPECT_EQ((size_t)connections, requests.size()) << c.title;
  }

  // A pipe in the file's place gives nothing rather than a wait; no file
  // at all says nothing and uses the defaults too.
  unlink(portFile.c_str());
  ASSERT_EQ(0, mkfifo(portFile.c_str(), 0600));
  std::string said;
  EXPECT_TRUE(follow("http://pipe.example/", nullptr, {}, &said));
  EXPECT_EQ("CCI file: " + portFile + " " + kFormatLine + "\n", said);
  unlink(portFile.c_str());
  EXPECT_TRUE(follow("http://nofile.example/", nullptr, {}, &said));
  EXPECT_EQ("", said);
  EXPECT_EQ(defaultPort, rock->port);
}

// The host is kept in a buffer of kNCSAHostSize bytes with its end: the
// longest host that fits is taken whole, one character more is refused.
TEST(NCSAPortFile, AHostFillsItsBufferToTheLastByteAndNoFurther) {
  struct Case {
    size_t hostLength;
    bool taken;
  } cases[] = {{1, true}, {kNCSAHostSize - 2, true}, {kNCSAHostSize - 1, true},
               {kNCSAHostSize, false}, {kNCSAHostSize + 1, false}};
  for (const Case &c : cases) {
    std::string text = std::string(c.hostLength, 'h') + ":2501\n";
    char host[kNCSAHostSize];
    memset(host, 'x', sizeof host);
    int port = 0;
    EXPECT_EQ(c.taken, WWWNCSAParsePortFile(text.data(), text.size(), host, &port) != 0)
        << c.hostLength;
    if (!c.taken) continue;
    EXPECT_EQ(std::string(c.hostLength, 'h'), std::string(host)) << c.hostLength;
    EXPECT_EQ(2501, port) << c.hostLength;
  }
}

TEST_F(NCSA, AGreetingThatNeverComesEndsAtTheTimeLimit) {
  CciBrowser browser({"-silent"}, portFile);
  ASSERT_NE(0, browser.port());
  harness::Watchdog watchdog(60000, "silent browser given up");
  double start = Now();
  EXPECT_FALSE(follow("http://silent.example/", nullptr, {kCancel}));
  double took = Now() - start;
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 5);
  // It counts as no browser: the user is asked, and nothing was sent.
  EXPECT_EQ(1, questions());
  EXPECT_EQ(Strings{}, Requests(browser.exchange()));
}

TEST_F(NCSA, WithoutABrowserTheUserMayStartOne) {
  // Cancel, and Try Again then Cancel: nothing is started.
  EXPECT_FALSE(follow("http://none.example/", nullptr, {kCancel}));
  EXPECT_EQ(1, questions());
  EXPECT_FALSE(follow("http://none.example/", nullptr, {kTryAgain, kCancel}));
  EXPECT_EQ(2, questions());
  EXPECT_EQ(Strings{}, harness::fileLines(record));

  // Launch starts the configured browser with the flag, the port and the
  // URL, each one word whatever it holds; it comes up on that port.
  std::string url = "http://start.example/?a='b'&c=$(touch pwned)";
  EXPECT_TRUE(follow(url, nullptr, {kLaunch}));
  EXPECT_EQ(1, questions());
  Strings lines = harness::waitForFileLine(record, "listening " + std::to_string(defaultPort), 10000);
  ASSERT_GE(lines.size(), 7u) << ReadFile(record);
  const char *display = getenv("DISPLAY");
  EXPECT_EQ((Strings{"arg -cci", "arg " + std::to_string(defaultPort), "arg " + url,
                     std::string("DISPLAY ") + (display != nullptr ? display : ""),
                     "open " + url, "listening " + std::to_string(defaultPort)}),
            Strings(lines.begin() + 1, lines.end()));
  EXPECT_NE(0, access((home / "pwned").c_str(), F_OK));
  EXPECT_NE(0, access("pwned", F_OK));

  // The started browser wrote its port file: the next link goes to it.
  EXPECT_TRUE(follow("http://next.example/"));
  EXPECT_EQ(0, questions());
  harness::waitForFileLine(record, "closed", 5000);
  EXPECT_EQ(Strings{"received GET URL <http://next.example/> OUTPUT CURRENT"},
            Requests(harness::fileLines(record)));
}

TEST_F(NCSA, TheToolbarButtonStartsABrowserOnlyWhenNoneAnswers) {
  // Up: the browser is reached and let go; nothing is asked or started.
  {
    CciBrowser browser({}, portFile);
    ASSERT_NE(0, browser.port());
    host->alerts.clear();
    mdNCSAFront(rock);
    EXPECT_EQ(0, questions());
    EXPECT_EQ((Strings{"connected", "closed"}), browser.waitFor("closed"));
    EXPECT_EQ(nullptr, rock->connection);
  }
  unlink(portFile.c_str());
  // Down: Launch starts one with an empty URL word.
  host->alerts.clear();
  host->alertReplies = {kLaunch};
  mdNCSAFront(rock);
  EXPECT_EQ(1, questions());
  Strings lines = harness::waitForFileLine(record, "listening " + std::to_string(defaultPort), 10000);
  ASSERT_GE(lines.size(), 4u) << ReadFile(record);
  EXPECT_EQ((Strings{"arg -cci", "arg " + std::to_string(defaultPort), "arg "}),
            Strings(lines.begin() + 1, lines.begin() + 4));
}

}  // namespace
