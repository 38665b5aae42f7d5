// The plug-in's presence in the viewer. Initialisation runs these in the
// order notifications, menus, toolbar, handlers.

#include "miPI.h"

#include <stdio.h>
#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miAssoc.h"
#include "miDrvr.h"
#include "miLink.h"
#include "miURLLnk.h"
#include "miUtils.h"

// Ties the plug-in to the viewer through notifications, menu items, a toolbar button, and handlers
// for Link annotations and URI actions. A performed action or an opening command takes its URL
// from the document, a dialog or a string, and passes it to WDFollowLink with the current driver.
// The link handler stands in front of the viewer's own and calls on it for what it does not decide
// itself. gData is the shared state: the viewer's handler, the cursor, the buttons and whether
// each is shown. It must be set before buttons are created or handlers installed.
NLData *gData;

// Each of these names stands for an entry of a viewer table, picked by its selector and given its
// type at the point of use. The tables must therefore be in place before any function here that
// uses them runs.
#define FVGetMenubar HFT_PROC(gFolioViewHFT, kFVGetMenubar, FVGetMenubarProc)
#define FVGetToolBar HFT_PROC(gFolioViewHFT, kFVGetToolBar, FVGetToolBarProc)
#define FVGetActiveTool HFT_PROC(gFolioViewHFT, kFVGetActiveTool, FVGetActiveToolProc)
#define FVToolGetType HFT_PROC(gFolioViewHFT, kFVToolGetType, FVToolGetTypeProc)
#define FVRegisterNotification \
  HFT_PROC(gFolioViewHFT, kFVRegisterNotification, FVRegisterNotificationProc)
#define FVDocGetPageView HFT_PROC(gFolioViewHFT, kFVDocGetPageView, FVDocGetPageViewProc)
#define FVDocGetSelectionType \
  HFT_PROC(gFolioViewHFT, kFVDocGetSelectionType, FVDocGetSelectionTypeProc)
#define FVDocGetSelection HFT_PROC(gFolioViewHFT, kFVDocGetSelection, FVDocGetSelectionProc)
#define FVMenubarAcquireMenuByName \
  HFT_PROC(gFolioViewHFT, kFVMenubarAcquireMenuByName, FVMenubarAcquireMenuByNameProc)
#define FVMenubarAcquireMenuItemByName \
  HFT_PROC(gFolioViewHFT, kFVMenubarAcquireMenuItemByName, FVMenubarAcquireMenuItemByNameProc)
#define FVMenuRelease HFT_PROC(gFolioViewHFT, kFVMenuRelease, FVMenuReleaseProc)
#define FVMenuAddMenuItem HFT_PROC(gFolioViewHFT, kFVMenuAddMenuItem, FVMenuAddMenuItemProc)
#define FVMenuItemNew HFT_PROC(gFolioViewHFT, kFVMenuItemNew, FVMenuItemNewProc)
#define FVMenuItemRelease HFT_PROC(gFolioViewHFT, kFVMenuItemRelease, FVMenuItemReleaseProc)
#define FVMenuItemGetIndex HFT_PROC(gFolioViewHFT, kFVMenuItemGetIndex, FVMenuItemGetIndexProc)
#define FVMenuItemSetExecuteProc \
  HFT_PROC(gFolioViewHFT, kFVMenuItemSetExecuteProc, FVMenuItemSetExecuteProcProc)
#define FVMenuItemSetEnableProc \
  HFT_PROC(gFolioViewHFT, kFVMenuItemSetEnableProc, FVMenuItemSetEnableProcProc)
#define FVMenuItemAcquireSubmenu \
  HFT_PROC(gFolioViewHFT, kFVMenuItemAcquireSubmenu, FVMenuItemAcquireSubmenuProc)
#define FVToolBarGetButtonByName \
  HFT_PROC(gFolioViewHFT, kFVToolBarGetButtonByName, FVToolBarGetButtonByNameProc)
