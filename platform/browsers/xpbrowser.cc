// xpbrowser: a web browser as the plug-in's X-property driver meets it. Its
// top-level window carries the version property; a client takes the lock
// property, writes a command into the command property and reads the
// answer from the response property. The browser answers with the replies
// it was scripted with and records what it was asked to open.
//
//   xpbrowser [-display name] [-record file] [-lock free|held|held:MS] [-reply text]...
//             [-reply-delay MS] [-unmapped] [-version text] [-version-property name]
//             [-lock-property name] [-command-property name] [-response-property name]
//             [url]...
//
// The record file gets one line per event: "window 0x<id>" once the window
// carries its properties, "start <url>" for each URL of the command line,
// "open <url>" for each openURL(<url>) command, "command <text>" for any
// other command; a backslash is written "\\" and a newline "\n".
//
// Each command consumes the scripted replies up to the first one that does
// not begin with 1 (a 1xx reply says "more follows"); the next reply is
// written once the client has deleted the last. -reply-delay holds each
// reply back for MS milliseconds, as a browser busy loading a page does. "@none" answers nothing,
// "@destroy" destroys the window and exits. Past the script every openURL
// is answered "200 ..." and any other command "501 ...". -lock held makes
// the browser hold the lock as another client would, for MS milliseconds
// or for good. A window manager's close ends the program.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: xpbrowser [-display name] [-record file] [-lock free|held|held:MS] [-reply text]...\n"
    "                 [-reply-delay MS] [-unmapped] [-version text] [-version-property name]\n"
    "                 [-lock-property name] [-command-property name] [-response-property name]\n"
    "                 [url]...\n";

struct Options {
  std::string display;
  std::string record;
  std::string lock = "free";
  std::deque<std::string> replies;
  std::string replyDelay = "0";
  bool unmapped = false;
  std::string version = "4.08 (xpbrowser)";
  std::string versionProperty = "_MOZILLA_VERSION";
  std::string lockProperty = "_MOZILLA_LOCK";
  std::string commandProperty = "_MOZILLA_COMMAND";
  std::string responseProperty = "_MOZILLA_RESPONSE";
  std::vector<std::string> urls;
};

bool ParseOptions(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    std::string *value = nullptr;
    if (arg == "-display") value = &o->display;
    else if (arg == "-record") value = &o->record;
    else if (arg == "-reply-delay") value = &o->replyDelay;
    else if (arg == "-lock") value = &o->lock;
    else if (arg == "-version") value = &o->version;
    else if (arg == "-version-property") value = &o->versionProperty;
    else if (arg == "-lock-property") value = &o->lockProperty;
    else if (arg == "-command-property") value = &o->commandProperty;
    else if (arg == "-response-property") value = &o->responseProperty;
    if (value != nullptr || arg == "-reply") {
      if (i + 1 >= argc) return false;
      if (value != nullptr)
        *value = argv[++i];
      else
        o->replies.push_back(argv[++i]);
    } else if (arg == "-unmapped") {
      o->unmapped = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else {
      o->urls.push_back(arg);
    }
  }
  char *end = nullptr;
  long delay = strtol(o->replyDelay.c_str(), &end, 10);
  if (o->replyDelay.empty() || *end != '\0' || delay < 0) return false;
  return o->lock == "free" || o->lock == "held" || o->lock.compare(0, 5, "held:") == 0;
}

std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

class Browser {
 public:
  explicit Browser(const Options &options) : o_(options) {}
  int run();

 private:
  void record(const std::string &kind, const std::string &text);
  void createWindow();
  void draw();
  void propertyChanged(const XPropertyEvent &e);
  void command(const std::string &text);
  void scheduleNextReply();
  void writeNextReply();
  std::string holderText();

  Options o_;
  Display *dpy_ = nullptr;
  Window window_ = 0;
  Atom version_ = 0, lock_ = 0, command_ = 0, response_ = 0, deleteWindow_ = 0;
  std::vector<std::string> shown_;  // what the window lists
  std::deque<std::string> pending_;  // replies of the command being answered
  bool waitingForDelete_ = false;
  Clock::time_point replyDeadline_;
  bool replyDue_ = false;  // the next reply waits for replyAt_
  Clock::time_point replyAt_;
  bool holdingLock_ = false;
  bool lockForGood_ = false;
  Clock::time_point lockRelease_;
  bool done_ = false;
};

void Browser::record(const std::string &kind, const std::string &text) {
  shown_.push_back(kind + " " + text);
  if (o_.record.empty()) return;
  FILE *f = fopen(o_.record.c_str(), "a");
  if (f == nullptr) {
    perror(o_.record.c_str());
    return;
  }
  fprintf(f, "%s %s\n", kind.c_str(), Escape(text).c_str());
  fclose(f);
}

std::string Browser::holderText() {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  return "pid" + std::to_string(getpid()) + "@" + host;
}

