// The plug-in in the viewer's window, on the sample document: where its
// menu items and toolbar buttons go, the link cursor, link clicks that
// reach the current web driver, local links, the base URL, Open URL with a
// text selection, and a link's URL edited and saved.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/ScrollBar.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "Harness.h"
#include "TestFiles.h"
#include "NLHFT.h"
#include "PIMain.h"
#include "ViewerWindow.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miDrvr.h"
#include "miLink.h"
#include "miPI.h"

namespace {

using Strings = std::vector<std::string>;

// A web driver of the test's: it follows links the way the built-in drivers
// do (local and relative links resolved by the link model) and records the
// URLs it is handed to open.
Strings gOpened;
int gFronted;

ASBool RecordOpen(void *, FVDoc, const char *url, const char *) {
  gOpened.push_back(url);
  return true;
}
uint16_t RecordFollow(void *rock, FVDoc doc, const char *url, const char *post) {
  return miURIFollowLink(doc, RecordOpen, url, post, rock);
}
ASBool RecordSupports(void *, const char *) { return true; }
ASBool RecordBecome(void *, ASBool) { return true; }
void RecordFront(void *) { gFronted++; }
WebDriverProcs gRecorder = {0,           0, RecordSupports, RecordFollow, RecordBecome,
                            RecordFront, nullptr, nullptr};

void PutResource(const std::string &line) {
  XrmDatabase db = XtDatabase(XtDisplay(TestTop()));
  XrmPutLineResource(&db, line.c_str());
}

struct Settings {
  bool driver = true;
  bool canEdit = true;
  const char *openURL = "YES";
  const char *toolbar = "YES";
  const char *browser = "/usr/bin/true";
  int toolBarSlots = 16;
  const char *linkDisplay = "CTRL";
  std::string pdf = SAMPLE_PDF;
};

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    gOpened.clear();
    gFronted = 0;
  }

  void start(const Settings &setup = Settings()) {
    PutResource(std::string("Netlace*openURL: ") + setup.openURL);
    PutResource(std::string("Netlace*toolbar: ") + setup.toolbar);
    PutResource(std::string("Netlace*selectedBrowser: ") + setup.browser);
    PutResource("Netlace*selectedDriver: Recorder");
    PutResource(std::string("Netlace*linkDisplay: ") + setup.linkDisplay);
    if (setup.canEdit) host.trueConfigKeys.insert("CanEdit");
    host.toolBarSlots = setup.toolBarSlots;
    std::string error;
    doc = host.docs.open(setup.pdf, &error);
    ASSERT_NE(0u, doc) << error;
    ASSERT_TRUE(host.load(NETLACE_SO));
    host.exportTables();
    host.importAndRegister();
    if (setup.driver) {
      HFT table = host.findHFT("NetLace", 1);
      ASSERT_TRUE(HFT_PROC(table, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(
          "Recorder", nullptr, &gRecorder));
    }
    host.initialise();
    ASSERT_TRUE(host.plugins()[0].initialised);
    window = std::make_unique<folioma::ViewerWindow>(host, TestTop());
    window->create();
    window->show(doc);
    harness::processPending(TestApp());
  }

  // The names of a menu's or the toolbar's widgets, in their order.
  Strings children(Widget parent) {
    Strings names;
    WidgetList list = nullptr;
    Cardinal count = 0;
    XtVaGetValues(parent, XmNchildren, &list, XmNnumChildren, &count, NULL);
    for (Cardinal i = 0; i < count; i++)
      if (XtIsManaged(list[i])) names.push_back(XtName(list[i]));
    return names;
  }

  Widget pulldown(const char *name) { return harness::findWidget(window->menuBar(), name); }

  // The device point of a link of the shown page, by its place from the
  // link's top-left corner (the centre when negative).
  struct Point {
    int x, y;
  };
  Point linkPoint(size_t index, int dx = -1, int dy = -1) {
    folioma::Document *d = host.docs.byView(doc);
    std::vector<PDAnnot> annots = host.docs.annots(doc, d->currentPage);
    EXPECT_LT(index, annots.size());
    FixedRect r = host.docs.annotRect(annots[index]);
    double h = dx < 0 ? (r.left + r.right) / 131072.0 : r.left / 65536.0 + dx;
    double v = dy < 0 ? (r.top + r.bottom) / 131072.0 : r.top / 65536.0 - dy;
    Point p;
    host.pageToDevice(d->pageView, h, v, &p.x, &p.y);
    return p;
  }

  // The pointer really moves over the page view; the server reports it.
  void moveTo(Point p) {
    Display *dpy = XtDisplay(window->pageView());
    XWarpPointer(dpy, None, XtWindow(window->pageView()), 0, 0, 0, 0, p.x, p.y);
    XSync(dpy, False);
    harness::processPending(TestApp());
  }

  // A pointer event over the page view, as the server would send it; the
  // pointer events share these fields.
  XEvent pointerEvent(int type, Point p) {
    XEvent event = {};
    event.xbutton.type = type;
    event.xbutton.display = XtDisplay(window->pageView());
    event.xbutton.window = XtWindow(window->pageView());
    event.xbutton.root = RootWindowOfScreen(XtScreen(window->pageView()));
    event.xbutton.x = p.x;
    event.xbutton.y = p.y;
    return event;
  }

  void send(XEvent &event, long mask) {
    XSendEvent(event.xany.display, event.xany.window, True, mask, &event);
  }

  // Everything sent so far is dispatched.
  void settle() {
    XSync(XtDisplay(window->pageView()), False);
    harness::processPending(TestApp());
  }

  void sendButton(int type, Point p) {
    XEvent event = pointerEvent(type, p);
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    send(event, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
  }

  void click(Point p) {
    moveTo(p);
    sendButton(ButtonPress, p);
    sendButton(ButtonRelease, p);
    settle();
  }

  // The pointer moves over the page with the control key held or not.
  void hover(Point p, bool ctrl) {
    XEvent event = pointerEvent(MotionNotify, p);
    event.xmotion.state = ctrl ? ControlMask : 0;
    event.xmotion.same_screen = True;
    send(event, PointerMotionMask);
    settle();
  }

  void leavePage() {
    XEvent event = pointerEvent(LeaveNotify, Point{0, 0});
    event.xcrossing.mode = NotifyNormal;
    event.xcrossing.detail = NotifyAncestor;
    event.xcrossing.same_screen = True;
    send(event, LeaveWindowMask);
    settle();
  }

  // The hover label's text while it is on the screen, "" while it is not:
  // mapped, and within what its parent shows.
  std::string hoverLabel() {
    std::vector<Widget> labels = harness::findAllWidgets(TestTop(), "WWWStatusLabel");
    EXPECT_GE(1u, labels.size());
    if (labels.empty() || !XtIsRealized(labels[0])) return "";
    XWindowAttributes label, parent;
    XGetWindowAttributes(XtDisplay(labels[0]), XtWindow(labels[0]), &label);
    XGetWindowAttributes(XtDisplay(labels[0]), XtWindow(XtParent(labels[0])), &parent);
    bool inView = label.x >= 0 && label.y >= 0 && label.x + label.width <= parent.width &&
                  label.y + label.height <= parent.height;
    return label.map_state == IsViewable && inView ? harness::labelText(labels[0]) : "";
  }

  // Scrolls the page view down by pixels, as the scroll bar's arrow does.
  void scrollDown(int pixels) {
    Widget scroll = harness::findWidget(TestTop(), "*pageScroll");
    Widget bar = nullptr;
    XtVaGetValues(scroll, XmNverticalScrollBar, &bar, NULL);
    int value = 0, slider = 0, increment = 0, page = 0;
    XmScrollBarGetValues(bar, &value, &slider, &increment, &page);
    XmScrollBarSetValues(bar, value + pixels, slider, increment, page, True);
    settle();
  }

  // The box, in page view pixels, of what is drawn in a colour in the part
  // of the page in view; empty (right < left) when nothing is.
  struct Box {
    int left = 1, top = 1, right = 0, bottom = 0;
  };
  Box drawn(bool (*colour)(unsigned r, unsigned g, unsigned b)) {
    Widget page = window->pageView();
    Widget clip = XtParent(page);
    Display *dpy = XtDisplay(page);
    settle();
    // What the screen shows of the part in view: read from the root window,
    // which any rectangle on the screen may be read from.
    XWindowAttributes a;
    XGetWindowAttributes(dpy, XtWindow(clip), &a);
    Window root = RootWindowOfScreen(XtScreen(clip)), child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy, XtWindow(clip), root, 0, 0, &rx, &ry, &child);
    int x0 = std::max(0, rx), y0 = std::max(0, ry);
    int w = std::min(rx + a.width, WidthOfScreen(XtScreen(clip))) - x0;
    int h = std::min(ry + a.height, HeightOfScreen(XtScreen(clip))) - y0;
    Box box;
    if (w <= 0 || h <= 0) return box;
    XImage *image = XGetImage(dpy, root, x0, y0, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) return box;
    int dx = 0, dy = 0;
    XTranslateCoordinates(dpy, root, XtWindow(page), x0, y0, &dx, &dy, &child);
    box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        unsigned long p = XGetPixel(image, x, y);
        if (!colour((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff)) continue;
        box.left = std::min(box.left, x + dx);
        box.top = std::min(box.top, y + dy);
        box.right = std::max(box.right, x + dx);
        box.bottom = std::max(box.bottom, y + dy);
      }
    XDestroyImage(image);
    return box;
  }

  void drag(Point from, Point to) {
    moveTo(from);
    sendButton(ButtonPress, from);
    moveTo(to);
    sendButton(ButtonRelease, to);
    settle();
  }

  int currentPage() { return host.docs.byView(doc)->currentPage; }

  // Answers the plug-in's prompt: notes what it shows, types text (unless
  // none) and presses OK or Cancel.
  void answerPrompt(const char *text, bool ok, std::string *shown = nullptr,
                    const char *dialogName = "promptDialog") {
    WhenShown(mdShell(), std::string("*") + dialogName, [=](Widget dialog) {
      Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
      char *value = XmTextFieldGetString(field);
      if (shown != nullptr) *shown = value;
      XtFree(value);
      if (text != nullptr) XmTextFieldSetString(field, (char *)text);
      harness::pressButton(
          XmSelectionBoxGetChild(dialog, ok ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON));
    });
  }

  void runItem(const char *name) {
    Widget item = window->itemWidget(name);
    ASSERT_NE(nullptr, item) << name;
    window->updateMenus();
    ASSERT_TRUE(harness::pressButton(item)) << name;
    harness::processPending(TestApp());
  }

  folioma::ViewerHost host;
  std::unique_ptr<folioma::ViewerWindow> window;
  FVDoc doc = 0;
};

