// Platform switches, preferences as the rest of the plug-in sees them, and
// the cursor and picture the shell shows.

#include "mdUnix.h"

#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include "PIMain.h"
#include "mdDialog.h"
#include "miUtils.h"

namespace pictures {
#include "pictures/urlknotCursor.xbm"
#include "pictures/urlknotCursorMask.xbm"
#include "pictures/urlknotWorld.xbm"
}  // namespace pictures

// Gives the shared code its platform answers from Motif, the viewer's function tables and the
// preference record in gData. The preference getters check gData for NULL, so without a record
// they answer as if nothing were set. Progress and page-range calls return fixed results, since
// this platform has neither window. A dialog is prepared with mdSetUpDialog, may have its pointer
// cleared through mdForgetOnDestroy, and is then run by mdRunModalLoop, which returns once
// something unmanages it.
#define UnixCreateCursor HFT_PROC(gUnixHFT, kUnixCreateCursor, UnixCreateCursorProc)
#define UnixCreateBitmap HFT_PROC(gUnixHFT, kUnixCreateBitmap, UnixCreateBitmapProc)

// Only kind 0 has a cursor; any other kind gets 0, as mdGetBitmap does for a kind other than 1.
FVCursor mdGetCursor(int32_t kind) {
  if (kind != 0) return 0;
  return UnixCreateCursor(mdShell(), "urlknotCursor", "urlknotCursor",
                          pictures::urlknotCursor_bits, pictures::urlknotCursorMask_bits,
                          urlknotCursor_width, urlknotCursor_height, urlknotCursor_x_hot,
                          urlknotCursor_y_hot);
}

uint32_t mdGetBitmap(int32_t kind) {
  if (kind != 1) return 0;
  return UnixCreateBitmap(mdShell(), "urlknotWorld", "urlknotWorld", pictures::urlknotWorld_bits,
                          urlknotWorld_width, urlknotWorld_height);
}

// The viewer keeps the cursor and picture it made.
void mdReleaseCursor(FVCursor) {}

void mdReleaseBitmap(uint32_t) {}

// Every page: the range dialog of other platforms does not exist here.
ASBool mdSelectPageRange(PDDoc, int32_t *, int32_t *) {
  FVNote("Netlace: links are made on every page");
  return true;
}

namespace {
ASBool sCreateUrlKnots = false;
}  // namespace

ASBool mdEnableCreateUrlKnots(void) { return sCreateUrlKnots; }

void mdSetEnableCreateUrlKnots(ASBool on) { sCreateUrlKnots = on; }

ASBool mdOpenURLIsEnabled(void) { return gData != NULL && gData->openURLPref != 0; }

ASBool mdGetUseToolPref(void) { return gData != NULL && gData->toolbarPref != 0; }

ASBool mdGetUseProgPref(void) { return gData != NULL && gData->progressPref != 0; }

void mdGetSavedDriverName(char *buffer, uint32_t size) {
  miStrncpy(buffer, gData != NULL && gData->driverName != NULL ? gData->driverName : "", size);
}

// The result points into gData and is not a copy, so the caller must not free it.
const char *mdGetSavedAppSpecification(ASBool ask) {
  if (gData != NULL && gData->browserPath != NULL && gData->browserPath[0] != '\0')
    return gData->browserPath;
  if (ask && mdAlert(kMDIconCaution, kMDAlertYesNo, kMDStrErrorCantFindDriver) == kMDReplyYes)
    mdPrefs();
  // Read again because mdPrefs may have changed the path. It can still be NULL or empty here, so
  // callers must expect both.
  return gData != NULL ? gData->browserPath : NULL;
}

void *mdBeginWebProgress(void) {
  FVNote("Netlace: no web progress on this platform");
  return NULL;
}

ASBool mdUpdateWebProgress(void *, int32_t, int32_t, int32_t) {
  FVNote("Netlace: web progress update without a progress window");
  return true;
}

void mdEndWebProgress(void *) { FVNote("Netlace: web progress end without a progress window"); }

ASBool mdWebProgressDidCancel(void *) { return false; }

// ---- Dialogs ------------------------------------------------------------------

#define FVRegisterDialog HFT_PROC(gFolioViewHFT, kFVRegisterDialog, FVRegisterDialogProc)
#define UnixDispatchEvent HFT_PROC(gUnixHFT, kUnixDispatchEvent, UnixDispatchEventProc)

namespace {

// The window manager's close is the dialog's Cancel.
void CloseAsCancel(Widget, XtPointer data, XtPointer) {
  Widget dialog = (Widget)data;
  // The cancel callbacks are handed Motif call data, so a record with the cancel reason and no X
  // event is built for them.
  XmAnyCallbackStruct cbs;
  cbs.reason = XmCR_CANCEL;
  cbs.event = NULL;
  XtCallCallbacks(dialog, XmNcancelCallback, &cbs);
  // Ends mdRunModalLoop even when no cancel callback unmanages the dialog.
  XtUnmanageChild(dialog);
}

void ForgetDialog(Widget, XtPointer slot, XtPointer) { *(Widget *)slot = NULL; }

}  // namespace

// The slot is written when the dialog is destroyed, so it must live at least as long as the
// dialog.
void mdForgetOnDestroy(Widget dialog, Widget *slot) {
  XtAddCallback(dialog, XmNdestroyCallback, ForgetDialog, (XtPointer)slot);
}

void mdSetUpDialog(Widget dialog) {
  FVRegisterDialog(3, 0x80000000u, 0, gExtensionID, dialog);
  XtVaSetValues(dialog, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, NULL);
  Widget shell = XtParent(dialog);
  Atom deleteWindow = XmInternAtom(XtDisplay(shell), (char *)"WM_DELETE_WINDOW", False);
  // Turns off Motif's own response to a close, leaving CloseAsCancel as the one that handles it.
  XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, NULL);
  XmAddWMProtocolCallback(shell, deleteWindow, CloseAsCancel, (XtPointer)dialog);
}

namespace {

// A window manager writes a dialog's title across the top of its frame,
// between its buttons: a dialog narrower than that shows its title cut.
void FitTitle(Widget dialog) {
  const Dimension kFrameButtons = 96;
  XmString title = NULL;
  XmRenderTable fonts = NULL;
  XtVaGetValues(dialog, XmNdialogTitle, &title, XmNbuttonRenderTable, &fonts, NULL);
  if (title == NULL) return;
  // A title 200 pixels wide needs 296. Without a render table the need is 0, so the width is left
  // alone.
  Dimension needed = fonts != NULL ? XmStringWidth(fonts, title) + kFrameButtons : 0;
  XmStringFree(title);
  XtWidgetGeometry preferred;
  XtQueryGeometry(dialog, NULL, &preferred);
  // The width field is filled in only when its bit is set; otherwise 0 makes the title's need win.
  Dimension width = (preferred.request_mode & CWWidth) ? preferred.width : 0;
  if (width < needed) XtVaSetValues(dialog, XmNwidth, needed, NULL);
}

}  // namespace

void mdRunModalLoop(Widget dialog) {
  XtAppContext app = XtWidgetToApplicationContext(dialog);
  FitTitle(dialog);
  XtManageChild(dialog);
  // The managed state is tested after each event, so a callback closes the dialog simply by
  // unmanaging it.
  while (XtIsManaged(dialog)) {
    XEvent event;
    XtAppNextEvent(app, &event);
    UnixDispatchEvent(&event);
  }
}
