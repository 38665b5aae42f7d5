// The generic one-line prompt, and the base-URL and Open URL questions
// that use it.

#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <string.h>

#include <string>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miUtils.h"

namespace {

// The prompt's record: the dialog, the shell it was made on, and what the
// current question hands back.
struct PromptRecord {
  Widget dialog;
  Widget shell;
  ASBool accepted;
  std::string result;
};

PromptRecord sPrompt;

void SetText(Widget w, const char *resource, const char *text) {
  XmString s = XmStringCreateLocalized((char *)text);
  XtVaSetValues(w, resource, s, NULL);
  XmStringFree(s);
}

void WWWGetPromptTextCallback(Widget dialog, XtPointer, XtPointer call) {
  XmAnyCallbackStruct *cbs = (XmAnyCallbackStruct *)call;
  if (cbs->reason != XmCR_OK) return;  // Cancel keeps the initial text
  sPrompt.accepted = true;
  Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
  char *text = field != NULL ? XmTextFieldGetString(field) : NULL;
  if (text == NULL) {
    char note[128];
    mdGetString(kMDStrErrorCantReadText, note, sizeof note);
    FVNote(note);
    sPrompt.result.clear();
    return;
  }
  sPrompt.result = text;
  XtFree(text);
}

Widget PromptDialog(void) {
  if (sPrompt.dialog != NULL && sPrompt.shell == mdShell()) return sPrompt.dialog;
  Widget dialog = XmCreatePromptDialog(mdShell(), (char *)"promptDialog", NULL, 0);
  XtUnmanageChild(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  XtAddCallback(dialog, XmNokCallback, WWWGetPromptTextCallback, NULL);
  XtAddCallback(dialog, XmNcancelCallback, WWWGetPromptTextCallback, NULL);
  mdSetUpDialog(dialog);
  sPrompt.dialog = dialog;
  sPrompt.shell = mdShell();
  return dialog;
}

}  // namespace

ASBool WWWPrompt(const char *title, const char *label, const char *initial, char *result,
                 uint32_t size) {
  if (mdShell() == NULL || size == 0) return false;
  Widget dialog = PromptDialog();
  SetText(dialog, XmNdialogTitle, title);
  SetText(dialog, XmNselectionLabelString, label);
  Widget field = XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
  XtVaSetValues(field, XmNmaxLength, (int)(size - 1), NULL);
  XmTextFieldSetString(field, (char *)(initial != NULL ? initial : ""));
  XmTextFieldSetInsertionPosition(field, XmTextFieldGetLastPosition(field));

  sPrompt.accepted = false;
  sPrompt.result = initial != NULL ? initial : "";
  mdRunModalLoop(dialog);
  miStrncpy(result, sPrompt.result.c_str(), size);
  return sPrompt.accepted;
}

ASBool mdBase(const char *current, char *result, uint32_t size) {
  char title[256], label[256];
  mdGetString(kMDStrBaseTitle, title, sizeof title);
  mdGetString(kMDStrBaseInstructions, label, sizeof label);
  return WWWPrompt(title, label, current, result, size);
}

// The buffer holds the text to start with and receives the answer.
ASBool mdOpenURL(FVDoc, char *buffer, uint32_t size) {
  char title[256], label[256];
  mdGetString(kMDStrOpenURLTitle, title, sizeof title);
  mdGetString(kMDStrOpenURLInstructions, label, sizeof label);
  std::string initial = buffer;
  return WWWPrompt(title, label, initial.c_str(), buffer, size);
}