#define FVToolBarAddButton HFT_PROC(gFolioViewHFT, kFVToolBarAddButton, FVToolBarAddButtonProc)
#define FVToolBarIsRoomFor HFT_PROC(gFolioViewHFT, kFVToolBarIsRoomFor, FVToolBarIsRoomForProc)
#define FVToolButtonNew HFT_PROC(gFolioViewHFT, kFVToolButtonNew, FVToolButtonNewProc)
#define FVToolButtonRemove HFT_PROC(gFolioViewHFT, kFVToolButtonRemove, FVToolButtonRemoveProc)
#define FVToolButtonSetExecuteProc \
  HFT_PROC(gFolioViewHFT, kFVToolButtonSetExecuteProc, FVToolButtonSetExecuteProcProc)
#define FVToolButtonSetEnableProc \
  HFT_PROC(gFolioViewHFT, kFVToolButtonSetEnableProc, FVToolButtonSetEnableProcProc)
#define FVGetAnnotHandlerByName \
  HFT_PROC(gFolioViewHFT, kFVGetAnnotHandlerByName, FVGetAnnotHandlerByNameProc)
#define FVRegisterAnnotHandler \
  HFT_PROC(gFolioViewHFT, kFVRegisterAnnotHandler, FVRegisterAnnotHandlerProc)
#define FVGetActionHandlerByType \
  HFT_PROC(gFolioViewHFT, kFVGetActionHandlerByType, FVGetActionHandlerByTypeProc)
#define FVRegisterActionHandler \
  HFT_PROC(gFolioViewHFT, kFVRegisterActionHandler, FVRegisterActionHandlerProc)
#define FVPageViewGetMousePosition \
  HFT_PROC(gFolioViewHFT, kFVPageViewGetMousePosition, FVPageViewGetMousePositionProc)
#define FVPageViewGetAnnotAtPoint \
  HFT_PROC(gFolioViewHFT, kFVPageViewGetAnnotAtPoint, FVPageViewGetAnnotAtPointProc)
#define FVPageViewDeviceToPage \
  HFT_PROC(gFolioViewHFT, kFVPageViewDeviceToPage, FVPageViewDeviceToPageProc)
#define PDAnnotGetRect HFT_PROC(gPDModelHFT, kPDAnnotGetRect, PDAnnotGetRectProc)
#define PDTextSelectEnumText \
  HFT_PROC(gPDModelHFT, kPDTextSelectEnumText, PDTextSelectEnumTextProc)

