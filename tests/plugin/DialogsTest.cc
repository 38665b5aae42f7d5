// The plug-in's edit-URL, About and preferences dialogs as a user meets
// them: real Motif widgets found by name, answered from timers inside their
// modal loops, a window manager's close counted as Cancel, and the
// preferences file the settings reach at unload.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "NLHFT.h"
#include "PIMain.h"
#include "TestFiles.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miDrvr.h"
#include "miLink.h"
#include "miPI.h"

namespace {

using Strings = std::vector<std::string>;

// The line goes into the screen's own resource database, where resource lookups for widgets on
// that screen find it. A later line with the same specifier replaces the value. The entry belongs
// to the database and not to a test, so a test that changes a value others check must put it back.
void PutResource(const std::string &line) {
  XrmDatabase db = XtScreenDatabase(XtScreen(TestTop()));
  XrmPutLineResource(&db, line.c_str());
}

// Motif hands out a copy of the text that the caller must free with XtFree, so it is copied into a
// string first. A null result becomes an empty string.
std::string FieldText(Widget field) {
  char *text = XmTextFieldGetString(field);
  std::string out = text != nullptr ? text : "";
  XtFree(text);
  return out;
}

// Reading XmNdialogTitle yields a copy of the compound string, which is why it is freed here once
// its text is taken.
std::string TitleOf(Widget dialog) {
  XmString title = nullptr;
  XtVaGetValues(dialog, XmNdialogTitle, &title, NULL);
  std::string text = harness::xmStringText(title);
  XmStringFree(title);
  return text;
}

// A missing widget is recorded as a failure under its path, but the caller goes on with the null
// result. The fatal ASSERT macros cannot be used in a function that returns a value.
Widget Find(Widget root, const char *path) {
  Widget w = harness::findWidget(root, path);
  EXPECT_NE(nullptr, w) << path;
  return w;
}

// How a dialog is left: by its OK or Cancel button, or closed by the window
// manager.
enum class Leave { OK, Cancel, Close };

// The dialog must be a selection box or a kind of one for OK and Cancel, because the buttons are
// fetched as its standard children. Close needs no button and goes by way of the window.
void LeaveDialog(Widget dialog, Leave how) {
  if (how == Leave::Close)
    harness::closeWindow(dialog);
  else
    harness::pressButton(XmSelectionBoxGetChild(
        dialog, how == Leave::OK ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON));
}

// ---- Edit URL ------------------------------------------------------------------

struct EditCase {
  const char *title;
  const char *base;   // the document's base URL; none for a document without
  bool showMapped;    // the is-mapped preference
  bool mapped;        // the link's flag as given
  const char *typed;  // none: the field is left as shown
  bool toggle;        // the toggle is clicked
  Leave leave;
  bool accepted;
  // Compared only when the dialog was accepted, so the refused cases leave it null.
  const char *result;
  // Checked in every case, refused ones too: there it equals the flag that was given, whatever the
  // toggle was set to meanwhile.
  bool resultMapped;
};

class EditURL : public PluginFixture, public ::testing::WithParamInterface<EditCase> {};

// mdEditURI runs its own modal loop and returns only when the dialog has been left, so the handler
// that reads and answers the dialog has to be armed before the call. The handler stores what it
// saw in seen, and the checks follow once the call is back. Capturing locals by reference works
// because the handler runs while this function is still waiting.
TEST_P(EditURL, TheDialogShowsTheLinkAndHandsBackWhatWasAnswered) {
  const EditCase &c = GetParam();
  harness::Watchdog watchdog(60000, "edit-URL dialog answered");
  if (c.base != nullptr) {
    ASSERT_TRUE(QVDocSetBase(doc, c.base));
  }
  gData->isMappedPref = c.showMapped;
  struct Seen {
    std::string title, label, text, base;
    bool baseShown = false, toggleShown = false, toggleSet = false;
    int maxLength = 0;
  } seen;
  WhenShown(mdShell(), "*editURIDialog", [&](Widget dialog) {
    seen.title = TitleOf(dialog);
    seen.label = harness::resourceText(dialog, XmNselectionLabelString);
    Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
    seen.text = FieldText(field);
    XtVaGetValues(field, XmNmaxLength, &seen.maxLength, NULL);
    Widget base = Find(dialog, "*uriSpecificsManager.baseURL");
    Widget toggle = Find(dialog, "*uriSpecificsManager.mapped");
    seen.baseShown = harness::isShown(base);
    seen.base = harness::labelText(base);
    seen.toggleShown = harness::isShown(toggle);
    seen.toggleSet = XmToggleButtonGetState(toggle);
    if (c.typed != nullptr) XmTextFieldSetString(field, (char *)c.typed);
    // The last argument asks for the value-changed callbacks to run, as they do for a real click.
    // Without it the toggle would change its look and the dialog's code would not be told.
    if (c.toggle) XmToggleButtonSetState(toggle, !XmToggleButtonGetState(toggle), True);
    LeaveDialog(dialog, c.leave);
  });
  char result[64] = "untouched";
  // Starts as the opposite of the flag given, so a call that leaves it unwritten is caught. In the
  // case closed by the window manager the given flag is true, this starts false, and true is
  // expected back.
  ASBool resultMapped = !c.mapped;
  ASBool accepted = mdEditURI(doc, "http://www.vorel.com/netlace/", result, sizeof result,
                              c.mapped, &resultMapped);
  EXPECT_EQ("Netlace Edit Universal Resource Locator", seen.title);
  EXPECT_EQ("Enter a URL for this link:                      ", seen.label);
  EXPECT_EQ("http://www.vorel.com/netlace/", seen.text);
  // The field takes one character less than the buffer handed in: 64 bytes leave 63 for text and
  // one for the terminating zero.
  EXPECT_EQ(63, seen.maxLength);
  EXPECT_EQ(c.base != nullptr, seen.baseShown);
  if (c.base != nullptr) {
    EXPECT_EQ(std::string("Base URL: ") + c.base, seen.base);
  }
  EXPECT_EQ(c.showMapped, seen.toggleShown);
  EXPECT_EQ(c.mapped, seen.toggleSet);
  EXPECT_EQ(c.accepted, accepted != 0);
  if (c.accepted) {
    EXPECT_STREQ(c.result, result);
  }
  // In the first case the link is mapped, the toggle is flipped, and OK returns false. In the
  // Cancel case the link is not mapped, the flip to true is dropped, and false comes back.
  EXPECT_EQ(c.resultMapped, resultMapped != 0);
  EXPECT_FALSE(harness::isShown(harness::findWidget(mdShell(), "*editURIDialog")));
}

// The cases pair each way of leaving with a change that should or should not survive. The second
// types nothing, so OK returns the suggested URL while the click turns false into true. The third
// hides the toggle and leaves it alone, so the given flag must come back. The last two both type
// and toggle, to show that a refusal drops both changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditURL,
    ::testing::Values(
        EditCase{"base and toggle", "http://www.vorel.com/docs/", true, true, "guide/b.html",
                 true, Leave::OK, true, "guide/b.html", false},
        EditCase{"no base: no base label", nullptr, true, false, nullptr, true, Leave::OK, true,
                 "http://www.vorel.com/netlace/", true},
        EditCase{"toggle hidden: the flag given comes back", "http://a.example/", false, true,
                 "x", false, Leave::OK, true, "x", true},
        EditCase{"Cancel", "http://a.example/", true, false, "y", true, Leave::Cancel, false,
                 nullptr, false},
        EditCase{"closed by the window manager", nullptr, true, true, "z", true, Leave::Close,
                 false, nullptr, true}));

