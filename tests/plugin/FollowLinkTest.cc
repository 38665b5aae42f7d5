// End to end: the folioma program with the plug-in, on a private X server
// with a stand-in browser running; a click on a web link of the sample
// document, made through the server as a user's, reaches the browser, by
// either driver.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CciBrowser.h"
#include "Harness.h"
#include "StandInBrowser.h"
#include "TestFiles.h"
#include "ViewerHost.h"

namespace {

using Strings = std::vector<std::string>;

// The first window below w of the given size, depth-first.
Window FindBySize(Display *dpy, Window w, int width, int height) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, w, &attributes) && attributes.width == width &&
      attributes.height == height && attributes.map_state == IsViewable)
    return w;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count))
    for (unsigned int i = 0; i < count && found == 0; i++)
      found = FindBySize(dpy, children[i], width, height);
  if (children != nullptr) XFree(children);
  return found;
}

// The viewer's main window (its class is Folioma) and the page view in it.
bool FindPageView(Display *dpy, Window *top, Window *page) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  *top = *page = 0;
  XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count && *page == 0; i++) {
    XClassHint hint;
    if (!XGetClassHint(dpy, children[i], &hint)) continue;
    if (std::string(hint.res_class) == "Folioma") {
      *top = children[i];
      *page = FindBySize(dpy, children[i], 612, 792);
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (children != nullptr) XFree(children);
  return *page != 0;
}

// Runs folioma on the sample with the environment given, clicks its first
// web link through the server once the page is shown, waits for arrived()
// to be true, then closes the window as a window manager does and returns
// how the viewer ended.
harness::ChildResult ClickFirstLink(const std::string &display, const Strings &env,
                                    const std::function<bool()> &arrived) {
  // Where the link is drawn: the page at its first zoom, from the page
  // view's top-left corner.
  int32_t x = 0, y = 0;
  {
    folioma::ViewerHost model;
    std::string error;
    FVDoc doc = model.docs.open(SAMPLE_PDF, &error);
    EXPECT_NE(0u, doc) << error;
    if (doc == 0) return {};
    FixedRect r = model.docs.annotRect(model.docs.annots(doc, 0)[0]);
    model.pageToDevice(model.docs.byView(doc)->pageView, (r.left + r.right) / 131072.0,
                       (r.top + r.bottom) / 131072.0, &x, &y);
  }

  harness::ChildResult viewer;
  Strings environment = env;
  environment.push_back("DISPLAY=" + display);
  std::thread run([&] { viewer = harness::runChild({FOLIOMA, SAMPLE_PDF}, environment, 60); });

  Display *dpy = XOpenDisplay(display.c_str());
  Window top = 0, page = 0;
  for (int waited = 0; dpy != nullptr && page == 0 && waited < 20000; waited += 50) {
    usleep(50 * 1000);
    FindPageView(dpy, &top, &page);
  }
  EXPECT_NE(0u, page);
  if (page != 0) {
    Window child;
    int px, py;
    XTranslateCoordinates(dpy, page, DefaultRootWindow(dpy), x, y, &px, &py, &child);
    harness::ChildResult click =
        harness::runChild({"xdotool", "mousemove", "--sync", std::to_string(px),
                           std::to_string(py), "click", "1"},
                          {"DISPLAY=" + display}, 20);
    EXPECT_EQ(0, click.exitCode) << click.output;
    for (int waited = 0; !arrived() && waited < 10000; waited += 50) usleep(50 * 1000);
  }

  // Closed as a window manager closes it: the plug-in unloads and writes
  // its preferences.
  if (top != 0) CloseWindow(dpy, top);
  run.join();
  if (dpy != nullptr) XCloseDisplay(dpy);
  return viewer;
}

TEST(FollowLink, AClickOnAWebLinkInFoliomaOpensItInTheRunningBrowser) {
  harness::PrivateXvfb server;
  ASSERT_TRUE(server.started());
  TempDir dir("netlace-follow");
  ASSERT_FALSE(dir.path().empty());
  std::string prefs = dir / "prefs";
  WriteFile(prefs, std::string("*SelectedBrowser: ") + XPBROWSER +
                       "\n*SelectedDriver: Netscape\nNetlace*cciDriver.cciPort: 2500\n");

  StandInBrowser browser(server.display());
  ASSERT_NE(0u, browser.window()) << browser.output();
  harness::ChildResult viewer = ClickFirstLink(server.display(), {"NETLACE=" + prefs},
                                               [&] { return !browser.opened().empty(); });
  EXPECT_EQ(Strings{"http://www.vorel.com/netlace/"}, browser.opened());
  EXPECT_TRUE(viewer.exited && viewer.exitCode == 0) << viewer.output;
  EXPECT_EQ("", viewer.output);
  // The lines the plug-in does not own are kept.
  std::string written = ReadFile(prefs);
  EXPECT_NE(std::string::npos, written.find("*SelectedDriver:\tNetscape")) << written;
  EXPECT_NE(std::string::npos, written.find("Netlace*cciDriver.cciPort:\t2500")) << written;
}

TEST(FollowLink, WithTheNCSADriverTheClickReachesTheBrowserThroughItsPortFile) {
  harness::PrivateXvfb server;
  ASSERT_TRUE(server.started());
  TempDir home("netlace-follow-ncsa");
  ASSERT_FALSE(home.path().empty());
  std::string prefs = home / "prefs";
  WriteFile(prefs, std::string("*SelectedBrowser: ") + CCIBROWSER + "\n*SelectedDriver: NCSA\n");

  // It announces itself where the driver looks: the home directory's port file.
  CciBrowser browser({}, home / ".mosaiccciport");
  ASSERT_NE(0, browser.port()) << browser.output();
  const std::string get = "received GET URL <http://www.vorel.com/netlace/> OUTPUT CURRENT";
  auto received = [&] {
    for (const std::string &line : browser.exchange())
      if (line == get) return true;
    return false;
  };
  harness::ChildResult viewer =
      ClickFirstLink(server.display(), {"NETLACE=" + prefs, "HOME=" + home.path()}, received);
  EXPECT_TRUE(received()) << ReadFile(browser.recordFile());
  EXPECT_TRUE(viewer.exited && viewer.exitCode == 0) << viewer.output;
  EXPECT_EQ("", viewer.output);
}

}  // namespace