namespace {

ASAtom Atom(const char *name) { return ASAtomFromString(name); }

// With the link tool active, the handlers below neither set the link cursor nor ask for the remark
// to be shown.
ASBool ActiveToolIsLink(void) { return FVToolGetType(FVGetActiveTool()) == Atom("Link"); }

// ---- Notifications ----------------------------------------------------------

void NLPageViewDidChange(FVPageView, int32_t flags, void *) {
  // Other changes of the page view leave the remark up; only the moved bit takes it down.
  if (flags & kFVPageViewMoved) mdRemarkHide();
}

void NLAppFrontDocDidChange(FVDoc, void *) { mdRemarkHide(); }

void NLDocDidClose(FVDoc doc, void *) {
  // This is the address QVDocDetermineBase falls back on for relative links. It is kept per
  // document, so it goes when the document does.
  AssociateDelete(doc, Atom("UrlKnot"), Atom("URI"));
  WDDocClosed(doc);
}

// Done before the close and not after it, because the page view is looked up through the document.
void NLDocWillClose(FVDoc doc, void *) { mdRemarkKill(FVDocGetPageView(doc)); }

// ---- Menu commands ------------------------------------------------------------

void NLAboutExecProc(void *) { mdAbout(); }

ASBool NLAlwaysEnabledProc(void *) { return true; }

void NLVisitExecProc(void *) {
  WebDriver *driver = WDGetCurrent();
  if (driver == NULL) return;
  char url[256];
  mdGetString(kMDStrVorelURL, url, sizeof url);
  WDFollowLink(driver, FVGetFrontDoc(), url, NULL);
}

// Passes false for ask, since the enable procedures call this merely to work out the state of a
// menu item or button. A NULL path and an empty one both count as none.
ASBool HasBrowserPath(void) {
  const char *path = imp_GetAppSpecifier(false);
  return path != NULL && path[0] != '\0';
}

ASBool NLVisitEnabledProc(void *) { return HasBrowserPath() && WDGetCurrent() != NULL; }

void NLPrefsExecProc(void *) { mdPrefs(); }

ASBool NLPrefsEnabledProc(void *) {
  WebDriver *driver = WDGetCurrent();
  // A driver may leave IsDriverBusy out and then counts as idle, so the preferences stay open to
  // the user.
  if (driver == NULL || driver->procs->IsDriverBusy == NULL) return true;
  return !driver->procs->IsDriverBusy(driver->rock);
}

// The selected text, gathered piece by piece up to 255 characters.
ASBool NLEnumTextProc(void *data, const char *text, uint32_t length) {
  char *buffer = (char *)data;
  // The buffer itself records how far the gathering has come, so it must hold an empty string
  // before the first piece. With 250 characters present and a piece of 10, room is 5: five are
  // copied, the total is 255, and the false result stops the walk. Since used never passes 255,
  // room cannot wrap.
  size_t used = strlen(buffer);
  size_t room = 255 - used;
  size_t n = length < room ? length : room;
  memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
  return used + n < 255;
}

void NLOpenURLExecProc(void *) {
  char buffer[256] = "";
  FVDoc doc = FVGetFrontDoc();
  // Selected text is only a first proposal for the dialog. With no document, or a selection of
  // another type, the dialog starts from the empty string.
  if (doc != 0 && FVDocGetSelectionType(doc) == Atom("Text")) {
    FVSelection selection = FVDocGetSelection(doc);
    if (selection != 0)
      PDTextSelectEnumText(selection, PINewCallback(PDTextSelectEnumTextProcType, NLEnumTextProc),
                           buffer);
  }
  if (!mdOpenURL(doc, buffer, sizeof buffer)) return;
  WebDriver *driver = WDGetCurrent();
  if (driver != NULL) WDFollowLink(driver, doc, buffer, NULL);
}

void NLBaseExecProc(void *) {
  FVDoc doc = FVGetFrontDoc();
  char current[256] = "";
  if (!QVDocGetBase(doc, current, sizeof current)) current[0] = '\0';
  char base[256];
  if (!mdBase(current, base, sizeof base)) return;
  // Unchanged text returns before the write, so confirming the dialog as it stands does not touch
  // the document. A document with no base compares as the empty string.
  if (strcmp(base, current) == 0) return;
  // An error raised by the write is swallowed here and does not travel on into the code that ran
  // the command.
  PI_DURING
    QVDocSetBase(doc, base);
  PI_HANDLER
  PI_END_HANDLER
}

ASBool NLBaseEnabledProc(void *) { return FVGetFrontDoc() != 0; }

// An item put in a menu that the caller gives back afterwards.
void AddItem(FVMenu menu, int32_t index, const char *name, uint32_t titleId, FVExecuteProc exec,
             FVComputeEnabledProc enable) {
  UrlKnotPI_AddMenuItem(menu, index, name, titleId, 0, false, exec, enable);
  // Balances the acquire made in the caller's argument, so a menu passed to AddItem must not be
  // released again.
  FVMenuRelease(menu);
}

// The item is given back here, but the submenu is returned still acquired; AddItem does its
// release.
FVMenu SubmenuOf(FVMenubar bar, const char *itemName) {
  FVMenuItem item = FVMenubarAcquireMenuItemByName(bar, itemName);
  FVMenu submenu = FVMenuItemAcquireSubmenu(item);
  FVMenuItemRelease(item);
  return submenu;
}

int32_t IndexOf(FVMenubar bar, const char *itemName) {
  FVMenuItem item = FVMenubarAcquireMenuItemByName(bar, itemName);
  int32_t index = FVMenuItemGetIndex(item);
  FVMenuItemRelease(item);
  return index;
}

// ---- Toolbar --------------------------------------------------------------------

void NLMosaicExecProc(void *) {
  WebDriver *driver = WDGetCurrent();
  if (driver != NULL) driver->procs->Front(driver->rock);
}

// Looks only for a browser path, unlike the Visit item, so the button can be enabled with no
// current driver. NLMosaicExecProc then does nothing.
ASBool NLButtonEnabledProc(void *) { return HasBrowserPath(); }

// ---- Handlers ---------------------------------------------------------------------

// The records stay for the viewer as long as the plug-in's code does.
FVAnnotHandlerRec sLinkHandler;
FVActionHandlerRec sURIHandler;

FVAnnotHandler ViewerLinkHandler(void) { return (FVAnnotHandler)gData->viewerLinkHandler; }

ASBool HasURIAction(PDAnnot annot, PDAction *action) {
  return PDAnnotGetAction(annot, action) && PDActionIsURI(*action);
}

// Decides the cursor itself only for a URI link while the link tool is not active, and returns
// false if there is no cursor to set. Other cases go to the viewer's handler, which is given its
// own record and not this plug-in's copy.
ASBool NLAdjustCursorHandler(FVAnnotHandler, PDAnnot annot, FVPageView pageView, int32_t x,
                             int32_t y) {
  PDAction action;
  if (!ActiveToolIsLink() && HasURIAction(annot, &action)) {
    if (gData->linkCursor == 0) return false;
    FVSetCursor(gData->linkCursor);
    return true;
  }
  FVAnnotHandler viewer = ViewerLinkHandler();
  if (viewer == NULL || viewer->AdjustCursor == NULL) return false;
  return viewer->AdjustCursor(viewer, annot, pageView, x, y);
}

// The viewer's handler alone decides the hit, and its answer is returned unchanged; with no such
// handler the answer is false. The remark is a side effect. For a URI link mdRemarkShow is called
// on a miss too, with a false last argument.
ASBool NLPtInAnnotViewBBoxHandler(FVAnnotHandler, FVPageView pageView, PDAnnot annot, int32_t x,
                                  int32_t y) {
  FVAnnotHandler viewer = ViewerLinkHandler();
  ASBool inside = viewer != NULL && viewer->PtInAnnotViewBBox != NULL &&
                  viewer->PtInAnnotViewBBox(viewer, pageView, annot, x, y);
  PDAction action;
  if (HasURIAction(annot, &action)) {
    char url[1024];
    ASBool isMap = false;
    PDActionGetURI(action, url, sizeof url, &isMap);
    // Copies are converted, and the same two steps are used as in NLPerformHandler, so the remark
    // for an image map carries coordinates just as the followed URL does.
    int32_t ax = x, ay = y;
    NLDevicePointToAnnot(pageView, annot, &ax, &ay);
    NLFormatURI(url, sizeof url, isMap, ax, ay);
    mdRemarkShow(pageView, annot, url, isMap, inside && !ActiveToolIsLink());
  }
  return inside;
}

void NLPerformHandler(void *, PDAction action, FVDoc doc) {
  WebDriver *driver = WDGetCurrent();
  if (driver == NULL) {
    mdAlert(kMDIconError, kMDAlertOK, kMDStrErrorCantFind);
    return;
  }
  // The action arrives without a position, so the mouse is asked for one. The results are copied
  // to volatile variables outside the guarded block, because mx and my end with it. An error on
  // the way means that the link is not followed.
  volatile int32_t x = 0, y = 0;
  volatile ASBool failed = false;
  PI_DURING
    FVPageView pageView = FVDocGetPageView(doc);
    int32_t mx = 0, my = 0;
    FVPageViewGetMousePosition(pageView, &mx, &my);
    PDAnnot annot;
    if (FVPageViewGetAnnotAtPoint(pageView, mx, my, &annot))
      NLDevicePointToAnnot(pageView, annot, &mx, &my);
    x = mx;
    y = my;
  PI_HANDLER
    failed = true;
  PI_END_HANDLER
  if (failed) return;
  char url[1024];
  ASBool isMap = false;
  PDActionGetURI(action, url, sizeof url, &isMap);
  NLFormatURI(url, sizeof url, isMap, x, y);
  WDFollowLink(driver, doc, url, NULL);
}

void NLDoPropertiesHandler(void *, PDAction action, FVDoc doc) {
  char url[256];
  ASBool isMap = false;
  PDActionGetURI(action, url, sizeof url, &isMap);
  char newURL[256];
  ASBool newIsMap = isMap;
  if (!mdEditURI(doc, url, newURL, sizeof newURL, isMap, &newIsMap)) return;
  // Both the text and the flag must be unchanged to skip the write; a change of the flag alone is
  // still stored.
  if (strcmp(url, newURL) == 0 && isMap == newIsMap) return;
  PI_DURING
    PDActionSetURI(action, newURL, newIsMap);
  PI_HANDLER
  PI_END_HANDLER
}

// Adds nothing to the dictionary. The URL and the map flag are written by NLDoPropertiesHandler
// through PDActionSetURI.
void NLFillActionDictHandler(void *, PDAction, FVDoc) {}

// Returns the full length of the text even when the copy is cut, so a caller can pass NULL to
// learn the length first and compare it with its own size later.
uint32_t CopyOut(const char *text, char *buffer, uint32_t size) {
  if (buffer != NULL && size > 0) miStrncpy(buffer, text, size);
  return (uint32_t)strlen(text);
}

uint32_t NLGetInstructionsHandler(void *, PDAction, char *buffer, uint32_t size) {
  char text[256];
  mdGetString(kMDStrInstructions, text, sizeof text);
  return CopyOut(text, buffer, size);
}

uint32_t NLGetButtonTextHandler(void *, PDAction, char *buffer, uint32_t size) {
  char text[256];
  mdGetString(kMDStrButtonText, text, sizeof text);
  return CopyOut(text, buffer, size);
}

// The numbers of the strings do not follow the names: this fixed text is kMDStrString2, while
// kMDStrString1 is the format that takes the URL in the next handler.
uint32_t NLGetStringOneTextHandler(void *, PDAction, char *buffer, uint32_t size) {
  char text[256];
  mdGetString(kMDStrString2, text, sizeof text);
  return CopyOut(text, buffer, size);
}

uint32_t NLGetStringTwoTextHandler(void *, PDAction action, char *buffer, uint32_t size) {
  // Starts empty so that an action without a readable URL is still formatted with a proper string.
  // A URL is shown up to 127 characters.
  char url[128] = "";
  ASBool isMap = false;
  PDActionGetURI(action, url, sizeof url, &isMap);
  char text[512];
  mdFormatString(text, sizeof text, kMDStrString1, url);
  return CopyOut(text, buffer, size);
}

}  // namespace