// ---- About -------------------------------------------------------------------------

class About : public PluginFixture {};

// The box is opened twice in one session, once for each way of closing it, so the second pass also
// shows that it opens again complete after an OK. seen is made afresh in each pass and cannot
// carry values over.
TEST_F(About, ShowsTheVersionOverItsPicturesAndClosesByOKOrTheWindowManager) {
  harness::Watchdog watchdog(60000, "About box closed");
  for (Leave leave : {Leave::OK, Leave::Close}) {
    struct Seen {
      std::string title, version;
      // These begin with the values the checks reject, so a handler that did not run cannot pass
      // for a correct dialog.
      bool textShown = true, cancelShown = true, labelShown = true, editable = true;
      Position versionX = 0, versionY = 0, logoX = 0, logoY = 0;
      unsigned logoW = 0, logoH = 0, backW = 0, backH = 0;
      Strings stacking;
    } seen;
    WhenShown(mdShell(), "*aboutDialog", [&](Widget dialog) {
      // Events still queued are handled first, so that layout and window changes are done before
      // positions and stacking are read.
      harness::processPending(TestApp());
      seen.title = TitleOf(dialog);
      // The text field, Cancel button and label are standard children of a selection box. The test
      // asks whether they are managed, which decides whether they take part in the layout.
      seen.textShown = XtIsManaged(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
      seen.cancelShown = XtIsManaged(XmSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
      seen.labelShown = XtIsManaged(XmSelectionBoxGetChild(dialog, XmDIALOG_SELECTION_LABEL));
      Widget version = Find(dialog, "*bulletinManager.versionText");
      char *text = XmTextGetString(version);
      seen.version = text;
      XtFree(text);
      Boolean editable = True;
      XtVaGetValues(version, XmNeditable, &editable, XmNx, &seen.versionX, XmNy, &seen.versionY,
                    NULL);
      seen.editable = editable;
      // Asks the X server for the size of a label's picture, since a pixmap is a drawable with a
      // geometry like a window. A label without a picture leaves the sizes at zero, which the
      // later checks reject.
      auto pixmapSize = [](Widget label, unsigned *w, unsigned *h) {
        Pixmap pixmap = 0;
        XtVaGetValues(label, XmNlabelPixmap, &pixmap, NULL);
        Window root;
        int x, y;
        unsigned border, depth;
        // XmUNSPECIFIED_PIXMAP marks a label with no pixmap set. It is not a server resource, and
        // asking for its geometry would raise an X error.
        if (pixmap != 0 && pixmap != XmUNSPECIFIED_PIXMAP)
          XGetGeometry(XtDisplay(label), pixmap, &root, &x, &y, w, h, &border, &depth);
      };
      Widget logo = Find(dialog, "*bulletinManager.netlacePixmap");
      XtVaGetValues(logo, XmNx, &seen.logoX, XmNy, &seen.logoY, NULL);
      pixmapSize(logo, &seen.logoW, &seen.logoH);
      Widget back = Find(dialog, "*bulletinManager.backgroundPixmap");
      pixmapSize(back, &seen.backW, &seen.backH);
      // The server's stacking, bottom first: the backdrop lies under the rest.
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      // The parent's children are queried because stacking order exists only among sibling
      // windows. Each window is turned into a widget name, and one that matches none of the three
      // is noted as "other".
      if (XQueryTree(XtDisplay(back), XtWindow(XtParent(back)), &root, &parent, &children,
                     &count)) {
        for (unsigned i = 0; i < count; i++)
          seen.stacking.push_back(children[i] == XtWindow(back)      ? "backgroundPixmap"
                                  : children[i] == XtWindow(version) ? "versionText"
                                  : children[i] == XtWindow(logo)    ? "netlacePixmap"
                                                                     : "other");
        // Xlib allocates the list of children and leaves it to the caller to free.
        XFree(children);
      }
      LeaveDialog(dialog, leave);
    });
    // Xt and Motif print their warnings on stderr by default, so an empty capture shows that the
    // box was built, shown and closed without one.
    testing::internal::CaptureStderr();
    mdAbout();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("About Netlace", seen.title);
    EXPECT_EQ("Netlace Plug-In Version 2.1", seen.version);
    EXPECT_FALSE(seen.editable);
    EXPECT_FALSE(seen.textShown || seen.cancelShown || seen.labelShown);
    EXPECT_EQ(129, seen.versionX);
    EXPECT_EQ(6, seen.versionY);
    EXPECT_EQ(19, seen.logoX);
    EXPECT_EQ(66, seen.logoY);
    EXPECT_EQ(32u, seen.logoW);
    EXPECT_EQ(33u, seen.logoH);
    EXPECT_EQ(420u, seen.backW);
    EXPECT_EQ(197u, seen.backH);
    // Fatal on a mismatch, because the next line indexes the list. It also fixes the count: the
    // backdrop, the logo and the version text are the sole windows beside each other.
    ASSERT_EQ(3u, seen.stacking.size());
    EXPECT_EQ("backgroundPixmap", seen.stacking[0]);
    EXPECT_FALSE(harness::isShown(harness::findWidget(mdShell(), "*aboutDialog")));
  }
}

// The alert count and the dialog's state are read inside the handler, right after Help is pressed
// and before OK. That separates what Help does from what closing does: one alert, with the box
// still up.
TEST_F(About, HelpSaysWhatThePluginDoesAndWhereItIsSetUp) {
  harness::Watchdog watchdog(60000, "About box closed");
  size_t alertsWhileShown = 0;
  bool stillShown = false;
  WhenShown(mdShell(), "*aboutDialog", [&](Widget dialog) {
    EXPECT_TRUE(harness::pressButton(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON)));
    alertsWhileShown = host.alerts.size();
    stillShown = XtIsManaged(dialog);
    LeaveDialog(dialog, Leave::OK);
  });
  mdAbout();
  EXPECT_EQ(1u, alertsWhileShown);
  EXPECT_TRUE(stillShown);
  // The count is still one after the box has closed, so OK raised no alert of its own.
  ASSERT_EQ(1u, host.alerts.size());
  EXPECT_EQ(
      "Netlace opens the web links of PDF documents in your web browser. Hold the Control key "
      "over a link to see where it leads. Choose the browser in Edit > Preferences > Netlace...",
      host.alerts[0].text);
  EXPECT_EQ(kFVIconNote, host.alerts[0].icon);
  // The alert has a single labelled button; the other two places are empty.
  EXPECT_EQ((Strings{"OK", "", ""}),
            (Strings{host.alerts[0].buttons[0], host.alerts[0].buttons[1],
                     host.alerts[0].buttons[2]}));
}

// ---- What every dialog shows whole ---------------------------------------------------

// Room a window manager's frame takes beside the title: a button at each end.
const Dimension kFrameButtons = 96;

// The dialog is wide enough for its title, written in the dialog's own
// font, beside a window manager's buttons.
void ExpectTitleFits(Widget dialog, const std::string &what) {
  // Compares the shell's width with the title's width plus the room for the frame: a title 250
  // pixels wide needs a shell of at least 346. The widths are read after pending events, when the
  // layout has settled.
  harness::processPending(TestApp());
  XmString title = nullptr;
  XmRenderTable fonts = nullptr;
  XtVaGetValues(dialog, XmNdialogTitle, &title, XmNbuttonRenderTable, &fonts, NULL);
  // A fatal check here ends this helper and not its caller, so the caller still goes on to answer
  // the dialog.
  ASSERT_NE(nullptr, title) << what;
  ASSERT_NE(nullptr, fonts) << what;
  Dimension needed = XmStringWidth(fonts, title) + kFrameButtons;
  XmStringFree(title);
  Dimension width = 0;
  // The parent of the dialog widget is its shell, the window that the window manager frames and
  // titles.
  XtVaGetValues(XtParent(dialog), XmNwidth, &width, NULL);
  EXPECT_GE(width, needed) << what;
}

class Titles : public PluginFixture {};

// Each entry pairs the widget name to wait for with the call that opens it. promptDialog appears
// twice because mdBase and mdOpenURL both use that name. The handler is armed before open runs,
// since open does not return until the dialog is left.
TEST_F(Titles, EveryDialogIsWideEnoughForItsTitle) {
  harness::Watchdog watchdog(60000, "dialogs answered");
  struct Case {
    const char *dialog;
    std::function<void()> open;
  } cases[] = {
      {"editURIDialog",
       [&] {
         char result[64];
         ASBool mapped;
         mdEditURI(doc, "http://www.vorel.com/", result, sizeof result, false, &mapped);
       }},
      {"promptDialog",
       [&] {
         char result[64];
         mdBase("", result, sizeof result);
       }},
      {"promptDialog",
       [&] {
         char result[64] = "";
         mdOpenURL(doc, result, sizeof result);
       }},
      {"aboutDialog", [] { mdAbout(); }},
      {"prefsDialog", [] { mdPrefs(); }},
  };
  for (const Case &c : cases) {
    std::string dialogName = c.dialog;
    WhenShown(mdShell(), "*" + dialogName, [dialogName](Widget dialog) {
      ExpectTitleFits(dialog, dialogName + ": " + TitleOf(dialog));
      // The About box does not show its Cancel button, so it is left by OK. The others are
      // cancelled, so that nothing is changed for the next dialog.
      LeaveDialog(dialog, dialogName == "aboutDialog" ? Leave::OK : Leave::Cancel);
    });
    c.open();
  }
}

// A text the user puts in the resources is shown as it is, never read as a
// format.
TEST(DialogTexts, ATitleFromTheResourcesIsShownAsWritten) {
  // Set before the viewer starts, which is why this test makes its own host and does not use the
  // fixture. The value holds conversions that would be replaced, or would read absent arguments,
  // if it were used as a format.
  PutResource("Netlace*string.editURITitle: 100% %s %n %d");
  folioma::ViewerHost host;
  FVDoc doc = host.docs.newDocument();
  ASSERT_TRUE(host.start({NETLACE_SO}));
  harness::Watchdog watchdog(60000, "edit-URL dialog answered");
  std::string title;
  WhenShown(mdShell(), "*editURIDialog", [&](Widget dialog) {
    title = TitleOf(dialog);
    LeaveDialog(dialog, Leave::Cancel);
  });
  char result[32];
  ASBool mapped;
  EXPECT_FALSE(mdEditURI(doc, "", result, sizeof result, false, &mapped));
  EXPECT_EQ("100% %s %n %d", title);
  // The database is shared with the other tests in this process, and the edit-URL test checks this
  // exact title.
  PutResource("Netlace*string.editURITitle: Netlace Edit Universal Resource Locator");
}

// ---- Preferences --------------------------------------------------------------------

// A driver of another plug-in, with options of its own.
int gOptionsShown;
ASBool AnyBrowser(void *, const char *) { return true; }
uint16_t NoFollow(void *, FVDoc, const char *, const char *) { return 0; }
ASBool Become(void *, ASBool) { return true; }
void NoFront(void *) {}
// The count lets a test tell that the options button reached this driver. SetUp sets it back to
// zero.
void ShowOptions(void *) { gOptionsShown++; }
WebDriverProcs gOutside = {0, 0, AnyBrowser, NoFollow, Become, NoFront, ShowOptions, nullptr};

class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    prefsFile = temp / "prefs";
    // The variable is set before any viewer exists, so that the plug-in finds this test's own file
    // when it loads.
    setenv("NETLACE", prefsFile.c_str(), 1);
    gOptionsShown = 0;
  }

  void TearDown() override {
    // The viewer goes first, while NETLACE still names the file and the temporary directory still
    // exists.
    host.reset();
    setenv("NETLACE", "", 1);
  }

  // The viewer with the plug-in, the file holding the settings to start
  // with; outside registers the other plug-in's driver too.
  void start(const std::string &settings, bool outside = false) {
    // The order matters. The settings must be on disk before the plug-in loads, its table must be
    // exported before it can be found, and the outside driver must be registered before
    // initialise, where the saved driver is made current. That is why the steps are taken one by
    // one here.
    WriteFile(prefsFile, settings);
    host = std::make_unique<folioma::ViewerHost>();
    host->docs.newDocument();
    ASSERT_TRUE(host->load(NETLACE_SO));
    host->exportTables();
    host->importAndRegister();
    if (outside) {
      HFT table = host->findHFT("NetLace", 1);
      ASSERT_TRUE(HFT_PROC(table, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(
          "Outside", nullptr, &gOutside));
    }
    host->initialise();
    ASSERT_TRUE(host->plugins()[0].initialised);
  }

  // Runs the dialog; act answers it once it is shown.
  void run(std::function<void(Widget)> act) {
    harness::Watchdog watchdog(60000, "preferences answered");
    bool shown = false;
    // act is copied into the handler and shown is captured by reference, which holds because
    // mdPrefs does not return before the dialog is left. act must therefore leave the dialog
    // itself.
    WhenShown(mdShell(), "*prefsDialog", [&, act](Widget dialog) {
      shown = true;
      act(dialog);
    });
    mdPrefs();
    // Without this check a dialog that did not open would let the test pass with none of act's
    // checks made.
    EXPECT_TRUE(shown);
    EXPECT_FALSE(harness::isShown(harness::findWidget(mdShell(), "*prefsDialog")));
  }

  // XmNmenuHistory holds the button last chosen in the menu, which is the one an option menu
  // displays. The result is the menu's own widget.
  static Widget Shown(Widget menu) {
    Widget shown = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &shown, NULL);
    return shown;
  }

  std::string current() { return WDGetCurrent() != nullptr ? WDGetCurrent()->name : "<none>"; }

  TempDir temp{"netlace-dialogs"};
  std::string prefsFile;
  std::unique_ptr<folioma::ViewerHost> host;
};