// The sample's links on its first page, in the page's order.
enum { kHomeLink, kRelativeLink, kMapLink, kGlossaryLink, kNextPageLink };

TEST_F(Viewer, MenuItemsAndButtonsGoWhereThePluginPutsThem) {
  start();
  EXPECT_EQ((Strings{"AboutFolioma", "Netlace:Visit", "AboutExtensions"}),
            children(pulldown("*Help")));
  EXPECT_EQ(Strings{"Netlace:About"}, children(pulldown("*AboutExtensionsSubmenu")));
  EXPECT_EQ(Strings{"Netlace:Prefs"}, children(pulldown("*PrefsSubmenu")));
  EXPECT_EQ(Strings{"Netlace:Base"}, children(pulldown("*DocInfoSubmenu")));
  EXPECT_EQ((Strings{"Open", "Save", "SaveAs", "DocInfo", "Netlace:OpenURL", "Close",
                     "endFileGroup", "Quit"}),
            children(pulldown("*File")));

  struct Label {
    const char *item;
    const char *text;
    char mnemonic;
  } labels[] = {{"Netlace:About", "Folioma Netlace...", 'N'},
                {"Netlace:Visit", "Visit Vorel's Web Site", 'V'},
                {"Netlace:Prefs", "Netlace...", 'N'},
                {"Netlace:OpenURL", "Open URL...", 'U'},
                {"Netlace:Base", "Base URL...", 'B'}};
  for (const Label &l : labels) {
    Widget w = window->itemWidget(l.item);
    ASSERT_NE(nullptr, w) << l.item;
    EXPECT_EQ(l.text, harness::labelText(w));
    KeySym mnemonic = NoSymbol;
    XtVaGetValues(w, XmNmnemonic, &mnemonic, NULL);
    EXPECT_EQ((KeySym)l.mnemonic, mnemonic) << l.item;
  }

  // The browser button and a separator after the viewer's dialog group.
  Strings bar = children(window->toolBar());
  ASSERT_GE(bar.size(), 3u);
  EXPECT_EQ((Strings{"endDialogGroup", "Netlace:Mosaic", "Netlace:Separator"}),
            Strings(bar.end() - 3, bar.end()));
  unsigned char labelType = 0;
  XtVaGetValues(window->buttonWidget("Netlace:Mosaic"), XmNlabelType, &labelType, NULL);
  EXPECT_EQ(XmPIXMAP, labelType);

  // With a browser and a driver everything may be used; the button fronts
  // the current driver's browser.
  window->updateMenus();
  for (const char *item : {"Netlace:About", "Netlace:Visit", "Netlace:Prefs", "Netlace:OpenURL",
                           "Netlace:Base"})
    EXPECT_TRUE(XtIsSensitive(window->itemWidget(item))) << item;
  EXPECT_TRUE(harness::pressButton(window->buttonWidget("Netlace:Mosaic")));
  EXPECT_EQ(1, gFronted);
}

