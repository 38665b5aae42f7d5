// The About box: the version over the plug-in's backdrop and mark, closed
// by its OK button.

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>

#include <initializer_list>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdUnix.h"

namespace pictures {
#include "netlace_about.xpm"
#include "netlace_logo.xpm"
}  // namespace pictures

#define UnixCreateXpmPixmap HFT_PROC(gUnixHFT, kUnixCreateXpmPixmap, UnixCreateXpmPixmapProc)

namespace {

Widget sAboutDialog;

// A label showing a picture the viewer made from the image.
void PictureLabel(Widget parent, const char *widgetName, const char *pictureName,
                  const char *const *image) {
  Pixmap pixmap = UnixCreateXpmPixmap(mdShell(), pictureName, pictureName, (char **)image);
  Widget label = XmCreateLabel(parent, (char *)widgetName, NULL, 0);
  if (pixmap != 0)
    XtVaSetValues(label, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pixmap, XmNmarginWidth, 0,
                  XmNmarginHeight, 0, NULL);
  XtManageChild(label);
}

// The backdrop last: the toolkit stacks a manager's first children on top,
// so the version and the mark lie over it.
void WWWCreateInterface(Widget dialog) {
  Widget board = XmCreateBulletinBoard(dialog, (char *)"bulletinManager", NULL, 0);
  XtVaSetValues(board, XmNmarginWidth, 0, XmNmarginHeight, 0, NULL);
  char version[256];
  mdGetString(kMDStrVersion, version, sizeof version);
  Widget text = XmCreateText(board, (char *)"versionText", NULL, 0);
  XtVaSetValues(text, XmNeditable, False, XmNcursorPositionVisible, False, XmNshadowThickness, 0,
                XmNhighlightThickness, 0, XmNtraversalOn, False, NULL);
  XmTextSetString(text, version);
  XtManageChild(text);
  PictureLabel(board, "netlacePixmap", "netlace", pictures::netlace_logo);
  PictureLabel(board, "backgroundPixmap", "template", pictures::netlace_about);
  XtManageChild(board);
}

// Help says what the plug-in does and where it is set up.
void WWWAboutHelpCallback(Widget, XtPointer, XtPointer) {
  mdAlert(kMDIconNote, kMDAlertOK, kMDStrAboutHelp);
}

Widget WWWCreateAboutDialog(void) {
  Widget dialog = XmCreatePromptDialog(mdShell(), (char *)"aboutDialog", NULL, 0);
  char title[256];
  mdGetString(kMDStrAboutTitle, title, sizeof title);
  XmString s = XmStringCreateLocalized(title);
  XtVaSetValues(dialog, XmNdialogTitle, s, NULL);
  XmStringFree(s);
  for (unsigned char child : {XmDIALOG_TEXT, XmDIALOG_SELECTION_LABEL, XmDIALOG_CANCEL_BUTTON})
    XtUnmanageChild(XmSelectionBoxGetChild(dialog, child));
  XtAddCallback(dialog, XmNhelpCallback, WWWAboutHelpCallback, NULL);
  WWWCreateInterface(dialog);
  mdSetUpDialog(dialog);
  mdForgetOnDestroy(dialog, &sAboutDialog);
  return dialog;
}

}  // namespace

void mdAbout(void) {
  if (mdShell() == NULL) return;
  if (sAboutDialog == NULL) sAboutDialog = WWWCreateAboutDialog();
  mdRunModalLoop(sAboutDialog);
}