// Each pass starts from Netscape, so Cancel and Close come first and must restore it for the next
// pass. OK comes last because it leaves NCSA in place.
TEST_F(Prefs, TheConnectionTypeChangesTheDriverAtOnceAndCancelChangesItBack) {
  start("*SelectedDriver: Netscape\n", true);
  ASSERT_EQ("Netscape", current());
  for (Leave leave : {Leave::Cancel, Leave::Close, Leave::OK}) {
    std::string during, options;
    bool optionsUsable = true, optionsAfter = false;
    Strings drivers;
    run([&](Widget dialog) {
      Widget menu = Find(dialog, "*browserManager.connection_type");
      // The names are looked up in this fixed order and a missing one is skipped. The later
      // comparison therefore checks which drivers are offered and how they are labelled, and not
      // their order in the menu.
      for (const char *name : {"Outside", "NCSA", "Netscape"})
        if (Widget b = harness::findWidget(dialog, (std::string("*driverList.") + name).c_str()))
          drivers.push_back(harness::labelText(b));
      EXPECT_EQ("Netscape", std::string(XtName(Shown(menu))));
      Widget optionsButton = Find(dialog, "*browserManager.optionsBrowserButton");
      optionsUsable = XtIsSensitive(optionsButton);
      ASSERT_TRUE(harness::pressButton(Find(dialog, "*driverList.NCSA")));
      // Read while the dialog is still open, to show that the choice takes effect before OK.
      during = current();
      // Another plug-in's driver with options of its own: the button calls them.
      ASSERT_TRUE(harness::pressButton(Find(dialog, "*driverList.Outside")));
      optionsAfter = harness::pressButton(optionsButton);
      // Ends on NCSA again, so that OK has a known driver to keep and Cancel has a change to undo.
      ASSERT_TRUE(harness::pressButton(Find(dialog, "*driverList.NCSA")));
      LeaveDialog(dialog, leave);
    });
    EXPECT_EQ((Strings{"Outside", "NCSA", "Netscape"}), drivers);
    EXPECT_FALSE(optionsUsable);
    EXPECT_TRUE(optionsAfter);
    EXPECT_EQ("NCSA", during);
    if (leave == Leave::OK) {
      EXPECT_EQ("NCSA", current());
      EXPECT_STREQ("NCSA", gData->driverName);
    } else {
      EXPECT_EQ("Netscape", current());
      EXPECT_STREQ("Netscape", gData->driverName);
    }
  }
  // One press of the options button in each of the three passes, while Outside was selected.
  EXPECT_EQ(3, gOptionsShown);
  host->unload();
  EXPECT_NE(std::string::npos, ReadFile(prefsFile).find("*SelectedDriver:\tNCSA\n"))
      << ReadFile(prefsFile);
}