struct ItemsCase {
  const char *title;
  Settings setup;
  bool openURL, base;
  Strings barEnd;
};

class ViewerItems : public Viewer, public ::testing::WithParamInterface<ItemsCase> {};

TEST_P(ViewerItems, SettingsAndTheViewerDecideWhichItemsAndButtonsExist) {
  const ItemsCase &c = GetParam();
  start(c.setup);
  EXPECT_EQ(c.openURL, window->itemWidget("Netlace:OpenURL") != nullptr);
  EXPECT_EQ(c.base, window->itemWidget("Netlace:Base") != nullptr);
  Strings bar = children(window->toolBar());
  ASSERT_GE(bar.size(), c.barEnd.size());
  EXPECT_EQ(c.barEnd, Strings(bar.end() - c.barEnd.size(), bar.end()));

  // Hiding takes away only what was shown.
  size_t before = host.toolBar().size();
  size_t shown = gData->browserShown + gData->separatorShown;
  UrlKnotPI_SwapToolbarButtons(false);
  EXPECT_EQ(before - shown, host.toolBar().size());
  EXPECT_EQ("endDialogGroup", children(window->toolBar()).back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerItems,
    ::testing::Values(
        ItemsCase{"everything", {}, true, true,
                  {"endDialogGroup", "Netlace:Mosaic", "Netlace:Separator"}},
        ItemsCase{"no CanEdit", {true, false}, true, false,
                  {"endDialogGroup", "Netlace:Mosaic", "Netlace:Separator"}},
        ItemsCase{"open URL off", {true, true, "NO"}, false, true,
                  {"endDialogGroup", "Netlace:Mosaic", "Netlace:Separator"}},
        ItemsCase{"toolbar off", {true, true, "YES", "NO"}, true, true,
                  {"ZoomIn", "endDialogGroup"}},
        ItemsCase{"room for the button only", {true, true, "YES", "YES", "x", 10}, true, true,
                  {"ZoomIn", "endDialogGroup", "Netlace:Mosaic"}}));

TEST_F(Viewer, WithoutABrowserPathVisitAndTheButtonCannotBeUsed) {
  Settings setup;
  setup.browser = "";
  start(setup);
  window->updateMenus();
  EXPECT_FALSE(XtIsSensitive(window->itemWidget("Netlace:Visit")));
  EXPECT_FALSE(XtIsSensitive(window->itemWidget("Netlace:OpenURL")));
  EXPECT_FALSE(XtIsSensitive(window->buttonWidget("Netlace:Mosaic")));
  EXPECT_TRUE(XtIsSensitive(window->itemWidget("Netlace:About")));
}

TEST_F(Viewer, PointerOverAWebLinkShowsTheLinkCursor) {
  start();
  struct Case {
    const char *title;
    FVTool tool;
    size_t link;  // past the last: over no link
    const char *cursor;
  } cases[] = {
      {"web link", folioma::kToolHand, kHomeLink, "urlknotCursor"},
      {"relative web link", folioma::kToolHand, kRelativeLink, "urlknotCursor"},
      {"link to a page", folioma::kToolHand, kNextPageLink, "std1100"},
      {"no link", folioma::kToolHand, 99, "std0"},
      {"web link with the Link tool", folioma::kToolLink, kHomeLink, "std1100"},
  };
  for (const Case &c : cases) {
    host.activeTool = c.tool;
    moveTo(c.link < 99 ? linkPoint(c.link) : Point{400, 600});
    EXPECT_EQ(c.cursor, host.cursorName(host.currentCursor)) << c.title;
  }
}

TEST_F(Viewer, AClickOnAWebLinkReachesTheCurrentDriverWithTheResolvedURL) {
  start();
  struct Case {
    const char *title;
    size_t link;
    int dx, dy;
    const char *url;
  } cases[] = {
      {"full URL", kHomeLink, -1, -1, "http://www.vorel.com/netlace/"},
      {"relative to the base", kRelativeLink, -1, -1, "http://www.vorel.com/docs/guide/index.html"},
      {"image map", kMapLink, 12, 34, "http://www.vorel.com/map?12,34"},
  };
  for (const Case &c : cases) {
    gOpened.clear();
    click(linkPoint(c.link, c.dx, c.dy));
    EXPECT_EQ(Strings{c.url}, gOpened) << c.title;
  }
  EXPECT_EQ(0, currentPage());
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(Viewer, LocalLinksAndLinksToPagesTurnThePage) {
  start();
  click(linkPoint(kGlossaryLink));
  EXPECT_EQ(2, currentPage());
  EXPECT_TRUE(gOpened.empty());
  EXPECT_TRUE(host.alerts.empty());

  host.showPage(doc, 0);
  click(linkPoint(kNextPageLink));
  EXPECT_EQ(1, currentPage());
  // The page's own link back.
  click(linkPoint(0));
  EXPECT_EQ(0, currentPage());
}

TEST_F(Viewer, PagesTurnAndZoomFromTheToolbar) {
  start();
  struct Step {
    const char *button;
    int page;
    Dimension width;  // of the page view: the page drawn at the zoom
  } steps[] = {{"NextPage", 1, 612}, {"NextPage", 2, 612}, {"NextPage", 2, 612},
               {"PrevPage", 1, 612}, {"PrevPage", 0, 612}, {"ZoomIn", 0, 765},
               {"ZoomOut", 0, 612},  {"ZoomIn", 0, 765}};
  for (const Step &step : steps) {
    ASSERT_TRUE(harness::pressButton(window->buttonWidget(step.button))) << step.button;
    harness::processPending(TestApp());
    EXPECT_EQ(step.page, currentPage()) << step.button;
    Dimension width = 0;
    XtVaGetValues(window->pageView(), XmNwidth, &width, NULL);
    EXPECT_EQ(step.width, width) << step.button;
  }
  // Links are found where they are drawn at the new zoom.
  moveTo(linkPoint(kHomeLink));
  EXPECT_EQ("urlknotCursor", host.cursorName(host.currentCursor));
  click(linkPoint(kMapLink, 12, 34));
  EXPECT_EQ(Strings{"http://www.vorel.com/map?12,34"}, gOpened);

  // Closing the document tells the plug-in, which asked to be told.
  Strings asked;
  for (const std::string &line : host.log)
    if (line.compare(0, 13, "notification ") == 0) asked.push_back(line);
  EXPECT_EQ((Strings{"notification 14", "notification 2", "notification 8", "notification 7"}),
            asked);
  runItem("Close");
  EXPECT_EQ(0u, window->shown());
  EXPECT_EQ(nullptr, host.docs.byView(doc));
}

TEST_F(Viewer, AnAlertClosedByTheWindowManagerCountsAsCancel) {
  start();
  harness::Watchdog watchdog(10000, "alerts answered");
  struct Case {
    int32_t set;
    const char *button;  // none: closed by the window manager
    int16_t reply;
  } cases[] = {
      {kMDAlertYesNoCancel, nullptr, kMDReplyCancel},
      {kMDAlertYesNo, nullptr, kMDReplyNo},
      {kMDAlertYesNoCancel, "Help", kMDReplyCancel},
      {kMDAlertYesNoCancel, "Cancel", kMDReplyNo},
      {kMDAlertYesNo, "OK", kMDReplyYes},
  };
  for (const Case &c : cases) {
    const char *button = c.button;
    WhenShown(TestTop(), "*alert", [button](Widget alert) {
      if (button == nullptr)
        harness::closeWindow(alert);
      else
        harness::queueClick(harness::findWidget(alert, (std::string("*") + button).c_str()));
    });
    EXPECT_EQ(c.reply, mdAlert(kMDIconCaution, c.set, kMDStrErrorCantFindDriver))
        << (c.button != nullptr ? c.button : "closed");
    harness::processPending(TestApp());  // the queued click is done with
  }
}

TEST_F(Viewer, WordsOfThePageTextComeWithTheirBoxes) {
  start();
  HFT pd = host.findHFT("PDModel", 0x20000);
  ASSERT_NE(nullptr, pd);
  PDDoc pdDoc = host.docs.byView(doc)->pd;
  EXPECT_EQ(0u, HFT_PROC(pd, kPDDocGetWordFinder, PDDocGetWordFinderProc)(pdDoc, 0));
  PDWordFinder finder =
      HFT_PROC(pd, kPDDocCreateWordFinder, PDDocCreateWordFinderProc)(pdDoc, 0, 0, 0, 0, 4, 0);
  ASSERT_NE(0u, finder);
  EXPECT_EQ(finder, HFT_PROC(pd, kPDDocGetWordFinder, PDDocGetWordFinderProc)(pdDoc, 0));

  struct Seen {
    std::string text;
    uint32_t flags;
    FixedQuad quad;
  };
  static std::vector<Seen> seen;
  static HFT table;
  seen.clear();
  table = pd;
  PDWordProc collect = [](PDWordFinder, PDWord word, int32_t, void *) -> ASBool {
    Seen s;
    char text[256];
    HFT_PROC(table, kPDWordGetString, PDWordGetStringProc)(word, text, sizeof text);
    s.text = text;
    s.flags = HFT_PROC(table, kPDWordGetCharFlags, PDWordGetCharFlagsProc)(word);
    EXPECT_TRUE(HFT_PROC(table, kPDWordGetNthQuad, PDWordGetNthQuadProc)(word, 0, &s.quad));
    EXPECT_FALSE(HFT_PROC(table, kPDWordGetNthQuad, PDWordGetNthQuadProc)(word, 1, &s.quad));
    seen.push_back(s);
    return true;
  };
  HFT_PROC(pd, kPDWordFinderEnumWords, PDWordFinderEnumWordsProc)(finder, 0, collect, nullptr);
  HFT_PROC(pd, kPDWordFinderDestroy, PDWordFinderDestroyProc)(finder);
  EXPECT_EQ(0u, HFT_PROC(pd, kPDDocGetWordFinder, PDDocGetWordFinderProc)(pdDoc, 0));

  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Folioma", seen[0].text);
  EXPECT_TRUE(seen[0].flags & kPDWordFirstOnLine);
  // A URL of the page text comes as its scheme and path segments, each run
  // into the next (adjacent) but the last, which a space follows.
  size_t at = 0;
  while (at < seen.size() && seen[at].text != "http://") at++;
  ASSERT_LT(at + 3, seen.size());
  struct Expected {
    const char *text;
    uint32_t flags;
  } expected[] = {{"http://", kPDWordAdjacent},
                  {"www.vorel.com/", kPDWordAdjacent},
                  {"fonts/", 0},
                  {"and", 0},
                  {"ftp://", kPDWordFirstOnLine | kPDWordAdjacent}};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(expected[i].text, seen[at + i].text);
    EXPECT_EQ(expected[i].flags, seen[at + i].flags & (kPDWordAdjacent | kPDWordFirstOnLine))
        << seen[at + i].text;
  }
  // The sample writes that line at 72 points from the left, its baseline
  // 690 points up: the words' boxes lie around it, one after the other.
  const FixedQuad &scheme = seen[at].quad, &domain = seen[at + 1].quad;
  EXPECT_GT(scheme.tl.h, IntToFixed(72));
  EXPECT_LT(scheme.bl.v, IntToFixed(692));
  EXPECT_GT(scheme.tl.v, IntToFixed(690));
  EXPECT_GT(scheme.tr.h, scheme.tl.h);
  EXPECT_LE(scheme.tr.h, domain.tl.h);
  EXPECT_LT(domain.tl.h - scheme.tr.h, IntToFixed(1));
  EXPECT_EQ(scheme.tl.v, domain.tl.v);
}

TEST_F(Viewer, WithoutADriverAWebLinkSaysWhereToSetTheBrowser) {
  Settings setup;
  setup.driver = false;
  start(setup);
  WDSetCurrent(nullptr);  // not even the built-in driver
  host.alertReplies.push_back(1);
  click(linkPoint(kHomeLink));
  ASSERT_EQ(1u, host.alerts.size());
  EXPECT_EQ(
      "The location of the Web browser has not been specified. Please do this via the Netlace "
      "preferences panel.",
      host.alerts[0].text);
  EXPECT_EQ(kFVIconError, host.alerts[0].icon);
}

TEST_F(Viewer, BaseURLIsEditedThroughItsMenuItem) {
  start();
  harness::Watchdog watchdog(10000, "base prompt answered");
  std::string shown;
  answerPrompt("http://mirror.vorel.com/docs/", true, &shown);
  runItem("Netlace:Base");
  EXPECT_EQ("http://www.vorel.com/docs/", shown);
  click(linkPoint(kRelativeLink));
  EXPECT_EQ(Strings{"http://mirror.vorel.com/docs/guide/index.html"}, gOpened);
}

TEST_F(Viewer, OpenURLOffersTheSelectedText) {
  start();
  harness::Watchdog watchdog(10000, "open URL prompts answered");
  // Nothing selected: the prompt starts empty.
  std::string shown = "unset";
  answerPrompt(nullptr, false, &shown);
  runItem("Netlace:OpenURL");
  EXPECT_EQ("", shown);
  EXPECT_TRUE(gOpened.empty());

  // The URL word of the page text, dragged over with the Select tool.
  ASSERT_TRUE(harness::pressButton(window->buttonWidget("SelectTool")));
  std::string error;
  folioma::PdfPages *pdf = host.docs.pdf(doc, &error);
  ASSERT_NE(nullptr, pdf) << error;
  // The URL is three words of the page, run together.
  const std::vector<folioma::PageWord> &words = pdf->words(0);
  size_t at = 0;
  while (at + 2 < words.size() && words[at].text != "http://") at++;
  ASSERT_EQ("fonts/", words[at + 2].text);
  const folioma::PageWord &scheme = words[at], &last = words[at + 2];
  folioma::Document *d = host.docs.byView(doc);
  Point from, to;
  host.pageToDevice(d->pageView, scheme.left + 1, (scheme.top + scheme.bottom) / 2, &from.x,
                    &from.y);
  host.pageToDevice(d->pageView, last.right - 1, (last.top + last.bottom) / 2, &to.x, &to.y);
  drag(from, to);
  answerPrompt(nullptr, true, &shown);
  runItem("Netlace:OpenURL");
  EXPECT_EQ("http://www.vorel.com/fonts/", shown);
  EXPECT_EQ(Strings{"http://www.vorel.com/fonts/"}, gOpened);
}

TEST_F(Viewer, ALinksURLEditedThroughItsActionIsSavedInTheFile) {
  start();
  harness::Watchdog watchdog(20000, "edit and save answered");
  char dir[] = "/tmp/folioma-save-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string path = std::string(dir) + "/edited.pdf";

  // The Link tool's click opens the link's properties: the plug-in asks.
  ASSERT_TRUE(harness::pressButton(window->buttonWidget("LinkTool")));
  std::string shown;
  answerPrompt("http://www.vorel.com/edited/", true, &shown, "editURIDialog");
  click(linkPoint(kHomeLink));
  EXPECT_EQ("http://www.vorel.com/netlace/", shown);
  EXPECT_TRUE(gOpened.empty());

  // Saved through File > Save As, the file dialog answered as a user would.
  WhenShown(TestTop(), "*fileDialog", [path](Widget dialog) {
    XmTextSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT), (char *)path.c_str());
    harness::queueClick(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
  });
  runItem("SaveAs");

  harness::ChildResult json = harness::runChild({"qpdf", "--json", "--json-key=qpdf", path});
  ASSERT_TRUE(json.exited && json.exitCode == 0) << json.output;
  EXPECT_NE(std::string::npos, json.output.find("\"/URI\": \"u:http://www.vorel.com/edited/\""))
      << json.output;
  EXPECT_EQ(std::string::npos, json.output.find("http://www.vorel.com/netlace/"));
  // The other links are as they were.
  EXPECT_NE(std::string::npos, json.output.find("\"/URI\": \"u:guide/index.html\""));
  unlink(path.c_str());
  rmdir(dir);
}

