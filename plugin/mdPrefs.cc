// The preferences dialog: when to show a link's URL, the toolbar button,
// the browser program with its chooser, and the connection type (the
// current web driver). The settings change in memory; the preferences file
// takes them at unload.

#include <Xm/FileSB.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miDrvr.h"
#include "miPI.h"
#include "miUtils.h"

// Builds the preferences dialog on first use and keeps its widgets in one shared record, with a
// second record for the browser chooser. mdPrefs fills the controls from gData before each run,
// and WWWGetPrefsCallback copies them back on OK. A new connection type takes effect while the
// dialog is still open, so the record holds the driver index at opening beside the chosen one, for
// Cancel to return to. The chooser cuts the toolkit's directory listing down to executables and
// puts its result in the dialog's text field, from which OK takes it into the settings.
#define FVGetToolBar HFT_PROC(gFolioViewHFT, kFVGetToolBar, FVGetToolBarProc)
#define FVToolBarUpdateButtonStates \
  HFT_PROC(gFolioViewHFT, kFVToolBarUpdateButtonStates, FVToolBarUpdateButtonStatesProc)
#define UnixPrepareDialogShell \
  HFT_PROC(gUnixHFT, kUnixPrepareDialogShell, UnixPrepareDialogShellProc)

namespace {

// The dialog's record: its widgets and the drivers it offers.
struct PrefsRecord {
  Widget dialog;
  Widget toolbarToggle;
  Widget progressToggle;
  Widget browserText;
  Widget selectButton;
  Widget linkDisplayMenu;
  Widget linkButtons[3];  // always, ctrl, never
  Widget connectionMenu;
  // Indexed like the registry: button i stands for WDGetNth(i).
  std::vector<Widget> driverButtons;
  Widget optionsButton;
  // Driver index to go back to on Cancel; OK moves it up to chosenIndex.
  int openingIndex;
  int chosenIndex;
  // Counted once, when the menu is built; later loops use this count so that they match
  // driverButtons.
  int drivers;
};

PrefsRecord sPrefs;

// The browser chooser: its dialog, the toolkit's own search procedure, and
// the directory of the last search.
struct ChooserRecord {
  Widget dialog;
  // Saved before WWWSearchForExecutables takes its place, which calls it to do the actual listing.
  XmSearchProc getAllFilesProc;
  // Cleared for each new chooser, so that its first showing runs a search.
  bool shownBefore;
  // Put in front of relative names by plain joining, so it counts on the trailing slash that the
  // toolkit gives directories.
  std::string gDirectory;
  // An owned copy. Non-NULL also means that a timeout to apply it is already queued.
  XmString firstExecutable;  // to become the selection once the search is over
};

ChooserRecord sChooser;

std::string Text(uint32_t id) {
  char text[512];
  mdGetString(id, text, sizeof text);
  return text;
}

// The widget keeps its own copy of a compound string resource, so the local one is freed here.
void SetLabel(Widget w, const char *resource, uint32_t id) {
  XmString s = XmStringCreateLocalized((char *)Text(id).c_str());
  XtVaSetValues(w, resource, s, NULL);
  XmStringFree(s);
}

void SayOutOfMemory(void) { fprintf(stderr, "%s\n", Text(kMDStrErrorUnableToAllocate).c_str()); }

// A setting's text takes a copy; without memory it is left as it was.
void SetSetting(char **field, const char *value) {
  // The copy is made before the old text is freed, so a failed allocation leaves the field valid.
  // A NULL value skips the copy and clears the setting.
  char *copy = NULL;
  if (value != NULL && (copy = miCopyStr(value)) == NULL) {
    SayOutOfMemory();
    return;
  }
  miIfNotNullFree(*field);
  *field = copy;
}

// The sign is tested before the cast, since -1 would turn into 65535 as a uint16_t.
WebDriver *Driver(int index) { return index >= 0 ? WDGetNth((uint16_t)index) : NULL; }

// The button is live only for a driver that supplies an Options procedure. It must be called after
// each change of chosenIndex.
void UpdateOptionsButton(void) {
  WebDriver *driver = Driver(sPrefs.chosenIndex);
  XtSetSensitive(sPrefs.optionsButton, driver != NULL && driver->procs->Options != NULL);
}

// ---- Browser chooser ------------------------------------------------------------

ASBool WWWIsExecutable(const char *path) {
  struct stat st;
  // Directories usually carry execute permission too, so the regular-file test is what keeps them
  // out. stat follows links, so a link to a program passes.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// A NULL or unconvertible string gives an empty one, which the executable test then turns down.
std::string StringOf(XmString s) {
  char *text = NULL;
  if (s == NULL || !XmStringGetLtoR(s, (char *)XmFONTLIST_DEFAULT_TAG, &text) || text == NULL)
    return std::string();
  std::string out = text;
  XtFree(text);
  return out;
}

// Runs from the event loop once the search has returned. The widget passed in is compared with the
// current chooser, so a timeout that outlives its dialog touches no widget; the string is freed in
// either case.
void SelectFirstExecutable(XtPointer data, XtIntervalId *) {
  if (sChooser.dialog == (Widget)data && sChooser.firstExecutable != NULL)
    XtVaSetValues(sChooser.dialog, XmNdirSpec, sChooser.firstExecutable, NULL);
  if (sChooser.firstExecutable != NULL) XmStringFree(sChooser.firstExecutable);
  sChooser.firstExecutable = NULL;
}

// The toolkit's search, then only the executables of the directory.
void WWWSearchForExecutables(Widget dialog, XtPointer searchData) {
  // The toolkit's search must run first, as the filter below reads the list it has filled.
  sChooser.getAllFilesProc(dialog, searchData);
  XmFileSelectionBoxCallbackStruct *search = (XmFileSelectionBoxCallbackStruct *)searchData;
  char *dir = NULL;
  if (search->dir == NULL || !XmStringGetLtoR(search->dir, (char *)XmFONTLIST_DEFAULT_TAG, &dir) ||
      dir == NULL) {
    fprintf(stderr, "Warning: unable to read directory string\n");
    // Drops the previous folder, so that names from this search are not joined to it.
    sChooser.gDirectory.clear();
  } else {
    sChooser.gDirectory = dir;
    XtFree(dir);
  }

  // What the toolkit listed is in the list itself: the box's own copy of
  // the items is not kept up to date by its search.
  XmStringTable items = NULL;
  int count = 0;
  XtVaGetValues(XmFileSelectionBoxGetChild(dialog, XmDIALOG_LIST), XmNitems, &items, XmNitemCount,
                &count, NULL);
  // Holds copies, because setting the new list below replaces the items they come from.
  std::vector<XmString> kept;
  for (int i = 0; i < count; i++) {
    std::string name = StringOf(items[i]);
    // With the directory "/usr/bin/" the relative item "netscape" is tested as
    // "/usr/bin/netscape"; an item that starts with "/" is tested as it stands.
    std::string path = !name.empty() && name[0] != '/' ? sChooser.gDirectory + name : name;
    if (WWWIsExecutable(path.c_str())) kept.push_back(XmStringCopy(items[i]));
  }
  // A search procedure has to set XmNlistUpdated itself to tell the box that the list has changed.
  // With nothing kept, the list is set to no items.
  XtVaSetValues(dialog, XmNfileListItems, kept.empty() ? NULL : kept.data(),
                XmNfileListItemCount, (int)kept.size(), XmNlistUpdated, True, NULL);
  // The box puts the directory in the selection when its search is over;
  // the first executable takes its place straight after.
  if (!kept.empty()) {
    // A second search before the timeout fires just swaps the string, so one queued timeout serves
    // both and picks the newer choice.
    bool pending = sChooser.firstExecutable != NULL;
    if (pending) XmStringFree(sChooser.firstExecutable);
    sChooser.firstExecutable = XmStringCopy(kept[0]);
    if (!pending)
      XtAppAddTimeOut(XtWidgetToApplicationContext(dialog), 0, SelectFirstExecutable, dialog);
  }
  // The box has copied the items and firstExecutable is a separate copy, so these are released.
  for (XmString s : kept) XmStringFree(s);
}

// Serves both OK and Cancel, told apart by the reason. The box does not close itself, so each path
// that ends the choice unmanages it; a rejected file leaves it open for another try.
void WWWGetBrowserSelectionCallback(Widget dialog, XtPointer, XtPointer call) {
  XmFileSelectionBoxCallbackStruct *cbs = (XmFileSelectionBoxCallbackStruct *)call;
  if (cbs->reason != XmCR_OK) {
    XtUnmanageChild(dialog);
    return;
  }
  char *text = NULL;
  if (!XmStringGetLtoR(cbs->value, (char *)XmFONTLIST_DEFAULT_TAG, &text) || text == NULL) {
    FVNote(Text(kMDStrErrorCantReadText).c_str());
    text = NULL;
  }
  // An unreadable selection becomes an empty path, which fails the executable test below; XtFree
  // accepts NULL.
  std::string path = text != NULL ? text : "";
  XtFree(text);
  if (!path.empty() && path[0] != '/') path = sChooser.gDirectory + path;
  if (!WWWIsExecutable(path.c_str())) {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorUnsupported);
    return;
  }
  // Changes the text field alone. gData->browserPath follows when the preferences dialog is
  // confirmed, so cancelling that dialog drops the choice.
  XmTextFieldSetString(sPrefs.browserText, (char *)path.c_str());
  // Moving the insertion point to the end scrolls a long path so that the program's name shows.
  XmTextFieldSetInsertionPosition(sPrefs.browserText,
                                  XmTextFieldGetLastPosition(sPrefs.browserText));
  XtUnmanageChild(dialog);
}

Widget CreateChooser(void) {
  // The lists name the folders and programs of the folder searched, the
  // fields the whole paths (a mode the box takes only as it is made): the
  // chooser is wide enough for those of the usual folders of programs.
  Arg args[1];
  XtSetArg(args[0], XmNpathMode, XmPATH_MODE_RELATIVE);
  Widget dialog = XmCreateFileSelectionDialog(mdShell(), (char *)"browserSelBox", args, 1);
  // Has to be read before the next call replaces it, or the filter would have no toolkit search to
  // call.
  XtVaGetValues(dialog, XmNfileSearchProc, &sChooser.getAllFilesProc, NULL);
  // Without automatic unmanaging, OK on something that is not executable can show an alert and
  // keep the chooser up.
  XtVaSetValues(dialog, XmNfileSearchProc, WWWSearchForExecutables, XmNautoUnmanage, False,
                XmNtextColumns, 60, NULL);
  SetLabel(dialog, XmNdialogTitle, kMDStrPrefsBrowserSelBoxTitle);
  SetLabel(dialog, XmNfileListLabelString, kMDStrPrefsBrowserSelBoxExecLabel);
  XtUnmanageChild(XmFileSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  XtAddCallback(dialog, XmNokCallback, WWWGetBrowserSelectionCallback, NULL);
  XtAddCallback(dialog, XmNcancelCallback, WWWGetBrowserSelectionCallback, NULL);
  mdSetUpDialog(dialog);
  mdForgetOnDestroy(dialog, &sChooser.dialog);
  sChooser.shownBefore = false;
  return dialog;
}

void WWWSelectBrowserCallback(Widget, XtPointer, XtPointer) {
  if (sChooser.dialog == NULL) sChooser.dialog = CreateChooser();
  // The folder is searched on the first showing; later ones keep the listing and folder the user
  // left.
  if (!sChooser.shownBefore) {
    sChooser.shownBefore = true;
    // A dialog made by the Motif convenience functions sits inside its own shell, so the parent is
    // what gets prepared.
    UnixPrepareDialogShell(XtParent(sChooser.dialog));
    XmUpdateDisplay(sChooser.dialog);
    XmFileSelectionDoSearch(sChooser.dialog, NULL);
  }
  mdRunModalLoop(sChooser.dialog);
}

// ---- The dialog -------------------------------------------------------------------

void WWWDriverOptionButtonPushedCallback(Widget, XtPointer, XtPointer) {
  WebDriver *driver = Driver(sPrefs.chosenIndex);
  // The driver is looked up again at each press, so the options shown belong to the connection
  // type chosen now.
  if (driver != NULL && driver->procs->Options != NULL) driver->procs->Options(driver->rock);
}

// The connection type changes the driver at once; Cancel changes it back.
void WWWUpdateDriverOptionButtonCallback(Widget, XtPointer data, XtPointer) {
  // The client data is the driver's index stored in the pointer itself, not an address.
  int index = (int)(intptr_t)data;
  // Picking the current entry again does not switch the driver.
  if (index != sPrefs.chosenIndex) {
    WDSetCurrent(Driver(index));
    sPrefs.chosenIndex = index;
  }
  UpdateOptionsButton();
}

// Serves both buttons. Any reason but OK leaves gData alone and undoes only the driver switch, the
// one change made while the dialog was open.
void WWWGetPrefsCallback(Widget, XtPointer, XtPointer call) {
  XmAnyCallbackStruct *cbs = (XmAnyCallbackStruct *)call;
  if (cbs->reason != XmCR_OK) {
    if (sPrefs.chosenIndex != sPrefs.openingIndex) {
      WDSetCurrent(Driver(sPrefs.openingIndex));
      sPrefs.chosenIndex = sPrefs.openingIndex;
    }
    return;
  }
  // The option menu remembers its last chosen button. The position of that button is the setting's
  // value: the "ctrl" button is linkButtons[1], so linkDisplay becomes 1.
  Widget shown = NULL;
  XtVaGetValues(sPrefs.linkDisplayMenu, XmNmenuHistory, &shown, NULL);
  for (int i = 0; i < 3; i++)
    if (sPrefs.linkButtons[i] == shown) gData->linkDisplay = i;
  WebDriver *driver = Driver(sPrefs.chosenIndex);
  if (driver != NULL) SetSetting(&gData->driverName, driver->name);
  // The chosen driver is now the accepted one, so there is nothing left to go back to.
  sPrefs.openingIndex = sPrefs.chosenIndex;
  // The toggle is never visible, so this returns the value WWWSetPrefs put there, as 0 or 1.
  gData->progressPref = XmToggleButtonGetState(sPrefs.progressToggle) ? 1 : 0;
  char *path = XmTextFieldGetString(sPrefs.browserText);
  if (path != NULL) {
    // The field shows a "no browser" text when no path is set. That text must not be stored as a
    // path, so it is turned back into NULL.
    SetSetting(&gData->browserPath, Text(kMDStrPrefsBrowserNoBrowser) == path ? NULL : path);
    XtFree(path);
  }
  gData->toolbarPref = XmToggleButtonGetState(sPrefs.toolbarToggle) ? 1 : 0;
  // Done after toolbarPref is set, and before the button states are refreshed on the bar.
  UrlKnotPI_SwapToolbarButtons(gData->toolbarPref);
  FVToolBar bar = FVGetToolBar();
  if (bar != 0) FVToolBarUpdateButtonStates(bar);
}

// Returns a managed frame with its title in place; the caller adds the one work child.
Widget Frame(Widget parent, const char *name, const char *titleName, uint32_t titleId) {
  Widget frame = XmCreateFrame(parent, (char *)name, NULL, 0);
  Widget title = XmCreateLabel(frame, (char *)titleName, NULL, 0);
  XtVaSetValues(title, XmNchildType, XmFRAME_TITLE_CHILD, NULL);
  SetLabel(title, XmNlabelString, titleId);
  XtManageChild(title);
  XtManageChild(frame);
  return frame;
}

void WWWCreateViewArea(Widget parent) {
  Widget frame = Frame(parent, "viewFrame", "viewTitle", kMDStrPrefsViewTitle);
  Widget manager = XmCreateRowColumn(frame, (char *)"viewManager", NULL, 0);

  // Pulldown menus are left unmanaged: the option menu posts this one through XmNsubMenuId.
  Widget list = XmCreatePulldownMenu(manager, (char *)"linkDisplayList", NULL, 0);
  static const struct {
    const char *name;
    uint32_t title;
  } kButtons[3] = {{"always", kMDStrLinkAlways}, {"ctrl", kMDStrLinkCtrl},
                   {"never", kMDStrLinkNever}};
  // The order of the table matters: the index is the value kept in linkDisplay, with 0 for always,
  // 1 for ctrl and 2 for never.
  for (int i = 0; i < 3; i++) {
    sPrefs.linkButtons[i] = XmCreatePushButton(list, (char *)kButtons[i].name, NULL, 0);
    SetLabel(sPrefs.linkButtons[i], XmNlabelString, kButtons[i].title);
    XtManageChild(sPrefs.linkButtons[i]);
  }
  Arg args[2];
  XtSetArg(args[0], XmNsubMenuId, list);
  // The initial choice has to name an existing button, so the buttons are made before the option
  // menu.
  XtSetArg(args[1], XmNmenuHistory, sPrefs.linkButtons[kLinkDisplayCtrl]);
  sPrefs.linkDisplayMenu = XmCreateOptionMenu(manager, (char *)"linkDisplayOptionMenu", args, 2);
  SetLabel(sPrefs.linkDisplayMenu, XmNlabelString, kMDStrLink);
  XtManageChild(sPrefs.linkDisplayMenu);

  Widget boxes = XmCreateRowColumn(manager, (char *)"checkBoxesManager", NULL, 0);
  sPrefs.toolbarToggle = XmCreateToggleButton(boxes, (char *)"toolbar", NULL, 0);
  SetLabel(sPrefs.toolbarToggle, XmNlabelString, kMDStrPrefsViewToolbar);
  XtManageChild(sPrefs.toolbarToggle);
  // Made, and never shown: there is no progress window on this platform.
  sPrefs.progressToggle = XmCreateToggleButton(boxes, (char *)"progress", NULL, 0);
  SetLabel(sPrefs.progressToggle, XmNlabelString, kMDStrPrefsViewProgress);
  XtManageChild(boxes);
  XtManageChild(manager);
}

// False, said on standard error, when memory runs out.
bool WWWCreateDriverOptionMenu(Widget parent) {
  Widget list = XmCreatePulldownMenu(parent, (char *)"driverList", NULL, 0);
  sPrefs.drivers = WDNumberOfDrivers();
  try {
    // Sized before any button is made, so the loop below can store by index without allocating.
    sPrefs.driverButtons.assign((size_t)sPrefs.drivers, NULL);
  } catch (const std::bad_alloc &) {
    SayOutOfMemory();
    return false;
  }
  for (int i = 0; i < sPrefs.drivers; i++) {
    // No label is set, so the button shows its widget name, which is the driver's name.
    Widget button = XmCreatePushButton(list, WDGetNth((uint16_t)i)->name, NULL, 0);
    XtAddCallback(button, XmNactivateCallback, WWWUpdateDriverOptionButtonCallback,
                  (XtPointer)(intptr_t)i);
    XtManageChild(button);
    sPrefs.driverButtons[(size_t)i] = button;
  }
  Arg args[1];
  XtSetArg(args[0], XmNsubMenuId, list);
  sPrefs.connectionMenu = XmCreateOptionMenu(parent, (char *)"connection_type", args, 1);
  SetLabel(sPrefs.connectionMenu, XmNlabelString, kMDStrPrefsBrowserConnectType);
  XtManageChild(sPrefs.connectionMenu);
  return true;
}

bool WWWCreateBrowserArea(Widget parent) {
  Widget frame = Frame(parent, "browserFrame", "browserTitle", kMDStrPrefsBrowserTitle);
  Widget manager = XmCreateRowColumn(frame, (char *)"browserManager", NULL, 0);
  XtVaSetValues(manager, XmNorientation, XmHORIZONTAL, NULL);
  sPrefs.browserText = XmCreateTextField(manager, (char *)"selectedBrowserText", NULL, 0);
  // Read-only, so its text comes from the stored setting or from a file the chooser has checked.
  XtVaSetValues(sPrefs.browserText, XmNeditable, False, XmNcursorPositionVisible, False, NULL);
  XtManageChild(sPrefs.browserText);
  sPrefs.selectButton = XmCreatePushButton(manager, (char *)"selectBrowserButton", NULL, 0);
  SetLabel(sPrefs.selectButton, XmNlabelString, kMDStrPrefsBrowserSelect);
  XtAddCallback(sPrefs.selectButton, XmNactivateCallback, WWWSelectBrowserCallback, NULL);
  XtManageChild(sPrefs.selectButton);
  // The failure is passed up to WWWCreatePrefsDialog, which destroys the whole dialog.
  if (!WWWCreateDriverOptionMenu(manager)) return false;
  sPrefs.optionsButton = XmCreatePushButton(manager, (char *)"optionsBrowserButton", NULL, 0);
  SetLabel(sPrefs.optionsButton, XmNlabelString, kMDStrPrefsBrowserOptions);
  XtAddCallback(sPrefs.optionsButton, XmNactivateCallback, WWWDriverOptionButtonPushedCallback,
                NULL);
  XtManageChild(sPrefs.optionsButton);
  XtManageChild(manager);
  return true;
}

bool WWWCreatePrefsDialog(void) {
  Widget dialog = XmCreatePromptDialog(mdShell(), (char *)"prefsDialog", NULL, 0);
  SetLabel(dialog, XmNdialogTitle, kMDStrPrefsTitle);
  XtAddCallback(dialog, XmNokCallback, WWWGetPrefsCallback, NULL);
  XtAddCallback(dialog, XmNcancelCallback, WWWGetPrefsCallback, NULL);
  // The prompt dialog is used for its OK and Cancel buttons; its own text field, label and Help
  // button are hidden, and rcManager becomes the work area.
  for (unsigned char child : {XmDIALOG_HELP_BUTTON, XmDIALOG_TEXT, XmDIALOG_SELECTION_LABEL})
    XtUnmanageChild(XmSelectionBoxGetChild(dialog, child));
  Widget manager = XmCreateRowColumn(dialog, (char *)"rcManager", NULL, 0);
  WWWCreateViewArea(manager);
  if (!WWWCreateBrowserArea(manager)) {
    // Destroying the dialog takes its children along. sPrefs.dialog has not been set yet, so the
    // next mdPrefs call builds afresh.
    XtDestroyWidget(dialog);
    return false;
  }
  XtManageChild(manager);
  // Tab visits every control as it reads, left to right and down, then the
  // dialog's buttons: each is a tab group of its own, in this order.
  Widget order[] = {sPrefs.linkDisplayMenu, sPrefs.toolbarToggle, sPrefs.browserText,
                    sPrefs.selectButton,    sPrefs.connectionMenu, sPrefs.optionsButton,
                    XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON),
                    XmSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)};
  for (Widget w : order) XtVaSetValues(w, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, NULL);
  sPrefs.dialog = dialog;
  mdSetUpDialog(dialog);
  mdForgetOnDestroy(dialog, &sPrefs.dialog);
  return true;
}

