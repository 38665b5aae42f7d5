// The plug-in's settings: their defaults and the values the user's
// resources give them, and the preferences dialog.

#include <X11/Xresource.h>
#include <Xm/Xm.h>
#include <ctype.h>
#include <string.h>

#include <string>

#include "PIMain.h"
#include "mdUnix.h"
#include "miUtils.h"

namespace {

void SetText(char **field, const char *value) {
  miIfNotNullFree(*field);
  *field = value != NULL ? miCopyStr(value) : NULL;
}

// Looks the setting up under the shell's name and the class "Netlace", in
// the preferences file's database first, then in the screen's.
ASBool WWWGetResource(Widget shell, const char *name, const char *className, XrmDatabase file,
                      XrmDatabase screen, XrmValue *value) {
  std::string fullName = std::string(XtName(shell)) + "." + name;
  std::string fullClass = std::string("Netlace.") + className;
  char *type = NULL;
  if (file != NULL && XrmGetResource(file, fullName.c_str(), fullClass.c_str(), &type, value))
    return true;
  return screen != NULL &&
         XrmGetResource(screen, fullName.c_str(), fullClass.c_str(), &type, value);
}

void LoadBoolean(Widget shell, const char *name, const char *className, XrmDatabase file,
                 XrmDatabase screen, uint8_t *setting) {
  XrmValue from;
  if (!WWWGetResource(shell, name, className, file, screen, &from)) return;
  Boolean value = False;
  XrmValue to = {sizeof value, (XPointer)&value};
  if (XtConvertAndStore(shell, XtRString, &from, XtRBoolean, &to)) *setting = value ? 1 : 0;
}

void WWWConvertToUpper(char *text) {
  for (; *text != '\0'; text++)
    if (isalpha((unsigned char)*text)) *text = (char)toupper((unsigned char)*text);
}

}  // namespace

void WWWSetToDefaults(void) {
  gData->toolbarPref = 1;
  gData->progressPref = 0;
  gData->isMappedPref = 0;
  gData->openURLPref = 0;
  gData->linkDisplay = kLinkDisplayCtrl;
  SetText(&gData->browserPath, NULL);
  SetText(&gData->driverName, "Netscape");
}

// The preferences file is not read yet: the screen's resources alone
// change the defaults.
ASBool WWWLoadPreferences(void *shellWidget) {
  Widget shell = (Widget)shellWidget;
  XrmDatabase screen = XtScreenDatabase(XtScreen(shell));
  XrmDatabase file = NULL;
  WWWSetToDefaults();
  LoadBoolean(shell, "toolbar", "Toolbar", file, screen, &gData->toolbarPref);
  LoadBoolean(shell, "progress", "Progress", file, screen, &gData->progressPref);
  LoadBoolean(shell, "isMapped", "IsMapped", file, screen, &gData->isMappedPref);
  LoadBoolean(shell, "openURL", "OpenURL", file, screen, &gData->openURLPref);

  static const char *const kLinkDisplays[] = {"ALWAYS", "CTRL", "NEVER"};
  XrmValue value;
  if (WWWGetResource(shell, "linkDisplay", "LinkDisplay", file, screen, &value)) {
    std::string text((const char *)value.addr, value.size > 0 ? value.size - 1 : 0);
    WWWConvertToUpper(&text[0]);
    for (int i = 0; i < 3; i++)
      if (text == kLinkDisplays[i]) gData->linkDisplay = i;
  }
  if (WWWGetResource(shell, "selectedBrowser", "SelectedBrowser", file, screen, &value))
    SetText(&gData->browserPath, (const char *)value.addr);
  if (WWWGetResource(shell, "selectedDriver", "SelectedDriver", file, screen, &value))
    SetText(&gData->driverName, (const char *)value.addr);
  return true;
}

// The settings' texts go with the state record.
void WWWReleasePreferences(void) {
  SetText(&gData->browserPath, NULL);
  SetText(&gData->driverName, NULL);
}

// The dialog does not exist yet; the settings stay as they are.
void mdPrefs(void) {}