// ---- The hover label -------------------------------------------------------

struct HoverCase {
  const char *linkDisplay;
  bool ctrl;
  bool shown;
};

class ViewerHover : public Viewer, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(ViewerHover, TheLinkDisplaySettingDecidesWhetherAWebLinkShowsItsURL) {
  const HoverCase &c = GetParam();
  Settings setup;
  setup.linkDisplay = c.linkDisplay;
  start(setup);
  hover(linkPoint(kHomeLink), c.ctrl);
  EXPECT_EQ(c.shown ? "http://www.vorel.com/netlace/" : "", hoverLabel());
  // Never: no label is made at all.
  EXPECT_EQ(std::string(c.linkDisplay) == "NEVER",
            harness::findAllWidgets(TestTop(), "WWWStatusLabel").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerHover,
                         ::testing::Values(HoverCase{"ALWAYS", false, true},
                                           HoverCase{"always", true, true},
                                           HoverCase{"CTRL", false, false},
                                           HoverCase{"CTRL", true, true},
                                           HoverCase{"NEVER", true, false},
                                           HoverCase{"NEVER", false, false}));

TEST_F(Viewer, TheHoverLabelFollowsThePointerAndTheControlKey) {
  start();
  struct Step {
    const char *title;
    size_t link;  // past the last: over no link
    int dx, dy;
    bool ctrl;
    const char *shown;
  } steps[] = {
      {"over a link", kHomeLink, -1, -1, false, ""},
      {"control held", kHomeLink, -1, -1, true, "http://www.vorel.com/netlace/"},
      {"control let go", kHomeLink, -1, -1, false, ""},
      {"held again", kHomeLink, -1, -1, true, "http://www.vorel.com/netlace/"},
      {"off the link", 99, 0, 0, true, ""},
      {"a link to a page shows nothing", kNextPageLink, -1, -1, true, ""},
      {"a relative link shows its own text", kRelativeLink, -1, -1, true, "guide/index.html"},
      {"an image map shows the point", kMapLink, 12, 34, true, "http://www.vorel.com/map?12,34"},
      {"and follows it", kMapLink, 20, 30, true, "http://www.vorel.com/map?20,30"},
  };
  for (const Step &step : steps) {
    hover(step.link < 99 ? linkPoint(step.link, step.dx, step.dy) : Point{400, 600}, step.ctrl);
    EXPECT_EQ(step.shown, hoverLabel()) << step.title;
  }
  // Leaving the page view hides it at once.
  hover(linkPoint(kHomeLink), true);
  ASSERT_EQ("http://www.vorel.com/netlace/", hoverLabel());
  leavePage();
  EXPECT_EQ("", hoverLabel());

  // The label goes with its document, and nothing of the plug-in is left on
  // the viewer's widgets after unload.
  hover(linkPoint(kHomeLink), true);
  runItem("Close");
  EXPECT_TRUE(harness::findAllWidgets(TestTop(), "WWWStatusLabel").empty());
  std::string error;
  doc = host.docs.open(SAMPLE_PDF, &error);
  window->show(doc);
  hover(linkPoint(kHomeLink), true);
  EXPECT_EQ("http://www.vorel.com/netlace/", hoverLabel());
  host.unload();
  harness::processPending(TestApp());
  EXPECT_TRUE(harness::findAllWidgets(TestTop(), "WWWStatusLabel").empty());
  leavePage();
}

TEST_F(Viewer, TheHoverLabelShowsAtEveryScrollPositionAndZoom) {
  Settings setup;
  setup.linkDisplay = "ALWAYS";
  start(setup);
  struct Step {
    const char *title;
    std::function<void()> act;
  } steps[] = {
      {"as opened", [] {}},
      {"scrolled down", [&] { scrollDown(80); }},
      {"zoomed in", [&] { harness::pressButton(window->buttonWidget("ZoomIn")); }},
      {"zoomed in and scrolled", [&] { scrollDown(150); }},
  };
  for (const Step &step : steps) {
    step.act();
    settle();
    hover(Point{5, 5}, false);  // off every link first
    EXPECT_EQ("", hoverLabel()) << step.title;
    hover(linkPoint(kHomeLink), false);
    EXPECT_EQ("http://www.vorel.com/netlace/", hoverLabel()) << step.title;
  }
}

TEST_F(Viewer, TheHoverLabelNeverNamesWhatIsNoLongerUnderThePointer) {
  Settings setup;
  setup.linkDisplay = "ALWAYS";
  start(setup);
  hover(linkPoint(kGlossaryLink), false);
  ASSERT_EQ("#glossary", hoverLabel());
  // Straight onto a link of another kind, which the viewer asks first.
  hover(linkPoint(kNextPageLink), false);
  EXPECT_EQ("", hoverLabel());
  hover(linkPoint(kGlossaryLink), false);
  ASSERT_EQ("#glossary", hoverLabel());
  // Followed: another page is shown under a pointer that has not moved.
  Point p = linkPoint(kGlossaryLink);
  sendButton(ButtonPress, p);
  sendButton(ButtonRelease, p);
  settle();
  EXPECT_EQ(2, currentPage());
  EXPECT_EQ("", hoverLabel());
}

TEST_F(Viewer, AlertsAndTheWindowNameTheViewerAndTheDocumentShown) {
  start();
  harness::Watchdog watchdog(20000, "dialogs answered");
  auto title = [] {
    char *text = nullptr;
    XtVaGetValues(TestTop(), XmNtitle, &text, NULL);
    return std::string(text != nullptr ? text : "");
  };
  EXPECT_EQ(std::string("Folioma: ") + SAMPLE_PDF, title());

  // A long message is shown in lines a screen can hold.
  std::string alertTitle, message;
  WhenShown(TestTop(), "*alert", [&](Widget alert) {
    XmString s = nullptr;
    XtVaGetValues(alert, XmNdialogTitle, &s, NULL);
    alertTitle = harness::xmStringText(s);
    XmStringFree(s);
    message = harness::resourceText(alert, XmNmessageString);
    harness::pressButton(XmMessageBoxGetChild(alert, XmDIALOG_OK_BUTTON));
  });
  const std::string buttons[3] = {"OK", "", ""};
  std::string text;
  for (int i = 0; i < 30; i++) text += "Something went wrong. ";
  text += "Now.";
  window->alert(kFVIconError, text, buttons);
  EXPECT_EQ("Folioma", alertTitle);
  std::string unbroken = message;
  std::replace(unbroken.begin(), unbroken.end(), '\n', ' ');
  EXPECT_EQ(text, unbroken);
  size_t longest = 0;
  for (size_t start = 0, end; start <= message.size(); start = end + 1) {
    end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 80u) << message;

  // Another document opened through File > Open, whose dialog shows whole
  // paths; the title names it.
  TempDir temp{"folioma-open"};
  std::string other = temp / "other.pdf";
  WriteFile(other, ReadFile(SAMPLE_PDF));
  Dimension fieldWidth = 0, needed = 0;
  WhenShown(TestTop(), "*fileDialog", [&](Widget dialog) {
    Widget field = XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
    XmRenderTable fonts = nullptr;
    XtVaGetValues(field, XmNrenderTable, &fonts, XmNwidth, &fieldWidth, NULL);
    XmString path = XmStringCreateLocalized((char *)"/home/someone/documents/2024/handbook.pdf");
    needed = XmStringWidth(fonts, path);
    XmStringFree(path);
    XmTextSetString(field, (char *)other.c_str());
    harness::queueClick(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
  });
  runItem("Open");
  EXPECT_GE(fieldWidth, needed);
  EXPECT_EQ("Folioma: " + other, title());
  runItem("Close");
  EXPECT_EQ("Folioma", title());
}

// Each link of the sample over a line of text covers that text, and little
// more: its words, as the page text has them, lie inside its rectangle.
TEST_F(Viewer, TheSamplesLinksCoverTheirText) {
  start();
  std::string error;
  folioma::PdfPages *pdf = host.docs.pdf(doc, &error);
  ASSERT_NE(nullptr, pdf) << error;
  int checked = 0;
  for (int page = 0; page < 2; page++) {
    const std::vector<folioma::PageWord> &words = pdf->words(page);
    for (PDAnnot annot : host.docs.annots(doc, page)) {
      FixedRect r = host.docs.annotRect(annot);
      double left = r.left / 65536.0, right = r.right / 65536.0, top = r.top / 65536.0,
             bottom = r.bottom / 65536.0;
      if (top - bottom > 30) continue;  // the image map: an area, not a line
      double first = 1e9, last = -1e9;
      std::string text;
      for (const folioma::PageWord &w : words) {
        double middle = (w.top + w.bottom) / 2;
        if (middle < bottom || middle > top) continue;
        first = std::min(first, w.left);
        last = std::max(last, w.right);
        text += w.text + " ";
      }
      ASSERT_LT(first, last) << "no text under the link at " << left << "," << bottom;
      EXPECT_LE(left, first) << text;
      EXPECT_GE(right, last) << text;
      EXPECT_LE(right - last, 4) << text;
      checked++;
    }
  }
  EXPECT_EQ(5, checked);
}

// ---- Pages as the page tree describes them -------------------------------------------

// A page's content: a red square at (100, 100), 60 points a side, under a
// web link, and a word in the font of the inherited resources.
const char kSquare[] = "1 0 0 rg 100 100 60 60 re f 0 g BT /F1 24 Tf 200 110 Td (Inherited) Tj ET";
const char kInheritedURL[] = "http://inherit.example/";

// A one-page document written with qpdf, the attributes given on the
// Pages node and on the page itself: nothing pushes them down the tree.
std::string PageTreePdf(const std::string &path, const std::string &onPages,
                        const std::string &onPage, const std::string &content = kSquare) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle attributes = QPDFObjectHandle::parse(&pdf, "<< " + onPages + " >>");
  for (const std::string &key : attributes.getKeys()) pages.replaceKey(key, attributes.getKey(key));
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
  resources.getKey("/Font").replaceKey("/F1", font);
  pages.replaceKey("/Resources", resources);
  QPDFObjectHandle page = pdf.makeIndirectObject(
      QPDFObjectHandle::parse(&pdf, "<< /Type /Page " + onPage + " >>"));
  page.replaceKey("/Parent", pages);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFObjectHandle link = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      &pdf, std::string("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [100 100 160 160] "
                        "/A << /S /URI /URI (") +
                kInheritedURL + ") >> >>"));
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
  pages.replaceKey("/Kids", QPDFObjectHandle::newArray({page}));
  pages.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
  return path;
}

