// Editing a link's URL: the URL, the document's base shown beneath it, and
// the image-map toggle where the preference shows it.

#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miLink.h"
#include "miPI.h"
#include "miUtils.h"

namespace {

// The dialog's record: its widgets, and where the current question's
// answer goes.
struct EditURIRecord {
  // NULL means no dialog exists yet; mdEditURI tests this to decide whether to build one, then
  // keeps using it.
  Widget dialog;
  Widget text;
  Widget baseLabel;
  Widget mapped;
  // Owned here and made once per dialog. Each question joins it with the document's base into a
  // new string, so this one stays unchanged.
  XmString basePrefix;
  // The caller's buffer, borrowed for one question. It is written in the OK callback alone, so a
  // cancelled edit leaves it as it was.
  char *result;
  uint32_t size;
  ASBool *newIsMap;
  // Cleared before the modal loop and set by OK alone, so closing the dialog in some other way
  // counts as a refusal.
  uint16_t accepted;
};

EditURIRecord sEditURI;

// The compound string can be freed at once because Motif widgets keep their own copy of such
// resources.
void SetLabel(Widget w, const char *resource, uint32_t stringId) {
  char text[512];
  mdGetString(stringId, text, sizeof text);
  XmString s = XmStringCreateLocalized(text);
  XtVaSetValues(w, resource, s, NULL);
  XmStringFree(s);
}

void Show(Widget w, bool shown) {
  if (shown)
    XtManageChild(w);
  else
    XtUnmanageChild(w);
}

// A text that cannot be read still counts as an accepted answer, namely the empty URL. The toggle
// is read even while hidden: it was preset from isMap, so the old value then passes through
// unchanged.
void WWWGetEditURICallback(Widget, XtPointer, XtPointer) {
  char *text = XmTextFieldGetString(sEditURI.text);
  if (text == NULL) {
    char note[128];
    mdGetString(kMDStrErrorCantReadText, note, sizeof note);
    FVNote(note);
    miStrncpy(sEditURI.result, "", sEditURI.size);
  } else {
    miStrncpy(sEditURI.result, text, sEditURI.size);
    XtFree(text);
  }
  *sEditURI.newIsMap = XmToggleButtonGetState(sEditURI.mapped) ? true : false;
  sEditURI.accepted = true;
}

// The base prefix goes with the dialog.
void ForgetPrefix(Widget, XtPointer, XtPointer) {
  if (sEditURI.basePrefix != NULL) XmStringFree(sEditURI.basePrefix);
  sEditURI.basePrefix = NULL;
}

void WWWCreateEditURIDialog(void) {
  Widget dialog = XmCreatePromptDialog(mdShell(), (char *)"editURIDialog", NULL, 0);
  SetLabel(dialog, XmNdialogTitle, kMDStrEditURITitle);
  SetLabel(dialog, XmNselectionLabelString, kMDStrEditURIInstructions);
  XtVaSetValues(dialog, XmNchildPlacement, XmPLACE_BELOW_SELECTION, NULL);
  XtUnmanageChild(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  XtAddCallback(dialog, XmNokCallback, WWWGetEditURICallback, NULL);

  Widget manager = XmCreateRowColumn(dialog, (char *)"uriSpecificsManager", NULL, 0);
  sEditURI.baseLabel = XmCreateLabel(manager, (char *)"baseURL", NULL, 0);
  XtVaSetValues(sEditURI.baseLabel, XmNalignment, XmALIGNMENT_BEGINNING, NULL);
  sEditURI.mapped = XmCreateToggleButton(manager, (char *)"mapped", NULL, 0);
  SetLabel(sEditURI.mapped, XmNlabelString, kMDStrEditURIMapped);
  XtManageChild(manager);

  char prefix[256];
  mdGetString(kMDStrEditURIBaseURL, prefix, sizeof prefix);
  sEditURI.basePrefix = XmStringCreateLocalized(prefix);
  sEditURI.text = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
  sEditURI.dialog = dialog;
  mdSetUpDialog(dialog);
  mdForgetOnDestroy(dialog, &sEditURI.dialog);
  XtAddCallback(dialog, XmNdestroyCallback, ForgetPrefix, NULL);
}

void WWWSetEditURI(FVDoc doc, EditURIRecord *record, const char *url, ASBool isMap) {
  // A 256-byte buffer gives a limit of 255, leaving room for the terminating zero. Motif applies
  // the limit to typing, not to the string set next.
  XtVaSetValues(record->text, XmNmaxLength, (int)(record->size - 1), NULL);
  XmTextFieldSetString(record->text, (char *)(url != NULL ? url : ""));
  XmTextFieldSetInsertionPosition(record->text, XmTextFieldGetLastPosition(record->text));
  // The last False keeps the toggle from calling its value-changed callbacks for a change the user
  // did not make.
  XmToggleButtonSetState(record->mapped, isMap ? True : False, False);
  Show(record->mapped, gData != NULL && gData->isMappedPref);
  char base[256];
  ASBool hasBase = doc != 0 && QVDocGetBase(doc, base, sizeof base);
  if (hasBase) {
    XmString text = XmStringCreateLocalized(base);
    XmString label = XmStringConcat(record->basePrefix, text);
    XtVaSetValues(record->baseLabel, XmNlabelString, label, NULL);
    XmStringFree(label);
    XmStringFree(text);
  }
  // Without a base the label keeps the previous document's text, so it has to be hidden rather
  // than merely left alone.
  Show(record->baseLabel, hasBase);
  record->accepted = false;
}

}  // namespace

ASBool mdEditURI(FVDoc doc, const char *url, char *newURL, uint32_t size, ASBool isMap,
                 ASBool *newIsMap) {
  *newIsMap = isMap;
  // The map flag is already stored by now, so it is defined even on this early return. Size 0 must
  // stop here, since size - 1 would wrap around in unsigned arithmetic.
  if (mdShell() == NULL || size == 0) return false;
  if (sEditURI.dialog == NULL) WWWCreateEditURIDialog();
  sEditURI.result = newURL;
  sEditURI.size = size;
  sEditURI.newIsMap = newIsMap;
  // This has to come after the three answer fields are set, as it reads size, and before the loop,
  // as it clears accepted.
  WWWSetEditURI(doc, &sEditURI, url, isMap);
  mdRunModalLoop(sEditURI.dialog);
  return sEditURI.accepted;
}
