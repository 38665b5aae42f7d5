// The stand-in CCI browser spoken to over a plain socket, as a client of
// the Common Client Interface speaks to the browser: its port file, its
// greeting, requests answered with the scripted replies and recorded, and
// its command line when it is started as a browser.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "CciBrowser.h"
#include "Harness.h"

namespace {

using Strings = std::vector<std::string>;

// A connection to 127.0.0.1:port that sends raw bytes and reads lines.
class Wire {
 public:
  explicit Wire(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    if (connect(fd_, (struct sockaddr *)&a, sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Wire() {
    if (fd_ >= 0) close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  void send(const std::string &bytes) {
    ASSERT_EQ((ssize_t)bytes.size(), ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
  // A line with its line end, or "" when none comes within ms.
  std::string line(int ms = 5000) {
    std::string text;
    while (text.empty() || text.back() != '\n') {
      struct pollfd p = {fd_, POLLIN, 0};
      char c;
      if (poll(&p, 1, ms) <= 0 || read(fd_, &c, 1) != 1) return "";
      text += c;
    }
    return text;
  }

 private:
  int fd_ = -1;
};

TEST(CciBrowser, AnnouncesItsPortAndGreetsEachConnection) {
  CciBrowser browser;
  ASSERT_NE(0, browser.port()) << browser.output();
  EXPECT_EQ(Strings{"127.0.0.1:" + std::to_string(browser.port())}, harness::fileLines(browser.portFile()));
  for (int i = 0; i < 2; i++) {
    Wire wire(browser.port());
    ASSERT_TRUE(wire.open());
    EXPECT_EQ("200 ccibrowser ready\r\n", wire.line());
  }
  EXPECT_EQ((Strings{"connected", "closed", "connected", "closed"}),
            browser.waitFor("closed", 5000, 2));
}

TEST(CciBrowser, RequestsAreRecordedAndAnsweredWithTheScriptedReplies) {
  CciBrowser browser({"-greeting", "200 hello", "-reply", "201 taken", "-reply", "-", "-reply",
                      "503 busy"});
  ASSERT_NE(0, browser.port()) << browser.output();
  Wire wire(browser.port());
  EXPECT_EQ("200 hello\r\n", wire.line());
  wire.send("GET URL <http://a.example/> OUTPUT CURRENT\r\n");
  EXPECT_EQ("201 taken\r\n", wire.line());
  // A POST: its request line, the length line, then exactly that many bytes.
  wire.send("POST <http://b.example/form> text/plain OUTPUT CURRENT\r\nContent-Length: 9 \r\n");
  wire.send("a=1\r\nb=\\2");
  EXPECT_EQ("", wire.line(300));  // the script answers this one with nothing
  wire.send("GET URL <x> OUTPUT CURRENT\n");
  EXPECT_EQ("503 busy\r\n", wire.line());
  wire.send("GET URL <y> OUTPUT CURRENT\r\n");
  EXPECT_EQ("200 ok\r\n", wire.line());
  wire.send("POST <z> text/plain OUTPUT CURRENT\r\nContent-Length: -4 \r\n");
  EXPECT_EQ("400 bad Content-Length\r\n", wire.line());
  EXPECT_EQ((Strings{"connected", "received GET URL <http://a.example/> OUTPUT CURRENT",
                     "replied 201 taken",
                     "received POST <http://b.example/form> text/plain OUTPUT CURRENT",
                     "received Content-Length: 9 ", "body a=1\\x0D\\x0Ab=\\x5C2",
                     "received-without-cr GET URL <x> OUTPUT CURRENT", "replied 503 busy",
                     "received GET URL <y> OUTPUT CURRENT", "replied 200 ok",
                     "received POST <z> text/plain OUTPUT CURRENT",
                     "received Content-Length: -4 ", "replied 400 bad Content-Length"}),
            browser.exchange());
}

TEST(CciBrowser, ASilentBrowserTakesTheConnectionButNeverGreets) {
  CciBrowser browser({"-silent"});
  ASSERT_NE(0, browser.port()) << browser.output();
  Wire wire(browser.port());
  ASSERT_TRUE(wire.open());
  EXPECT_EQ("", wire.line(500));
  EXPECT_EQ(Strings{"connected"}, browser.waitFor("connected"));
}

TEST(CciBrowser, StartedAsABrowserItListensOnTheGivenPortAndOpensTheURL) {
  // A free port, found by binding and letting go.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ASSERT_EQ(0, bind(probe, (struct sockaddr *)&a, sizeof a));
  ASSERT_EQ(0, getsockname(probe, (struct sockaddr *)&a, &size));
  int port = ntohs(a.sin_port);
  close(probe);

  CciBrowser browser({"-cci", std::to_string(port), "http://start.example/"});
  ASSERT_EQ(port, browser.port()) << browser.output();
  Strings lines = harness::fileLines(browser.recordFile());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ("pid ", lines[0].substr(0, 4));
  const char *display = getenv("DISPLAY");
  EXPECT_EQ((Strings{"arg -portfile", "arg " + browser.portFile(), "arg -record",
                     "arg " + browser.recordFile(), "arg -cci", "arg " + std::to_string(port),
                     "arg http://start.example/",
                     std::string("DISPLAY ") + (display != nullptr ? display : ""),
                     "open http://start.example/", "listening " + std::to_string(port)}),
            Strings(lines.begin() + 1, lines.end()));
}

TEST(CciBrowser, CommandLineMistakesGiveTheUsage) {
  struct Case {
    Strings args;
    const char *says;
  } cases[] = {
      {{"-cci", "70000"}, "bad port \"70000\""},
      {{"-cci", "12x"}, "bad port \"12x\""},
      {{"-cci"}, "-cci needs a value"},
      {{"-frob"}, "unknown option -frob"},
      {{"a", "b"}, "only one URL can be opened"},
  };
  for (const Case &c : cases) {
    Strings argv = {CCIBROWSER};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    harness::ChildResult r = harness::runChild(argv, {"CCIBROWSER_RECORD"}, 10);
    ASSERT_TRUE(r.exited) << c.says;
    EXPECT_EQ(2, r.exitCode) << c.says;
    EXPECT_NE(std::string::npos, r.output.find(c.says)) << r.output;
  }
}

// A browser that stops takes back its announcement, unless another browser
// has made its own since; one whose owner is gone stops by itself.
TEST(CciBrowser, StoppedItTakesBackItsPortFile) {
  struct Case {
    const char *title;
    bool announcedAgain;  // another browser wrote the port file since
    bool ownerGone;       // stopped by its owner's end, not by SIGTERM
    bool portFileLeft;
  } cases[] = {
      {"SIGTERM", false, false, false},
      {"SIGTERM after another announcement", true, false, true},
      {"its owner gone", false, true, false},
  };
  for (const Case &c : cases) {
    std::string saved = getenv("CCIBROWSER_OWNER") != nullptr ? getenv("CCIBROWSER_OWNER") : "";
    pid_t owner = -1;
    if (c.ownerGone) {
      owner = harness::startChild({"sleep", "1"}, "/dev/null");
      setenv("CCIBROWSER_OWNER", std::to_string(owner).c_str(), 1);
    }
    CciBrowser browser;
    setenv("CCIBROWSER_OWNER", saved.c_str(), 1);
    ASSERT_NE(0, browser.port()) << c.title << ": " << browser.output();
    ASSERT_EQ(0, access(browser.portFile().c_str(), F_OK)) << c.title;
    if (c.announcedAgain) std::ofstream(browser.portFile()) << "127.0.0.1:1\n";
    if (c.ownerGone) {
      EXPECT_FALSE(browser.ended(200)) << c.title;  // its owner still runs
      waitpid(owner, nullptr, 0);
      EXPECT_TRUE(browser.ended(5000)) << c.title;
    } else {
      EXPECT_EQ(0, browser.stop()) << c.title << ": " << browser.output();
    }
    EXPECT_EQ(c.portFileLeft, access(browser.portFile().c_str(), F_OK) == 0) << c.title;
    EXPECT_EQ("", browser.output()) << c.title;
  }
}

}  // namespace