void Browser::createWindow() {
  int screen = DefaultScreen(dpy_);
  window_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), 0, 0, 520, 240, 1,
                                BlackPixel(dpy_, screen), WhitePixel(dpy_, screen));
  XStoreName(dpy_, window_, "xpbrowser");
  XClassHint hint = {(char *)"xpbrowser", (char *)"XPBrowser"};
  XSetClassHint(dpy_, window_, &hint);
  deleteWindow_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(dpy_, window_, &deleteWindow_, 1);
  XSelectInput(dpy_, window_, ExposureMask | PropertyChangeMask | StructureNotifyMask);

  version_ = XInternAtom(dpy_, o_.versionProperty.c_str(), False);
  lock_ = XInternAtom(dpy_, o_.lockProperty.c_str(), False);
  command_ = XInternAtom(dpy_, o_.commandProperty.c_str(), False);
  response_ = XInternAtom(dpy_, o_.responseProperty.c_str(), False);
  XChangeProperty(dpy_, window_, version_, XA_STRING, 8, PropModeReplace,
                  (const unsigned char *)o_.version.data(), (int)o_.version.size());
  if (o_.lock != "free") {
    std::string holder = holderText();
    XChangeProperty(dpy_, window_, lock_, XA_STRING, 8, PropModeReplace,
                    (const unsigned char *)holder.data(), (int)holder.size());
    holdingLock_ = true;
    lockForGood_ = o_.lock == "held";
    if (!lockForGood_)
      lockRelease_ = Clock::now() + std::chrono::milliseconds(atol(o_.lock.c_str() + 5));
  }
  if (!o_.unmapped) XMapWindow(dpy_, window_);
  XSync(dpy_, False);
  char id[32];
  snprintf(id, sizeof id, "0x%lx", (unsigned long)window_);
  record("window", id);
  for (const std::string &url : o_.urls) record("start", url);
}

void Browser::draw() {
  GC gc = DefaultGC(dpy_, DefaultScreen(dpy_));
  XClearWindow(dpy_, window_);
  const char title[] = "xpbrowser: a stand-in web browser";
  XDrawString(dpy_, window_, gc, 10, 20, title, (int)strlen(title));
  int y = 44;
  size_t first = shown_.size() > 12 ? shown_.size() - 12 : 0;
  for (size_t i = first; i < shown_.size(); i++, y += 16)
    XDrawString(dpy_, window_, gc, 10, y, shown_[i].data(), (int)shown_[i].size());
}

void Browser::command(const std::string &text) {
  bool open = text.size() >= 9 && text.compare(0, 8, "openURL(") == 0 && text.back() == ')';
  if (open)
    record("open", text.substr(8, text.size() - 9));
  else
    record("command", text);
  draw();

  pending_.clear();
  while (!o_.replies.empty()) {
    std::string reply = o_.replies.front();
    o_.replies.pop_front();
    pending_.push_back(reply);
    if (reply.empty() || reply[0] != '1') break;
  }
  // A script that ends on progress replies is finished as past the script.
  if (pending_.empty() || (!pending_.back().empty() && pending_.back()[0] == '1'))
    pending_.push_back(open ? "200 executed command: " + text : "501 unrecognised command: " + text);
  waitingForDelete_ = false;
  scheduleNextReply();
}

void Browser::scheduleNextReply() {
  long delay = atol(o_.replyDelay.c_str());
  if (delay == 0) {
    writeNextReply();
    return;
  }
  replyDue_ = true;
  replyAt_ = Clock::now() + std::chrono::milliseconds(delay);
}

void Browser::writeNextReply() {
  if (pending_.empty()) return;
  std::string reply = pending_.front();
  pending_.pop_front();
  if (reply == "@none") return;
  if (reply == "@destroy") {
    XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
    done_ = true;
    return;
  }
  XChangeProperty(dpy_, window_, response_, XA_STRING, 8, PropModeReplace,
                  (const unsigned char *)reply.data(), (int)reply.size());
  XFlush(dpy_);
  // A polite browser writes the next reply once the client has read this one.
  waitingForDelete_ = !pending_.empty();
  replyDeadline_ = Clock::now() + std::chrono::seconds(5);
}

void Browser::propertyChanged(const XPropertyEvent &e) {
  if (e.atom == command_ && e.state == PropertyNewValue) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy_, window_, command_, 0, 65536, True, XA_STRING, &type, &format,
                           &items, &after, &data) == Success &&
        type == XA_STRING && format == 8 && data != nullptr && items > 0)
      command(std::string((const char *)data, items));
    if (data != nullptr) XFree(data);
  } else if (e.atom == response_ && e.state == PropertyDelete && waitingForDelete_) {
    waitingForDelete_ = false;
    scheduleNextReply();
  }
}

int Browser::run() {
  dpy_ = XOpenDisplay(o_.display.empty() ? nullptr : o_.display.c_str());
  if (dpy_ == nullptr) {
    fprintf(stderr, "xpbrowser: cannot open display %s\n", XDisplayName(o_.display.c_str()));
    return 1;
  }
  createWindow();
  while (!done_) {
    while (!done_ && XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == Expose && e.xexpose.count == 0)
        draw();
      else if (e.type == PropertyNotify)
        propertyChanged(e.xproperty);
      else if (e.type == DestroyNotify && e.xdestroywindow.window == window_)
        done_ = true;
      else if (e.type == ClientMessage && (Atom)e.xclient.data.l[0] == deleteWindow_)
        done_ = true;
    }
    if (done_) break;
    Clock::time_point now = Clock::now();
    if (holdingLock_ && !lockForGood_ && now >= lockRelease_) {
      XDeleteProperty(dpy_, window_, lock_);
      XFlush(dpy_);
      holdingLock_ = false;
    }
    if (waitingForDelete_ && now >= replyDeadline_) {
      waitingForDelete_ = false;
      scheduleNextReply();
    }
    if (replyDue_ && now >= replyAt_) {
      replyDue_ = false;
      writeNextReply();
    }
    int wait = 1000;
    if (holdingLock_ && !lockForGood_)
      wait = (int)std::chrono::duration_cast<std::chrono::milliseconds>(lockRelease_ - now).count();
    if (waitingForDelete_)
      wait = std::min(wait, (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                                replyDeadline_ - now).count());
    if (replyDue_)
      wait = std::min(wait, (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                                replyAt_ - now).count());
    pollfd p = {ConnectionNumber(dpy_), POLLIN, 0};
    poll(&p, 1, wait < 0 ? 0 : wait + 1);
  }
  XCloseDisplay(dpy_);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return 2;
  }
  return Browser(options).run();
}