bool Red(unsigned r, unsigned g, unsigned b) { return r > 200 && g < 80 && b < 80; }
bool Dark(unsigned r, unsigned g, unsigned b) { return r < 100 && g < 100 && b < 100; }

struct TreeCase {
  const char *title;
  const char *onPages;
  const char *onPage;
};

class ViewerPageTree : public Viewer, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(ViewerPageTree, LinksAreWhereTheirPageIsDrawn) {
  const TreeCase &c = GetParam();
  TempDir temp{"folioma-tree"};
  Settings setup;
  setup.pdf = PageTreePdf(temp / "tree.pdf", c.onPages, c.onPage);
  start(setup);
  Box square = drawn(Red);
  ASSERT_LE(square.left, square.right) << "no red square in view";
  // The square is drawn 60 points a side at the zoom of 1.
  EXPECT_NEAR(60, square.right - square.left + 1, 2);
  EXPECT_NEAR(60, square.bottom - square.top + 1, 2);
  Point centre = {(square.left + square.right) / 2, (square.top + square.bottom) / 2};
  moveTo(centre);
  EXPECT_EQ("urlknotCursor", host.cursorName(host.currentCursor));
  click(centre);
  EXPECT_EQ(Strings{kInheritedURL}, gOpened);

  // The word of the page text lies where it is drawn.
  std::string error;
  folioma::PdfPages *pdf = host.docs.pdf(doc, &error);
  ASSERT_NE(nullptr, pdf) << error;
  const std::vector<folioma::PageWord> &words = pdf->words(0);
  ASSERT_EQ(1u, words.size());
  EXPECT_EQ("Inherited", words[0].text);
  Point a, b;
  host.pageToDevice(host.docs.byView(doc)->pageView, words[0].left, words[0].top, &a.x, &a.y);
  host.pageToDevice(host.docs.byView(doc)->pageView, words[0].right, words[0].bottom, &b.x, &b.y);
  Box text = drawn(Dark);
  ASSERT_LE(text.left, text.right) << "no text in view";
  int cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  EXPECT_TRUE(cx >= text.left && cx <= text.right && cy >= text.top && cy <= text.bottom)
      << cx << "," << cy << " outside " << text.left << "," << text.top << " " << text.right
      << "," << text.bottom;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPageTree,
    ::testing::Values(
        TreeCase{"size on the Pages node", "/MediaBox [0 0 841.82 595.27]", ""},
        TreeCase{"crop box on the Pages node", "/MediaBox [0 0 841.82 595.27] /CropBox [50 40 800 560]",
                 ""},
        TreeCase{"turned on the Pages node", "/MediaBox [0 0 841.82 595.27] /Rotate 90", ""},
        TreeCase{"turned otherwise on the page", "/MediaBox [0 0 595 842] /Rotate 90", "/Rotate 180"},
        TreeCase{"own size over the inherited one", "/MediaBox [0 0 2000 2000]",
                 "/MediaBox [0 0 500 300]"}));