// Brings each control in line with gData, so that edits cancelled last time do not show again. The
// widgets must already exist.
void WWWSetPrefs(void) {
  // A value outside 0 to 2, such as 7 from elsewhere, would index past linkButtons, so it falls
  // back to ctrl.
  int display = gData->linkDisplay >= 0 && gData->linkDisplay < 3 ? gData->linkDisplay
                                                                   : kLinkDisplayCtrl;
  XtVaSetValues(sPrefs.linkDisplayMenu, XmNmenuHistory, sPrefs.linkButtons[display], NULL);
  // The last argument keeps the toggle from calling its value-changed callbacks, as this is not a
  // user's action.
  XmToggleButtonSetState(sPrefs.toolbarToggle, gData->toolbarPref ? True : False, False);
  XmToggleButtonSetState(sPrefs.progressToggle, gData->progressPref ? True : False, False);
  // With no driver name set, or one that matches no registered driver, the first entry is shown.
  // The comparison is case-sensitive.
  sPrefs.openingIndex = 0;
  for (int i = 0; i < sPrefs.drivers; i++)
    if (gData->driverName != NULL && strcmp(WDGetNth((uint16_t)i)->name, gData->driverName) == 0) {
      sPrefs.openingIndex = i;
      break;
    }
  sPrefs.chosenIndex = sPrefs.openingIndex;
  if (sPrefs.openingIndex < (int)sPrefs.driverButtons.size())
    XtVaSetValues(sPrefs.connectionMenu, XmNmenuHistory,
                  sPrefs.driverButtons[(size_t)sPrefs.openingIndex], NULL);
  UpdateOptionsButton();
  const char *path = gData->browserPath;
  // An empty path counts as none, just like NULL.
  std::string shown = path != NULL && path[0] != '\0' ? path : Text(kMDStrPrefsBrowserNoBrowser);
  XmTextFieldSetString(sPrefs.browserText, (char *)shown.c_str());
  XmTextFieldSetInsertionPosition(sPrefs.browserText,
                                  XmTextFieldGetLastPosition(sPrefs.browserText));
}

}  // namespace

void mdPrefs(void) {
  if (mdShell() == NULL || gData == NULL) return;
  // Without a driver the connection menu would be empty and index 0 invalid, so no dialog is made.
  if (WDNumberOfDrivers() == 0) {
    fprintf(stderr, "%s\n", Text(kMDStrNone).c_str());
    return;
  }
  // The dialog is built once and reused while it exists; the values are loaded again on each call.
  if (sPrefs.dialog == NULL && !WWWCreatePrefsDialog()) return;
  WWWSetPrefs();
  mdRunModalLoop(sPrefs.dialog);
}