TEST_F(Prefs, LinkDisplayAndTheToolbarButtonTakeEffectOnOK) {
  start("*LinkDisplay: ALWAYS\n*Toolbar: YES\n");
  auto onBar = [&] {
    for (FVToolButton b : host->toolBar())
      if (host->toolButton(b)->name == "Netlace:Mosaic") return true;
    return false;
  };
  // The button must be there to begin with, or its absence after OK would prove nothing.
  ASSERT_TRUE(onBar());
  std::string shownFirst, browser;
  bool toolbarSet = false, progressShown = true;
  run([&](Widget dialog) {
    Widget menu = Find(dialog, "*viewManager.linkDisplayOptionMenu");
    shownFirst = XtName(Shown(menu));
    Widget toolbar = Find(dialog, "*checkBoxesManager.toolbar");
    toolbarSet = XmToggleButtonGetState(toolbar);
    progressShown = XtIsManaged(Find(dialog, "*checkBoxesManager.progress"));
    browser = FieldText(Find(dialog, "*browserManager.selectedBrowserText"));
    // As the option menu records a choice, and a click on the toggle.
    XtVaSetValues(menu, XmNmenuHistory, Find(dialog, "*linkDisplayList.never"), NULL);
    XmToggleButtonSetState(toolbar, False, True);
    LeaveDialog(dialog, Leave::OK);
  });
  EXPECT_EQ("always", shownFirst);
  EXPECT_TRUE(toolbarSet);
  EXPECT_FALSE(progressShown);
  EXPECT_EQ("No Browser Selected", browser);
  EXPECT_EQ(kLinkDisplayNever, gData->linkDisplay);
  EXPECT_EQ(0, gData->toolbarPref);
  EXPECT_FALSE(onBar());
  // "No Browser Selected" is no browser.
  EXPECT_EQ(nullptr, gData->browserPath);
  host->unload();
  std::string text = ReadFile(prefsFile);
  // A tab follows the colon in the lines written at unload, whereas the starting settings used a
  // space.
  for (const char *line : {"*LinkDisplay:\tNEVER\n", "*Toolbar:\tNO\n"})
    EXPECT_NE(std::string::npos, text.find(line)) << text;
  // The field's placeholder text must not be saved as if it were a path, so no browser line is
  // expected at all.
  EXPECT_EQ(std::string::npos, text.find("SelectedBrowser")) << text;
}