// Pages too large for a window are drawn smaller, and what is drawn, links
// and all, is where the page says.
struct SizeCase {
  const char *title;
  const char *mediaBox;
  int zoomIns;
  const char *note;  // a part of the note shown
  bool followSquare;
};

class ViewerPageSize : public Viewer, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ViewerPageSize, PagesOfAnySizeAreShownAndZoomStopsAtWhatAWindowMayHold) {
  const SizeCase &c = GetParam();
  TempDir temp{"folioma-size"};
  Settings setup;
  setup.pdf = PageTreePdf(temp / "large.pdf", "", c.mediaBox);
  start(setup);
  for (int i = 0; i < c.zoomIns; i++) ASSERT_TRUE(harness::pressButton(window->buttonWidget("ZoomIn")));
  settle();
  Dimension width = 0, height = 0;
  XtVaGetValues(window->pageView(), XmNwidth, &width, XmNheight, &height, NULL);
  EXPECT_GE(width, 1);
  EXPECT_LE(width, 30000);
  EXPECT_GE(height, 1);
  EXPECT_LE(height, 30000);
  std::string status = harness::labelText(harness::findWidget(TestTop(), "*status"));
  EXPECT_NE(std::string::npos, status.find(c.note)) << status;
  if (!c.followSquare) return;
  // The square at (100, 100) from the page's bottom left, drawn and
  // followed at the largest size a window may have.
  scrollDown(30000);
  Box square = drawn(Red);
  ASSERT_LE(square.left, square.right);
  EXPECT_NEAR(60 * 30000 / 14400.0, square.right - square.left + 1, 3);
  Point centre{(square.left + square.right) / 2, (square.top + square.bottom) / 2};
  click(centre);
  EXPECT_EQ(Strings{kInheritedURL}, gOpened);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPageSize,
    ::testing::Values(
        SizeCase{"a page a hundred million points wide", "/MediaBox [0 0 99999999 1]", 0,
                 "shown at 0.03%", false},
        SizeCase{"a page 70,000 points wide", "/MediaBox [0 0 70000 600]", 0, "shown at 43%",
                 false},
        SizeCase{"a large page zoomed in", "/MediaBox [0 0 14400 14400]", 4, "shown at 208%",
                 true},
        SizeCase{"no area at all", "/MediaBox [0 0 0 0]", 0, "no area", false}));

