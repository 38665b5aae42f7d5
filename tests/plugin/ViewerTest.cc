// The plug-in in the viewer's window, on the sample document: where its
// menu items and toolbar buttons go, the link cursor, link clicks that
// reach the current web driver, local links, the base URL, Open URL with a
// text selection, and a link's URL edited and saved.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <Xm/FileSB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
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
    doc = host.docs.open(SAMPLE_PDF, &error);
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

  // The hover label's text while it is on the screen, "" while it is not.
  std::string hoverLabel() {
    std::vector<Widget> labels = harness::findAllWidgets(TestTop(), "WWWStatusLabel");
    EXPECT_GE(1u, labels.size());
    if (labels.empty() || !XtIsRealized(labels[0])) return "";
    XWindowAttributes attributes;
    XGetWindowAttributes(XtDisplay(labels[0]), XtWindow(labels[0]), &attributes);
    return attributes.map_state == IsViewable ? harness::labelText(labels[0]) : "";
  }

  void drag(Point from, Point to) {
    moveTo(from);
    sendButton(ButtonPress, from);
    moveTo(to);
    sendButton(ButtonRelease, to);
    settle();
  }

  int currentPage() { return host.docs.byView(doc)->currentPage; }

  // Runs act once the widget found at path below root is shown, looking
  // every 10 ms from a timer (so also inside a modal loop).
  static void whenShown(Widget root, const char *path, std::function<void(Widget)> act,
                        int tries = 500) {
    harness::after(TestApp(), 10, [=] {
      Widget w = harness::findWidget(root, path);
      if (w != nullptr && XtIsManaged(w))
        act(w);
      else if (tries > 0)
        whenShown(root, path, act, tries - 1);
    });
  }

  // Answers the plug-in's prompt: notes what it shows, types text (unless
  // none) and presses OK or Cancel.
  void answerPrompt(const char *text, bool ok, std::string *shown = nullptr) {
    whenShown(mdShell(), "*promptDialog", [=](Widget dialog) {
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
    whenShown(TestTop(), "*alert", [button](Widget alert) {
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
  const Seen *url = nullptr;
  for (const Seen &s : seen)
    if (s.text == "http://www.vorel.com/fonts/") url = &s;
  ASSERT_NE(nullptr, url);
  // The sample writes that line at 72 points from the left, its baseline
  // 690 points up: the word's box lies around it.
  EXPECT_GT(url->quad.tl.h, IntToFixed(72));
  EXPECT_LT(url->quad.bl.v, IntToFixed(692));
  EXPECT_GT(url->quad.tl.v, IntToFixed(690));
  EXPECT_GT(url->quad.tr.h, url->quad.tl.h);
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
  const folioma::PageWord *url = nullptr;
  for (const folioma::PageWord &w : pdf->words(0))
    if (w.text == "http://www.vorel.com/fonts/") url = &w;
  ASSERT_NE(nullptr, url);
  folioma::Document *d = host.docs.byView(doc);
  Point from, to;
  host.pageToDevice(d->pageView, url->left + 1, (url->top + url->bottom) / 2, &from.x, &from.y);
  host.pageToDevice(d->pageView, url->right - 1, (url->top + url->bottom) / 2, &to.x, &to.y);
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
  answerPrompt("http://www.vorel.com/edited/", true, &shown);
  click(linkPoint(kHomeLink));
  EXPECT_EQ("http://www.vorel.com/netlace/", shown);
  EXPECT_TRUE(gOpened.empty());

  // Saved through File > Save As, the file dialog answered as a user would.
  whenShown(TestTop(), "*fileDialog", [path](Widget dialog) {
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

}  // namespace