// Gives whole units from the annotation's left edge and down from its top, while page coordinates
// grow upwards; hence top minus v. The values are 16.16 fixed point, and adding 0x8000 rounds to
// the nearest unit. With left at 100.0 and the point at 100.5, 0x8000 + 0x8000 is 0x10000, which
// shifts down to 1. A top of 700 and a point at 680 give 20.
void NLDevicePointToAnnot(FVPageView pageView, PDAnnot annot, int32_t *x, int32_t *y) {
  FixedRect rect;
  PDAnnotGetRect(annot, &rect);
  FixedPoint point;
  FVPageViewDeviceToPage(pageView, *x, *y, &point);
  *x = (point.h - rect.left + 0x8000) >> 16;
  *y = (rect.top - point.v + 0x8000) >> 16;
}

// Appends the position only for an image map: (12, 34) adds "?12,34". The URL must be terminated
// on entry and stays so, as the suffix is cut to the room left: with size 1024 and 1020 characters
// used, room is 3 and "?12" is added. Size 0 is turned away before size - 1 could wrap.
void NLFormatURI(char *url, uint32_t size, ASBool isMap, int32_t x, int32_t y) {
  if (!isMap || size == 0) return;
  char suffix[32];
  snprintf(suffix, sizeof suffix, "?%d,%d", (int)x, (int)y);
  size_t used = strlen(url);
  size_t room = used < size - 1 ? size - 1 - used : 0;
  size_t n = strlen(suffix) < room ? strlen(suffix) : room;
  memcpy(url + used, suffix, n);
  url[used + n] = '\0';
}

