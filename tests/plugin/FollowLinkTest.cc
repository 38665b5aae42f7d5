// End to end: the folioma program with the plug-in, on a private X server
// with the stand-in browser running; a click on a web link of the sample
// document, made through the server as a user's, reaches the browser.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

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

  // Where the link is drawn: the page at its first zoom, from the page
  // view's top-left corner.
  folioma::ViewerHost model;
  std::string error;
  FVDoc doc = model.docs.open(SAMPLE_PDF, &error);
  ASSERT_NE(0u, doc) << error;
  PDAnnot link = model.docs.annots(doc, 0)[0];
  FixedRect r = model.docs.annotRect(link);
  folioma::Document *d = model.docs.byView(doc);
  int32_t x, y;
  model.pageToDevice(d->pageView, (r.left + r.right) / 131072.0, (r.top + r.bottom) / 131072.0,
                     &x, &y);

  harness::ChildResult viewer;
  std::thread run([&] {
    viewer = harness::runChild({FOLIOMA, SAMPLE_PDF},
                               {"DISPLAY=" + server.display(), "NETLACE=" + prefs}, 60);
  });

  Display *dpy = XOpenDisplay(server.display().c_str());
  Window top = 0, page = 0;
  for (int waited = 0; dpy != nullptr && page == 0 && waited < 20000; waited += 50) {
    usleep(50 * 1000);
    FindPageView(dpy, &top, &page);
  }
  EXPECT_NE(0u, page);
  Strings opened;
  if (page != 0) {
    Window child;
    int px, py;
    XTranslateCoordinates(dpy, page, DefaultRootWindow(dpy), x, y, &px, &py, &child);
    harness::ChildResult click =
        harness::runChild({"xdotool", "mousemove", "--sync", std::to_string(px),
                           std::to_string(py), "click", "1"},
                          {"DISPLAY=" + server.display()}, 20);
    EXPECT_EQ(0, click.exitCode) << click.output;
    for (int waited = 0; opened.empty() && waited < 10000; waited += 50) {
      usleep(50 * 1000);
      opened = browser.opened();
    }
  }
  EXPECT_EQ(Strings{"http://www.vorel.com/netlace/"}, opened);

  // Closed as a window manager closes it: the plug-in unloads and writes
  // its preferences, keeping the lines it does not own.
  if (top != 0) CloseWindow(dpy, top);
  run.join();
  if (dpy != nullptr) XCloseDisplay(dpy);
  EXPECT_TRUE(viewer.exited && viewer.exitCode == 0) << viewer.output;
  EXPECT_EQ("", viewer.output);
  std::string written = ReadFile(prefs);
  EXPECT_NE(std::string::npos, written.find("*SelectedDriver:\tNetscape")) << written;
  EXPECT_NE(std::string::npos, written.find("Netlace*cciDriver.cciPort:\t2500")) << written;
}

}  // namespace
