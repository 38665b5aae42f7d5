// ccibrowser: stands for NCSA Mosaic as its Common Client Interface shows
// it to a client. It listens on a TCP port of the loopback interface,
// announces host and port in its port file, greets each connection, takes
// GET and POST requests, answers them with scripted replies and records
// what it receives. Started as a browser is started ("-cci PORT URL") it
// also records its command line and the URL it opens first.
//
//   ccibrowser [-cci PORT] [-portfile PATH] [-record PATH]
//              [-greeting TEXT | -silent] [-reply TEXT]... [URL]
//
// PORT 0 (the default) takes a free port. The port file defaults to
// $HOME/.mosaiccciport, the record to $CCIBROWSER_RECORD (none: nothing is
// recorded). The greeting defaults to "200 ccibrowser ready"; -silent
// accepts connections and never greets. Each request is answered with the
// next -reply text ("-" answers nothing), then with "200 ok".
//
// Stopped by SIGTERM, SIGINT or SIGHUP, it takes its announcement back: the
// port file goes, unless another browser has announced itself there since.
// With CCIBROWSER_OWNER set to a process id it also stops once that process
// is gone, so that a test's browsers end with the test however it ends.
//
// Record lines, one write each: "pid <n>", "arg <value>" per argument and
// "DISPLAY <value>" at start, "open <url>" for a URL given on the command
// line, "listening <port>" once the port file is written; per connection
// "connected", "received <line>" for each line without its CR LF
// ("received-without-cr <line>" when it ended in a bare LF), "body <data>"
// for a POST's data, "replied <text>" and "closed". Bytes outside printable
// ASCII and the backslash are written as \xNN.

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>

namespace {

// A client that says nothing for this long is dropped.
const int kIdleMs = 30000;
// Posted data above this is refused.
const long kMaxBody = 1 << 20;

struct Options {
  int port = 0;
  std::string portFile;
  std::string record;
  std::string greeting = "200 ccibrowser ready";
  bool silent = false;
  std::deque<std::string> replies;
  std::string url;
  bool hasURL = false;
};

Options gOptions;
pid_t gOwner = 0;
volatile sig_atomic_t gStop = 0;

void Stop(int) { gStop = 1; }

// Without restarting: a wait on the listening socket or a client ends, so
// that the main loop sees the request to stop.
void CatchStopSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool OwnerGone() { return gOwner > 0 && kill(gOwner, 0) != 0 && errno == ESRCH; }

std::string Escape(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += (char)c;
    }
  }
  return out;
}

void Record(const std::string &line) {
  if (gOptions.record.empty()) return;
  int fd = open(gOptions.record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size())
    fprintf(stderr, "ccibrowser: cannot record in %s\n", gOptions.record.c_str());
  close(fd);
}

[[noreturn]] void Usage(const char *why) {
  fprintf(stderr,
          "ccibrowser: %s\nusage: ccibrowser [-cci PORT] [-portfile PATH] [-record PATH] "
          "[-greeting TEXT | -silent] [-reply TEXT]... [URL]\n",
          why);
  exit(2);
}

void ParseOptions(int argc, char **argv) {
  const char *home = getenv("HOME");
  gOptions.portFile = std::string(home != nullptr ? home : ".") + "/.mosaiccciport";
  const char *record = getenv("CCIBROWSER_RECORD");
  if (record != nullptr) gOptions.record = record;
  const char *owner = getenv("CCIBROWSER_OWNER");
  if (owner != nullptr) gOwner = (pid_t)atol(owner);
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage((arg + " needs a value").c_str());
      return argv[++i];
    };
    if (arg == "-cci") {
      std::string text = value();
      char *end = nullptr;
      long port = strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535)
        Usage(("bad port \"" + text + "\"").c_str());
      gOptions.port = (int)port;
    } else if (arg == "-portfile") {
      gOptions.portFile = value();
    } else if (arg == "-record") {
      gOptions.record = value();
    } else if (arg == "-greeting") {
      gOptions.greeting = value();
    } else if (arg == "-silent") {
      gOptions.silent = true;
    } else if (arg == "-reply") {
      gOptions.replies.push_back(value());
    } else if (!arg.empty() && arg[0] == '-') {
      Usage(("unknown option " + arg).c_str());
    } else if (gOptions.hasURL) {
      Usage("only one URL can be opened");
    } else {
      gOptions.url = arg;
      gOptions.hasURL = true;
    }
  }
}

std::string PortFileText(int port) { return "127.0.0.1:" + std::to_string(port) + "\n"; }