void UrlKnotPI_RegisterNotifications(void) {
  // The NULL given with each registration comes back as the callbacks' last argument, which all
  // four ignore.
  FVRegisterNotification(kFVNotifyPageViewDidChange, gExtensionID,
                         PINewCallback(HFTEntry, NLPageViewDidChange), NULL);
  FVRegisterNotification(kFVNotifyAppFrontDocDidChange, gExtensionID,
                         PINewCallback(HFTEntry, NLAppFrontDocDidChange), NULL);
  FVRegisterNotification(kFVNotifyDocDidClose, gExtensionID,
                         PINewCallback(HFTEntry, NLDocDidClose), NULL);
  FVRegisterNotification(kFVNotifyDocWillClose, gExtensionID,
                         PINewCallback(HFTEntry, NLDocWillClose), NULL);
}

void UrlKnotPI_AddMenus(void) {
  FVExecuteProc about = PINewCallback(FVExecuteProc, NLAboutExecProc);
  FVExecuteProc visit = PINewCallback(FVExecuteProc, NLVisitExecProc);
  FVExecuteProc prefs = PINewCallback(FVExecuteProc, NLPrefsExecProc);
  FVExecuteProc openURL = PINewCallback(FVExecuteProc, NLOpenURLExecProc);
  FVExecuteProc base = PINewCallback(FVExecuteProc, NLBaseExecProc);
  FVComputeEnabledProc always = PINewCallback(FVComputeEnabledProc, NLAlwaysEnabledProc);
  FVComputeEnabledProc visitEnabled = PINewCallback(FVComputeEnabledProc, NLVisitEnabledProc);
  FVComputeEnabledProc prefsEnabled = PINewCallback(FVComputeEnabledProc, NLPrefsEnabledProc);
  FVComputeEnabledProc baseEnabled = PINewCallback(FVComputeEnabledProc, NLBaseEnabledProc);

  FVMenubar bar = FVGetMenubar();
  AddItem(SubmenuOf(bar, "AboutExtensions"), kFVMenuAppend, "Netlace:About", kMDStrMenuAbout,
          about, always);
  AddItem(FVMenubarAcquireMenuByName(bar, "Help"), 1, "Netlace:Visit", kMDStrMenuVisit, visit,
          visitEnabled);
  AddItem(SubmenuOf(bar, "Prefs"), kFVMenuAppend, "Netlace:Prefs", kMDStrMenuPrefs, prefs,
          prefsEnabled);
  // The item goes in at the index of Close, found afresh from the menubar. It shares the Visit
  // item's condition, as it too needs a browser path and a current driver.
  if (mdOpenURLIsEnabled())
    AddItem(FVMenubarAcquireMenuByName(bar, "File"), IndexOf(bar, "Close"), "Netlace:OpenURL",
            kMDStrMenuOpenURL, openURL, visitEnabled);
  // These items change the document, so they are added only where the viewer can edit. The
  // link-creating menus need their own setting as well; the base item does not.
  if (PIConfigQuery(Atom("CanEdit"))) {
    if (mdEnableCreateUrlKnots()) URLLnk_AddMenus(bar);
    AddItem(SubmenuOf(bar, "DocInfo"), kFVMenuAppend, "Netlace:Base", kMDStrMenuBase, base,
            baseEnabled);
  }
}

