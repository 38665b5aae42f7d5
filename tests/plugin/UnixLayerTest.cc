// The plug-in's Unix layer on a real X server: its invisible shell, the
// string table with resource overrides, alerts with their button sets and
// replies, and the one-line prompt answered as a user would.

#include "PluginFixture.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "PIMain.h"
#include "mdDialog.h"
#include "mdUnix.h"

namespace {

using Strings = std::vector<std::string>;

// The display's database is shared by the whole program, so a line put here stays in force for
// later tests until the same specifier is put again. Xrm writes the handle back only when it has
// to create a database, so the local copy is enough as long as the display already has one.
void PutResource(const char *line) {
  XrmDatabase db = XtDatabase(XtDisplay(TestTop()));
  XrmPutLineResource(&db, line);
}

// The size given is the size of the buffer, terminator included, so a small one shows how a text
// is cut: 5 leaves four characters.
std::string String(uint32_t id, uint32_t size = 512) {
  std::vector<char> buffer(size);
  mdGetString(id, buffer.data(), size);
  return buffer.data();
}

// Adds nothing to the fixture but a suite name. Tests that set up their own host need other suite
// names, because GoogleTest does not let TEST and TEST_F share one.
class UnixLayer : public PluginFixture {};

TEST_F(UnixLayer, ShellIsOneByOneAtTheCentreAndNeverShown) {
  Widget shell = mdShell();
  ASSERT_NE(nullptr, shell);
  EXPECT_STREQ(XtName(TestTop()), XtName(shell));
  XClassHint hint;
  // Xlib allocates both strings of the hint, so each is freed after the comparison.
  ASSERT_TRUE(XGetClassHint(XtDisplay(shell), XtWindow(shell), &hint));
  EXPECT_STREQ("Netlace", hint.res_class);
  XFree(hint.res_name);
  XFree(hint.res_class);
  Screen *screen = XtScreen(shell);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes));
  EXPECT_EQ(1, attributes.width);
  EXPECT_EQ(1, attributes.height);
  // Integer halves, as on a 1280 by 1024 screen, where the window's corner is expected at 640,
  // 512. The attributes are relative to the parent window, which is the root as long as no window
  // manager has reparented the shell.
  EXPECT_EQ(WidthOfScreen(screen) / 2, attributes.x);
  EXPECT_EQ(HeightOfScreen(screen) / 2, attributes.y);
  // Events still waiting are handled before the state is read again, so that a late mapping of the
  // shell would be noticed.
  harness::processPending(TestApp());
  ASSERT_TRUE(XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes));
  EXPECT_EQ(IsUnmapped, attributes.map_state);
  // Its fallbacks went to the viewer under the plug-in's class.
  EXPECT_EQ(Strings{"Netlace"}, host.fallbackClasses);
}

TEST(UnixLayerStart, WithoutTheViewersTopWidgetInitialisationFails) {
  folioma::ViewerHost host;
  // The widget must be taken away before start, which is when the plug-in initialises; the
  // document is there so that only the widget is lacking.
  host.topWidget = nullptr;
  host.docs.newDocument();
  EXPECT_FALSE(host.start({NETLACE_SO}));
  EXPECT_EQ(nullptr, gData);
}

TEST(UnixLayerStrings, StringsComeFromResourcesOverTheirDefaults) {
  // Texts are looked up once per shell, so the resources come first.
  PutResource("Netlace*string.okay: Fine");
  // This specifier names no class while the one before it does; both forms must reach the string
  // table.
  PutResource("*string.menuVisit: &Go to Vorel");
  {
    // The inner block ends the host's life before the last check, which needs the plug-in to be
    // unloaded.
    folioma::ViewerHost host;
    host.docs.newDocument();
    ASSERT_TRUE(host.start({NETLACE_SO}));
    EXPECT_EQ("Fine", String(kMDStrOkay));
    EXPECT_EQ("&Go to Vorel", String(kMDStrMenuVisit));
    // The menu item was made during start, so its title shows that the override was already in use
    // then.
    folioma::MenuItemRec *visit = host.menuItem(host.menuItemByName("Netlace:Visit"));
    ASSERT_NE(nullptr, visit);
    EXPECT_EQ("&Go to Vorel", visit->title);
    EXPECT_EQ("Yes", String(kMDStrYes));
    EXPECT_EQ("Netlace Plug-In Version 2.1", String(kMDStrVersion));
    // A text is cut to the buffer, ids out of range say so.
    EXPECT_EQ("Netl", String(kMDStrVersion, 5));
    // The count is one past the last valid id, the nearest id that is out of range. The fallback
    // text obeys the buffer size too: 4 leaves room for three letters and the terminator.
    EXPECT_EQ("Bad String", String(kMDStringCount));
    EXPECT_EQ("Bad", String(1000, 4));

    // The new OK label is on every alert's OK button.
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorNullLink);
    ASSERT_FALSE(host.alerts.empty());
    EXPECT_EQ("Fine", host.alerts.back().buttons[0]);
  }
  // Without the shell (after unload) the defaults are back.
  EXPECT_EQ("OK", String(kMDStrOkay));
  // The database outlives the host, so the same specifiers get the ordinary texts again; otherwise
  // a test run afterwards would find "Fine" where it expects "OK".
  PutResource("Netlace*string.okay: OK");
  PutResource("*string.menuVisit: &Visit Vorel's Web Site");
}

