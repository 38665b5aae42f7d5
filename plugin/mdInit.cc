// Start and end of the plug-in's Unix layer: its own invisible application
// shell on the viewer's display, and the fallback resources of its widgets.

#include <X11/Shell.h>
#include <Xm/Xm.h>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdPrefsFile.h"
#include "mdUnix.h"

const char *NetlaceFallbackResources[] = {
    "Netlace*promptDialog.textColumns:40",
    "Netlace*aboutDialog*bulletinManager*background:white",
    "Netlace*aboutDialog*bulletinManager*foreground:black",
    "Netlace*aboutDialog*netlacePixmap.x:19",
    "Netlace*aboutDialog*netlacePixmap.y:66",
    "Netlace*aboutDialog*netlacePixmap.backgound:white",
    "Netlace*aboutDialog*netlacePixmap.foreground:black",
    "Netlace*aboutDialog*versionText.columns:40",
    "Netlace*aboutDialog*versionText.background:white",
    "Netlace*aboutDialog*versionText.foreground:black",
    "Netlace*aboutDialog*versionText.x:129",
    "Netlace*aboutDialog*versionText.y:6",
    "Netlace*aboutDialog*versionText.fontList:-vorel-helvetica-bold-r-normal-*-*-120-*-*-*-*-"
    "iso8859-1",
    NULL,
};

#define UnixGetTopWidget HFT_PROC(gUnixHFT, kUnixGetTopWidget, UnixGetTopWidgetProc)
#define UnixSetFallbackResources \
  HFT_PROC(gUnixHFT, kUnixSetFallbackResources, UnixSetFallbackResourcesProc)

Widget mdShell(void) { return gData != NULL ? (Widget)gData->shell : NULL; }

ASBool mdInit(NLData *data) {
  Widget top = (Widget)UnixGetTopWidget();
  if (top == NULL) return false;
  Screen *screen = XtScreen(top);
  UnixSetFallbackResources("Netlace", NetlaceFallbackResources);

  // Never mapped: it only parents the plug-in's dialogs and carries its
  // resource lookups under the class "Netlace".
  Widget shell = XtVaAppCreateShell(
      XtName(top), "Netlace", applicationShellWidgetClass, XtDisplay(top), XmNmappedWhenManaged,
      False, XmNx, WidthOfScreen(screen) / 2, XmNy, HeightOfScreen(screen) / 2, XmNwidth, 1,
      XmNheight, 1, NULL);
  if (shell == NULL) return false;
  XtRealizeWidget(shell);
  data->shell = shell;
  return WWWLoadPreferences(shell);
}

// The settings reach their file while the shell still names them; then
// the hover labels, the shell, and the texts looked up through it go.
void mdTerm(void) {
  if (gData == NULL) return;
  WWWStorePreferences();
  mdRemarkKillAll();
  mdForgetStrings();
  if (gData->shell != NULL) XtDestroyWidget((Widget)gData->shell);
  gData->shell = NULL;
  WWWReleasePreferences();
}