// A NULL exec leaves the item without a command, which suits one that only carries a submenu; the
// enable procedure is set in either case. The reference from creation is given back once the item
// is in the menu, but the menu itself remains the caller's to release.
void UrlKnotPI_AddMenuItem(FVMenu menu, int32_t index, const char *name, uint32_t titleId,
                           FVMenu submenu, ASBool longMenusOnly, FVExecuteProc exec,
                           FVComputeEnabledProc enable) {
  char title[128];
  mdGetString(titleId, title, sizeof title);
  FVMenuItem item = FVMenuItemNew(title, name, submenu, longMenusOnly, 0, 0, 0, gExtensionID);
  if (exec != NULL) FVMenuItemSetExecuteProc(item, exec, NULL);
  FVMenuItemSetEnableProc(item, enable, NULL);
  FVMenuAddMenuItem(menu, item, index);
  FVMenuItemRelease(item);
}

void UrlKnotPI_CreateToolbarButtons(void) {
  FVComputeEnabledProc enabled = PINewCallback(FVComputeEnabledProc, NLButtonEnabledProc);
  FVExecuteProc mosaic = PINewCallback(FVExecuteProc, NLMosaicExecProc);
  gData->separatorButton = FVToolButtonNew(Atom("Netlace:Separator"), 0, false, true);
  gData->browserButton =
      FVToolButtonNew(Atom("Netlace:Mosaic"), gData->toolbarPicture, false, false);
  FVToolButtonSetExecuteProc(gData->browserButton, mosaic, NULL);
  FVToolButtonSetEnableProc(gData->browserButton, enabled, NULL);
  // Neither button is in the bar yet. Both flags must be cleared before
  // UrlKnotPI_SwapToolbarButtons, which relies on them to decide what to add or remove.
  gData->separatorShown = false;
  gData->browserShown = false;
  UrlKnotPI_SwapToolbarButtons(mdGetUseToolPref());
}