// The port file is replaced whole, so a client never reads half of it.
bool WritePortFile(int port) {
  std::string temp = gOptions.portFile + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  std::string text = PortFileText(port);
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), gOptions.portFile.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

// Only while it still announces this browser: another may have taken it.
void RemovePortFile(int port) {
  int fd = open(gOptions.portFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  char text[64];
  ssize_t n = read(fd, text, sizeof text);
  close(fd);
  if (n > 0 && std::string(text, (size_t)n) == PortFileText(port))
    unlink(gOptions.portFile.c_str());
}

int Listen(int *port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((uint16_t)*port);
  socklen_t size = sizeof address;
  if (bind(fd, (struct sockaddr *)&address, sizeof address) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, (struct sockaddr *)&address, &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Reads from one client, a line or a counted body at a time.
class Client {
 public:
  explicit Client(int fd) : fd_(fd) {}

  // A line with its line end; false at the end of the connection.
  bool line(std::string *out) {
    for (;;) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *out = buffer_.substr(0, end + 1);
        buffer_.erase(0, end + 1);
        return true;
      }
      if (!fill()) return false;
    }
  }

  bool bytes(size_t count, std::string *out) {
    while (buffer_.size() < count)
      if (!fill()) return false;
    *out = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return true;
  }

  void send(const std::string &text) {
    std::string line = text + "\r\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != (ssize_t)line.size())
      fprintf(stderr, "ccibrowser: a reply was not sent\n");
  }

 private:
  bool fill() {
    struct pollfd p = {fd_, POLLIN, 0};
    if (gStop || poll(&p, 1, kIdleMs) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, (size_t)n);
    return true;
  }

  int fd_;
  std::string buffer_;
};

// Recorded first, so that a client holding the reply finds it recorded.
void SendReply(Client *client, const std::string &reply) {
  Record("replied " + reply);
  client->send(reply);
}

void Reply(Client *client) {
  std::string reply = "200 ok";
  if (!gOptions.replies.empty()) {
    reply = gOptions.replies.front();
    gOptions.replies.pop_front();
  }
  if (reply != "-") SendReply(client, reply);
}

// The line as received: its CR LF taken off, a bare LF noted.
void RecordLine(const std::string &line) {
  std::string text = line;
  bool crlf = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
  text.erase(text.size() - (crlf ? 2 : 1));
  Record((crlf ? "received " : "received-without-cr ") + Escape(text));
}

void Serve(int fd) {
  Record("connected");
  Client client(fd);
  if (!gOptions.silent) client.send(gOptions.greeting);
  std::string line;
  while (client.line(&line)) {
    RecordLine(line);
    if (line.compare(0, 5, "POST ") == 0) {
      std::string header;
      if (!client.line(&header)) break;
      RecordLine(header);
      long length = -1;
      if (sscanf(header.c_str(), "Content-Length: %ld", &length) != 1 || length < 0 ||
          length > kMaxBody) {
        SendReply(&client, "400 bad Content-Length");
        continue;
      }
      std::string body;
      if (!client.bytes((size_t)length, &body)) break;
      Record("body " + Escape(body));
    }
    Reply(&client);
  }
  close(fd);
  Record("closed");
}

}  // namespace

int main(int argc, char **argv) {
  signal(SIGPIPE, SIG_IGN);
  CatchStopSignals();
  ParseOptions(argc, argv);
  Record("pid " + std::to_string(getpid()));
  for (int i = 1; i < argc; i++) Record(std::string("arg ") + Escape(argv[i]));
  const char *display = getenv("DISPLAY");
  Record(std::string("DISPLAY ") + (display != nullptr ? display : ""));
  if (gOptions.hasURL) Record("open " + Escape(gOptions.url));

  int port = gOptions.port;
  int server = Listen(&port);
  if (server < 0) {
    fprintf(stderr, "ccibrowser: cannot listen on port %d: %s\n", gOptions.port, strerror(errno));
    return 1;
  }
  if (!WritePortFile(port)) {
    fprintf(stderr, "ccibrowser: cannot write %s: %s\n", gOptions.portFile.c_str(),
            strerror(errno));
    return 1;
  }
  Record("listening " + std::to_string(port));
  int status = 0;
  while (!gStop && !OwnerGone()) {
    struct pollfd p = {server, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) continue;
    int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      Serve(fd);
    } else if (errno != EINTR) {
      fprintf(stderr, "ccibrowser: cannot take a connection: %s\n", strerror(errno));
      status = 1;
      break;
    }
  }
  close(server);
  RemovePortFile(port);
  return status;
}