// Two dialogs are nested here. The preferences handler arms one for the chooser and presses the
// button that opens it. The chooser handler tries a folder without programs, one with a program, a
// refused file and then an accepted one, and last arms the handler that leaves the preferences by
// OK.
TEST_F(Prefs, TheBrowserChosenInTheChooserReachesThePreferencesFile) {
  // A directory with a browser, a data file and a directory; another with
  // data files only.
  std::string bin = temp / "bin", data = temp / "data";
  ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
  ASSERT_EQ(0, mkdir(data.c_str(), 0700));
  WriteFile(bin + "/webbrowser", "#!/bin/sh\n");
  ASSERT_EQ(0, chmod((bin + "/webbrowser").c_str(), 0755));
  WriteFile(bin + "/notes.txt", "text\n");
  // A directory has execute permission as well, so the list must tell it from a program by more
  // than the permission bits.
  ASSERT_EQ(0, mkdir((bin + "/lib").c_str(), 0755));
  WriteFile(data + "/a.txt", "a\n");
  WriteFile(data + "/b.txt", "b\n");
  start("*SelectedBrowser: /usr/bin/old-browser\n*SelectedDriver: NCSA\n");

  struct Seen {
    std::string field, chooserTitle, listLabel, selection, afterRefusal, fieldAfter;
    Strings files, dataFiles;
    size_t alerts = 0;
  } seen;
  // The item table belongs to the chooser's list, so it is read in place and not freed, unlike the
  // directory specification below, which is a copy.
  auto listed = [](Widget chooser) {
    Strings names;
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(chooser, XmNfileListItems, &items, XmNfileListItemCount, &count, NULL);
    for (int i = 0; i < count; i++) names.push_back(harness::xmStringText(items[i]));
    return names;
  };
  auto dirSpec = [](Widget chooser) {
    XmString spec = nullptr;
    XtVaGetValues(chooser, XmNdirSpec, &spec, NULL);
    std::string text = harness::xmStringText(spec);
    XmStringFree(spec);
    return text;
  };
  auto search = [](Widget chooser, const std::string &dir) {
    XmString mask = XmStringCreateLocalized((char *)(dir + "/*").c_str());
    XmFileSelectionDoSearch(chooser, mask);
    XmStringFree(mask);
    harness::processPending(TestApp());
  };
  run([&](Widget dialog) {
    Widget field = Find(dialog, "*browserManager.selectedBrowserText");
    seen.field = FieldText(field);
    // field is taken by copy, so this handler does not depend on a local variable of the outer
    // one.
    WhenShown(mdShell(), "*browserSelBox", [&, field](Widget chooser) {
      seen.chooserTitle = TitleOf(chooser);
      seen.listLabel = harness::resourceText(chooser, XmNfileListLabelString);
      search(chooser, data);
      seen.dataFiles = listed(chooser);
      search(chooser, bin);
      seen.files = listed(chooser);
      // After the search the selection already names the one program found, so OK can be pressed
      // without picking it from the list.
      seen.selection = dirSpec(chooser);
      // A file that is not a program is refused and the chooser stays.
      XmString notes = XmStringCreateLocalized((char *)(bin + "/notes.txt").c_str());
      XtVaSetValues(chooser, XmNdirSpec, notes, NULL);
      XmStringFree(notes);
      // Cleared so that the count covers this one refusal.
      host->alerts.clear();
      harness::pressButton(XmFileSelectionBoxGetChild(chooser, XmDIALOG_OK_BUTTON));
      seen.alerts = host->alerts.size();
      seen.afterRefusal = host->alerts.empty() ? "" : host->alerts[0].text;
      EXPECT_TRUE(XtIsManaged(chooser));
      EXPECT_EQ("/usr/bin/old-browser", FieldText(field));
      // The refused path is still in the selection; searching the folder again puts the program
      // back there.
      search(chooser, bin);
      harness::pressButton(XmFileSelectionBoxGetChild(chooser, XmDIALOG_OK_BUTTON));
      seen.fieldAfter = FieldText(field);
      // The preferences are accepted only after the chooser has put the new path in the field.
      WhenShown(mdShell(), "*prefsDialog", [](Widget d) { LeaveDialog(d, Leave::OK); });
    });
    ASSERT_TRUE(harness::pressButton(Find(dialog, "*browserManager.selectBrowserButton")));
  });
  EXPECT_EQ("/usr/bin/old-browser", seen.field);
  EXPECT_EQ("Select a Web Browser", seen.chooserTitle);
  EXPECT_EQ("Executables", seen.listLabel);
  // The list names the programs of the folder searched.
  EXPECT_EQ(Strings{}, seen.dataFiles);
  EXPECT_EQ(Strings{"webbrowser"}, seen.files);
  EXPECT_EQ(bin + "/webbrowser", seen.selection);
  EXPECT_EQ(1u, seen.alerts);
  EXPECT_EQ(
      "Unsupported Web browser. Either choose a new connection type or obtain a supported "
      "browser in order to use Netlace.",
      seen.afterRefusal);
  EXPECT_EQ(bin + "/webbrowser", seen.fieldAfter);
  EXPECT_STREQ((bin + "/webbrowser").c_str(), gData->browserPath);
  EXPECT_EQ(bin + "/webbrowser", std::string(imp_GetAppSpecifier(false)));
  // The viewer was told of the chooser's shell the first time it was shown.
  bool prepared = false;
  for (const std::string &line : host->log) prepared = prepared || line == "dialog shell browserSelBox_popup";
  EXPECT_TRUE(prepared);

  host->unload();
  std::string text = ReadFile(prefsFile);
  EXPECT_NE(std::string::npos, text.find("*SelectedBrowser:\t" + bin + "/webbrowser\n")) << text;
  EXPECT_NE(std::string::npos, text.find("*SelectedDriver:\tNCSA\n")) << text;
}