void UrlKnotPI_SwapToolbarButtons(ASBool show) {
  FVToolBar bar = FVGetToolBar();
  if (bar == 0) return;
  if (show) {
    FVToolButton anchor = FVToolBarGetButtonByName(bar, Atom("endDialogGroup"));
    // Both questions are asked before anything is added, since adding the button would change the
    // answer. With room for the button alone, it goes in without the separator.
    ASBool roomForBoth = FVToolBarIsRoomFor(bar, 1, 1);
    ASBool roomForOne = FVToolBarIsRoomFor(bar, 1, 0);
    if (roomForOne) {
      // The flags keep a repeated call with the same value from adding a button twice.
      if (!gData->browserShown) {
        FVToolBarAddButton(bar, gData->browserButton, false, anchor);
        gData->browserShown = true;
      }
      // The separator is then placed next to the browser button and not next to the end of the
      // dialog group.
      anchor = gData->browserButton;
    }
    if (roomForBoth && !gData->separatorShown) {
      FVToolBarAddButton(bar, gData->separatorButton, false, anchor);
      gData->separatorShown = true;
    }
  } else {
    // Only what was added is taken out. The buttons themselves stay in gData, so a later call can
    // show them again.
    if (gData->separatorShown) FVToolButtonRemove(gData->separatorButton);
    if (gData->browserShown) FVToolButtonRemove(gData->browserButton);
    gData->separatorShown = false;
    gData->browserShown = false;
  }
}

ASBool UrlKnotPI_InstallHandlers(void) {
  memset(&sLinkHandler, 0, sizeof sLinkHandler);
  // Must be looked up before the registration below. Afterwards the name "Link" could lead to this
  // plug-in's own record, and the handlers would then pass calls on to themselves.
  FVAnnotHandler viewer = FVGetAnnotHandlerByName(Atom("Link"));
  gData->viewerLinkHandler = viewer;
  // Starting from a copy keeps the viewer's behaviour for the entries not replaced below. Without
  // a viewer's handler the record stays zeroed apart from the two procedures, and both of them
  // check for that case.
  if (viewer != NULL) memcpy(&sLinkHandler, viewer, sizeof sLinkHandler);
  sLinkHandler.AdjustCursor = PINewCallback(FVAnnotAdjustCursorProc, NLAdjustCursorHandler);
  sLinkHandler.PtInAnnotViewBBox =
      PINewCallback(FVAnnotPtInViewBBoxProc, NLPtInAnnotViewBBoxHandler);
  FVRegisterAnnotHandler(&sLinkHandler);

  // Unlike the link handler, this one is not built on the viewer's: the record starts from zero
  // and sets its own procedures. The handler found for "URI" is only noted in gData, again before
  // the new one is registered.
  memset(&sURIHandler, 0, sizeof sURIHandler);
  gData->oldURIHandler = FVGetActionHandlerByType(Atom("URI"));
  sURIHandler.size = sizeof sURIHandler;
  sURIHandler.Perform = PINewCallback(FVActionPerformProc, NLPerformHandler);
  sURIHandler.DoProperties = PINewCallback(FVActionDoPropertiesProc, NLDoPropertiesHandler);
  sURIHandler.FillActionDict = PINewCallback(FVActionFillDictProc, NLFillActionDictHandler);
  sURIHandler.GetInstructions = PINewCallback(FVActionGetTextProc, NLGetInstructionsHandler);
  sURIHandler.GetButtonText = PINewCallback(FVActionGetTextProc, NLGetButtonTextHandler);
  sURIHandler.GetStringOneText = PINewCallback(FVActionGetTextProc, NLGetStringOneTextHandler);
  sURIHandler.GetStringTwoText = PINewCallback(FVActionGetTextProc, NLGetStringTwoTextHandler);
  char name[128];
  mdGetString(kMDStrActionName, name, sizeof name);
  FVRegisterActionHandler(&sURIHandler, NULL, "URI", name);
  return true;
}