// ---- Damage found when a page is first shown ----------------------------------

// A document whose first page is sound and whose second is not opens; the
// second page, when turned to, is not drawn and the status line says why,
// and the first page is drawn again when turned back to.
struct LaterDamageCase {
  const char *title;
  std::vector<std::string> objects;  // 1 catalog, 2 Pages, 3 the sound page
  const char *says;                  // a part of the status line on the second page
};

class ViewerLaterDamage : public Viewer, public ::testing::WithParamInterface<LaterDamageCase> {};

TEST_P(ViewerLaterDamage, ADamagedLaterPageIsReportedWhenItIsShown) {
  const LaterDamageCase &c = GetParam();
  TempDir temp{"folioma-damage"};
  Settings setup;
  setup.pdf = temp / "damaged.pdf";
  WriteFile(setup.pdf, MakePdf(c.objects));
  start(setup);
  if (HasFatalFailure()) return;
  ASSERT_LE(drawn(Red).left, drawn(Red).right) << "the first page is not drawn";

  host.showPage(doc, 1);
  settle();
  EXPECT_EQ(1, currentPage());
  std::string status = harness::labelText(harness::findWidget(TestTop(), "*status"));
  EXPECT_NE(std::string::npos, status.find("Cannot draw this page: page 2: ")) << status;
  EXPECT_NE(std::string::npos, status.find(c.says)) << status;
  EXPECT_GT(drawn(Red).left, drawn(Red).right) << "something of the damaged page is drawn";
  // The page has nothing that a pointer could meet.
  EXPECT_TRUE(host.docs.annots(doc, 1).empty());

  host.showPage(doc, 0);
  settle();
  EXPECT_LE(drawn(Red).left, drawn(Red).right) << "the first page is not drawn again";
}

const char kSoundPage[] =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>";

std::string SquareStream() {
  return "<< /Length " + std::to_string(strlen(kSquare)) + " >>\nstream\n" + kSquare +
         "\nendstream";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLaterDamage,
    ::testing::Values(
        LaterDamageCase{"stream longer than the file",
                        {"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", kSoundPage,
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
                         SquareStream(), "<< /Length 99999999 >>\nstream\nBT ET\nendstream"},
                        "endstream"},
        LaterDamageCase{"page tree that counts a page it lacks",
                        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                         kSoundPage, "null", SquareStream()},
                        "missing from the page tree"},
        LaterDamageCase{"page tree that holds itself as its second page",
                        {"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", kSoundPage, "null",
                         SquareStream()},
                        "contains itself"}),
    [](const ::testing::TestParamInfo<LaterDamageCase> &info) {
      std::string name;
      for (const char *p = info.param.title; *p; p++)
        if (isalnum((unsigned char)*p)) name += *p;
      return name;
    });

}  // namespace