TEST_F(Prefs, WithoutAnyDriverTheDialogIsNotOpened) {
  start("");
  // No driver is left current before the registry is emptied, so nothing refers to an entry that
  // has been freed. Both steps come after start, which registers the built-in drivers.
  WDSetCurrent(nullptr);
  WDCleanUp();
  testing::internal::CaptureStderr();
  // Called directly and not through run, which requires the dialog to appear. No handler is armed,
  // so the call has to return by itself.
  mdPrefs();
  EXPECT_EQ("No Drivers Available\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(nullptr, harness::findWidget(mdShell(), "*prefsDialog"));
}

TEST_F(Prefs, TabVisitsEveryControlInTheOrderItReads) {
  start("*SelectedDriver: Netscape\n", true);
  Strings visited;
  run([&](Widget dialog) {
    harness::processPending(TestApp());
    Widget first = Find(dialog, "*linkDisplayOptionMenu");
    XmProcessTraversal(first, XmTRAVERSE_CURRENT);
    // Seven controls take the focus, and the eighth step shows that Tab comes round to the first
    // again.
    for (int i = 0; i < 8; i++) {
      Widget focus = XmGetFocusWidget(dialog);
      // The parent's name is recorded too, because both option menus call their button
      // OptionButton and the name alone would not tell them apart.
      visited.push_back(focus == nullptr ? "none"
                                         : std::string(XtName(XtParent(focus))) + "." +
                                               XtName(focus));
      // With no focus to start from, traversal begins at the dialog, so the loop goes on and the
      // gap shows as "none".
      XmProcessTraversal(focus != nullptr ? focus : dialog, XmTRAVERSE_NEXT_TAB_GROUP);
    }
    LeaveDialog(dialog, Leave::Cancel);
  });
  // The connection type's driver has no options: its button is passed over.
  EXPECT_EQ((Strings{"linkDisplayOptionMenu.OptionButton", "checkBoxesManager.toolbar",
                     "browserManager.selectedBrowserText", "browserManager.selectBrowserButton",
                     "connection_type.OptionButton", "prefsDialog.OK", "prefsDialog.Cancel",
                     "linkDisplayOptionMenu.OptionButton"}),
            visited);
}

TEST_F(Prefs, TheBrowserChooserShowsWholePathsAndItsTitle) {
  start("");
  run([&](Widget dialog) {
    WhenShown(mdShell(), "*browserSelBox", [](Widget chooser) {
      ExpectTitleFits(chooser, "browserSelBox");
      // A path of 40 characters fits the selection. The two lists share
      // the width as their contents ask: each shows a name of 12 characters
      // at least, and together as much as the path.
      XmRenderTable fonts = nullptr;
      XtVaGetValues(chooser, XmNtextRenderTable, &fonts, NULL);
      // Measures in the chooser's own text font, so the limits follow whatever font is in use and
      // are not fixed pixel counts.
      auto widthOf = [fonts](const char *text) {
        XmString s = XmStringCreateLocalized((char *)text);
        Dimension width = XmStringWidth(fonts, s);
        XmStringFree(s);
        return (int)width;
      };
      auto width = [](Widget w) {
        Dimension width = 0;
        XtVaGetValues(w, XmNwidth, &width, NULL);
        return (int)width;
      };
      const char path[] = "/usr/local/share/programs/web/navigator";
      EXPECT_GE(width(XmFileSelectionBoxGetChild(chooser, XmDIALOG_TEXT)), widthOf(path));
      // The parent of each list is the scrolled window around it, so the width includes the scroll
      // bar and frame.
      int files = width(XtParent(XmFileSelectionBoxGetChild(chooser, XmDIALOG_LIST)));
      int folders = width(XtParent(XmFileSelectionBoxGetChild(chooser, XmDIALOG_DIR_LIST)));
      EXPECT_GE(files, widthOf("navigator-12"));
      EXPECT_GE(folders, widthOf("navigator-12"));
      // Two lists at their smallest allowed width could still be too narrow together, so the sum
      // is checked against the whole path as well.
      EXPECT_GE(files + folders, widthOf(path));
      harness::pressButton(XmFileSelectionBoxGetChild(chooser, XmDIALOG_CANCEL_BUTTON));
    });
    harness::pressButton(Find(dialog, "*browserManager.selectBrowserButton"));
    LeaveDialog(dialog, Leave::Cancel);
  });
}

}  // namespace