// The first template takes one string, like the default, and is used. The second asks for a
// number, a write through %n and two strings; filling it with the single argument passed would be
// undefined, so the default text must appear.
TEST_F(UnixLayer, TemplatesFromResourcesAreFilledOnlyWhenTheyAskForTheSameArguments) {
  PutResource("*string.errorLocalLink: Lien local introuvable : %s");
  PutResource("*string.errorRelLink: %d%n%s%s");
  mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorLocalLink, "intro");
  EXPECT_EQ("Lien local introuvable : intro", host.alerts.back().text);
  mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorRelLink, "a/b");
  EXPECT_EQ("Cannot follow this relative link: a/b", host.alerts.back().text);
}

TEST_F(UnixLayer, AlertButtonSetsAndReplies) {
  struct Case {
    int32_t set;
    Strings labels;
    int16_t viewerReply;  // 0: closed by the window manager
    int16_t reply;
  } cases[] = {
      {kMDAlertOK, {"OK", "", ""}, 1, kMDReplyOK},
      {kMDAlertOK, {"OK", "", ""}, 0, kMDReplyOK},
      {kMDAlertOKCancel, {"OK", "Cancel", ""}, 1, kMDReplyOK},
      {kMDAlertOKCancel, {"OK", "Cancel", ""}, 2, kMDReplyCancel},
      {kMDAlertOKCancel, {"OK", "Cancel", ""}, 0, kMDReplyCancel},
      {kMDAlertYesNo, {"Yes", "No", ""}, 1, kMDReplyYes},
      {kMDAlertYesNo, {"Yes", "No", ""}, 2, kMDReplyNo},
      {kMDAlertYesNo, {"Yes", "No", ""}, 0, kMDReplyNo},
      {kMDAlertYesNoCancel, {"Yes", "No", "Cancel"}, 1, kMDReplyYes},
      {kMDAlertYesNoCancel, {"Yes", "No", "Cancel"}, 2, kMDReplyNo},
      {kMDAlertYesNoCancel, {"Yes", "No", "Cancel"}, 3, kMDReplyCancel},
      {kMDAlertYesNoCancel, {"Yes", "No", "Cancel"}, 0, kMDReplyCancel},
      {12345, {"", "", ""}, 1, 0},
  };
  // Viewer replies are button positions, so 2 means Cancel in one set and No in another. Closing
  // the window counts as the last button of the set. An unknown set has no labels and yields 0
  // even when the viewer answers 1.
  for (const Case &c : cases) {
    // Queued before the call, because mdAlert returns only once it has its answer.
    host.alertReplies.push_back(c.viewerReply);
    EXPECT_EQ(c.reply, mdAlert(kMDIconNote, c.set, kMDStrErrorNullLink)) << c.set;
    const folioma::AlertRecord &alert = host.alerts.back();
    EXPECT_EQ(c.labels, (Strings{alert.buttons[0], alert.buttons[1], alert.buttons[2]})) << c.set;
    EXPECT_EQ("There is no URL specified. Please enter a valid URL.", alert.text);
    EXPECT_TRUE(alert.beep);
  }

  // Icon kinds to the viewer's icons; an unknown kind says so on stdout.
  const int16_t icons[] = {kFVIconError, kFVIconNote, kFVIconCaution, kFVIconNote};
  for (int32_t kind = 0; kind < 4; kind++) {
    mdAlert(kind, kMDAlertOK, kMDStrErrorNullLink);
    EXPECT_EQ(icons[kind], host.alerts.back().icon) << kind;
  }
  testing::internal::CaptureStdout();
  mdAlert(9, kMDAlertOK, kMDStrErrorNullLink);
  EXPECT_EQ("shouldn't have gone here, wrong AlertIcon type passed in\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(kFVIconNone, host.alerts.back().icon);
}

// ---- The prompt -----------------------------------------------------------

Widget PromptPart(unsigned char child) {
  // Looked up afresh on each call, since the dialog does not exist before the first prompt; the
  // result is null until then.
  Widget dialog = harness::findWidget(mdShell(), "*promptDialog");
  return dialog != nullptr ? XmSelectionBoxGetChild(dialog, child) : nullptr;
}

// From a timer inside the prompt's loop: type text (unless none) and press
// the button, or close the dialog through the window manager.
void AnswerPrompt(const char *text, const char *button, std::string *shownText = nullptr,
                  std::string *title = nullptr) {
  // The prompt blocks its caller, so this must be scheduled before it is opened. The lambda copies
  // the pointers, not the strings, which therefore have to live until the prompt returns.
  harness::after(TestApp(), 50, [=] {
    Widget field = PromptPart(XmDIALOG_TEXT);
    if (field == nullptr) return;
    char *shown = XmTextFieldGetString(field);
    // Read before anything is typed, so it is the prompt's initial text. Motif returns a copy that
    // the caller frees.
    if (shownText != nullptr) *shownText = shown;
    XtFree(shown);
    if (title != nullptr) {
      XmString s = nullptr;
      XtVaGetValues(XtParent(field), XmNdialogTitle, &s, NULL);
      *title = harness::xmStringText(s);
      XmStringFree(s);
    }
    if (text != nullptr) XmTextFieldSetString(field, (char *)text);
    if (button == nullptr)
      harness::closeWindow(XtParent(field));
    else
      harness::pressButton(PromptPart(std::string(button) == "OK" ? XmDIALOG_OK_BUTTON
                                                                   : XmDIALOG_CANCEL_BUTTON));
  });
}

TEST_F(UnixLayer, PromptAnswersAsTheUserLeftIt) {
  struct Case {
    const char *title;
    const char *typed;   // none: leave the text as shown
    const char *button;  // none: closed by the window manager
    bool accepted;
    const char *result;
  } cases[] = {
      {"OK with new text", "x://typed", "OK", true, "x://typed"},
      {"OK as shown", nullptr, "OK", true, "x://initial"},
      {"Cancel after typing", "x://typed", "Cancel", false, "x://initial"},
      {"closed by the window manager", "x://typed", nullptr, false, "x://initial"},
  };
  harness::Watchdog watchdog(60000, "prompts answered");
  for (const Case &c : cases) {
    std::string shown, title;
    AnswerPrompt(c.typed, c.button, &shown, &title);
    // Filled beforehand so that the refused cases prove something: the initial text must be
    // written to the result even after Cancel or a close.
    char result[64] = "garbage";
    ASBool accepted = WWWPrompt("Prompt title", "Label:", "x://initial", result, sizeof result);
    EXPECT_EQ(c.accepted, accepted != 0) << c.title;
    EXPECT_STREQ(c.result, result) << c.title;
    EXPECT_EQ("x://initial", shown) << c.title;
    EXPECT_EQ("Prompt title", title) << c.title;
    // The dialog is only unmanaged, not destroyed, and the next case finds the same widget again.
    EXPECT_FALSE(XtIsManaged(harness::findWidget(mdShell(), "*promptDialog"))) << c.title;
  }
  // The dialog was made once, registered with the viewer, without Help.
  EXPECT_EQ(1u, harness::findAllWidgets(mdShell(), "promptDialog").size());
  ASSERT_EQ(1u, host.dialogs.size());
  EXPECT_EQ(3, host.dialogs[0].kind);
  EXPECT_EQ(0x80000000u, host.dialogs[0].flags);
  EXPECT_FALSE(XtIsManaged(PromptPart(XmDIALOG_HELP_BUTTON)));
}

TEST_F(UnixLayer, PromptTextIsLimitedToTheResultBuffer) {
  harness::Watchdog watchdog(60000, "short prompt answered");
  harness::after(TestApp(), 50, [] {
    Widget field = PromptPart(XmDIALOG_TEXT);
    int maxLength = 0;
    XtVaGetValues(field, XmNmaxLength, &maxLength, NULL);
    EXPECT_EQ(7, maxLength);
    // What the field holds beyond the limit never reaches the buffer.
    harness::pressButton(PromptPart(XmDIALOG_OK_BUTTON));
  });
  // Eight bytes hold seven characters and the terminator, hence the field's limit of 7; the
  // initial text has 18 characters and must come back cut.
  char result[8];
  EXPECT_TRUE(WWWPrompt("t", "l", "x://a-long-initial", result, sizeof result));
  EXPECT_EQ(7u, strlen(result));
}

TEST_F(UnixLayer, BaseAndOpenURLPromptsUseTheirTexts) {
  harness::Watchdog watchdog(60000, "base and open prompts answered");
  std::string shown, title;
  AnswerPrompt("x://new/", "OK", &shown, &title);
  char result[256];
  EXPECT_TRUE(mdBase("x://old/", result, sizeof result));
  EXPECT_EQ("Netlace Edit Document Base URL", title);
  EXPECT_EQ("x://old/", shown);
  EXPECT_STREQ("x://new/", result);

  AnswerPrompt(nullptr, "Cancel", &shown, &title);
  // The buffer is both the initial text and the place for the result, so a cancelled prompt must
  // leave it as it was.
  char buffer[256] = "x://selected";
  EXPECT_FALSE(mdOpenURL(doc, buffer, sizeof buffer));
  EXPECT_EQ("Netlace Open URL", title);
  EXPECT_EQ("x://selected", shown);
  EXPECT_STREQ("x://selected", buffer);
}

}  // namespace
