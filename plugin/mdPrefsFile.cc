// The plug-in's seven settings in its preferences file: read when the shell
// is made, written back whole at unload.

#include "mdPrefsFile.h"

#include <Xm/Xm.h>
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "PIMain.h"
#include "SettingsFile.h"
#include "mdDialog.h"
#include "mdUnix.h"
#include "miUtils.h"

#define UnixGetHomeDirectory \
  HFT_PROC(gUnixHFT, kUnixGetHomeDirectory, UnixGetHomeDirectoryProc)

namespace {

// What the plug-in knows of its file while its shell lives.
struct PrefsFile {
  bool known = false;
  bool none = false;  // NETLACE set but empty: no file at all
  std::string path;
  XrmDatabase database = NULL;  // the file as read at start
};

PrefsFile sPrefs;

struct Setting {
  const char *name;
  const char *className;
};

const Setting kToolbar = {"toolbar", "Toolbar"};
const Setting kProgress = {"progress", "Progress"};
const Setting kIsMapped = {"isMapped", "IsMapped"};
const Setting kOpenURL = {"openURL", "OpenURL"};
const Setting kLinkDisplay = {"linkDisplay", "LinkDisplay"};
const Setting kSelectedBrowser = {"selectedBrowser", "SelectedBrowser"};
const Setting kSelectedDriver = {"selectedDriver", "SelectedDriver"};
const Setting *const kSettings[] = {&kToolbar,    &kProgress,        &kIsMapped,      &kOpenURL,
                                    &kLinkDisplay, &kSelectedBrowser, &kSelectedDriver};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

const char *const kLinkDisplays[] = {"ALWAYS", "CTRL", "NEVER"};

ASBool WWWGetResource(const char *name, const char *className, XrmDatabase file,
                      XrmDatabase screen, char **type, XrmValue *value) {
  Widget shell = mdShell();
  if (shell == NULL) return false;
  std::string fullName = std::string(XtName(shell)) + "." + name;
  std::string fullClass = std::string("Netlace.") + className;
  if (file != NULL && XrmGetResource(file, fullName.c_str(), fullClass.c_str(), type, value))
    return true;
  return screen != NULL &&
         XrmGetResource(screen, fullName.c_str(), fullClass.c_str(), type, value);
}

ASBool Lookup(const Setting &setting, XrmDatabase screen, XrmValue *value) {
  char *type = NULL;
  return WWWGetResource(setting.name, setting.className, sPrefs.database, screen, &type, value);
}

// A text setting takes a copy of the value found; without memory it keeps
// what it had.
void SetText(char **field, const char *value) {
  char *copy = NULL;
  if (value != NULL && (copy = miCopyStr(value)) == NULL) {
    FVNote("Not enough memory for Netlace plugin");
    return;
  }
  miIfNotNullFree(*field);
  *field = copy;
}

void LoadBoolean(Widget shell, const Setting &setting, XrmDatabase screen, uint8_t *field) {
  XrmValue from;
  if (!Lookup(setting, screen, &from)) return;
  Boolean value = False;
  XrmValue to = {sizeof value, (XPointer)&value};
  if (XtConvertAndStore(shell, XtRString, &from, XtRBoolean, &to)) *field = value ? 1 : 0;
}

void WWWConvertToUpper(char *text) {
  for (; *text != '\0'; text++)
    if (isalpha((unsigned char)*text)) *text = (char)toupper((unsigned char)*text);
}

// ---- Writing ------------------------------------------------------------------

// Whether a resource of the database (its bindings and components) would
// answer the lookup of the names or classes given, level by level.
ASBool Answers(XrmBindingList bindings, XrmQuarkList quarks, const XrmQuark *names,
               const XrmQuark *classes, int level, int levels) {
  if (*quarks == NULLQUARK) return level == levels;
  static const XrmQuark any = XrmPermStringToQuark("?");
  for (int l = level; l < levels; l++) {
    if ((*quarks == names[l] || *quarks == classes[l] || *quarks == any) &&
        Answers(bindings + 1, quarks + 1, names, classes, l + 1, levels))
      return true;
    if (*bindings != XrmBindLoosely) break;  // bound tightly: this level only
  }
  return false;
}

struct Rewrite {
  XrmQuark names[kSettingCount][2];
  XrmQuark classes[kSettingCount][2];
  XrmDatabase kept;
};

// Copies every entry but those that would answer a setting's lookup: the
// lines written for the settings are then what the next start finds.
Bool KeepOtherEntry(XrmDatabase *, XrmBindingList bindings, XrmQuarkList quarks,
                    XrmRepresentation *type, XrmValue *value, XPointer data) {
  Rewrite *rewrite = (Rewrite *)data;
  for (size_t i = 0; i < kSettingCount; i++)
    if (Answers(bindings, quarks, rewrite->names[i], rewrite->classes[i], 0, 2)) return False;
  XrmQPutResource(&rewrite->kept, bindings, quarks, *type, value);
  return False;
}

void PutSetting(XrmDatabase *db, const Setting &setting, const char *value) {
  std::string specifier = std::string("*") + setting.className;
  XrmPutStringResource(db, specifier.c_str(), value);
}

const char *YesNo(uint8_t value) { return value ? "YES" : "NO"; }

void CannotSave(const std::string &path, int error) {
  if (error == EACCES || error == EPERM || error == EROFS) {
    char note[256];
    mdGetString(kMDStrErrorCantSavePrefs, note, sizeof note);
    FVNote(note);
  } else {
    std::string note =
        "Netlace could not save its preferences in " + path + ": " + SettingsFileProblem(error);
    FVNote(note.c_str());
  }
}

}  // namespace

const char *WWWGetPrefFilePathname(void) {
  if (!sPrefs.known) {
    sPrefs.known = true;
    const char *env = getenv("NETLACE");
    if (env != NULL && env[0] == '\0') {
      sPrefs.none = true;
    } else if (env != NULL) {
      sPrefs.path = env;
    } else {
      const char *home = UnixGetHomeDirectory();
      sPrefs.path = std::string(home != NULL ? home : "") + "/.netlace";
    }
  }
  return sPrefs.none ? NULL : sPrefs.path.c_str();
}

ASBool mdGetResource(const char *name, const char *className, XrmValue *value) {
  Widget shell = mdShell();
  if (shell == NULL) return false;
  char *type = NULL;
  return WWWGetResource(name, className, sPrefs.database, XtScreenDatabase(XtScreen(shell)),
                        &type, value);
}

void WWWSetToDefaults(void) {
  gData->toolbarPref = 1;
  gData->progressPref = 0;
  gData->isMappedPref = 0;
  gData->openURLPref = 0;
  gData->linkDisplay = kLinkDisplayCtrl;
  SetText(&gData->browserPath, NULL);
  SetText(&gData->driverName, "Netscape");
}

ASBool WWWLoadPreferences(void *shellWidget) {
  Widget shell = (Widget)shellWidget;
  XrmDatabase screen = XtScreenDatabase(XtScreen(shell));
  const char *path = WWWGetPrefFilePathname();
  if (sPrefs.database != NULL) XrmDestroyDatabase(sPrefs.database);
  sPrefs.database = path != NULL ? ReadSettingsDatabase(path) : NULL;
  if (path != NULL && sPrefs.database == NULL && errno != ENOENT) {
    std::string note = std::string("Netlace cannot read its preferences from ") + path + ": " +
                       SettingsFileProblem(errno);
    FVNote(note.c_str());
  }

  WWWSetToDefaults();
  LoadBoolean(shell, kToolbar, screen, &gData->toolbarPref);
  LoadBoolean(shell, kProgress, screen, &gData->progressPref);
  LoadBoolean(shell, kIsMapped, screen, &gData->isMappedPref);
  LoadBoolean(shell, kOpenURL, screen, &gData->openURLPref);

  XrmValue value;
  if (Lookup(kLinkDisplay, screen, &value)) {
    std::string text((const char *)value.addr);
    WWWConvertToUpper(&text[0]);
    for (int i = 0; i < 3; i++)
      if (text == kLinkDisplays[i]) gData->linkDisplay = i;
  }
  if (Lookup(kSelectedBrowser, screen, &value))
    SetText(&gData->browserPath, (const char *)value.addr);
  if (Lookup(kSelectedDriver, screen, &value))
    SetText(&gData->driverName, (const char *)value.addr);
  return true;
}

// A file that the user may not write, or that cannot be read back (or is no
// regular file), is left as it is: replacing it would take lines or a
// protection the user chose. The file is written where the next start reads
// it: through a link, and in place when its folder takes no new file.
void WWWStorePreferences(void) {
  const char *path = WWWGetPrefFilePathname();
  Widget shell = mdShell();
  if (path == NULL || shell == NULL || gData == NULL) return;
  struct stat st;
  bool exists = stat(path, &st) == 0;
  if (exists && S_ISREG(st.st_mode) && (access(path, W_OK) != 0 || access(path, R_OK) != 0)) {
    CannotSave(path, errno);
    return;
  }
  XrmDatabase old = exists ? ReadSettingsDatabase(path) : NULL;
  if (exists && old == NULL) {
    CannotSave(path, errno);
    return;
  }

  Rewrite rewrite;
  rewrite.kept = NULL;
  for (size_t i = 0; i < kSettingCount; i++) {
    rewrite.names[i][0] = XrmStringToQuark(XtName(shell));
    rewrite.names[i][1] = XrmStringToQuark(kSettings[i]->name);
    rewrite.classes[i][0] = XrmPermStringToQuark("Netlace");
    rewrite.classes[i][1] = XrmStringToQuark(kSettings[i]->className);
  }
  XrmQuark everything[] = {NULLQUARK};
  if (old != NULL) {
    XrmEnumerateDatabase(old, everything, everything, XrmEnumAllLevels, KeepOtherEntry,
                         (XPointer)&rewrite);
    XrmDestroyDatabase(old);
  }

  XrmDatabase *db = &rewrite.kept;
  PutSetting(db, kToolbar, YesNo(gData->toolbarPref));
  PutSetting(db, kProgress, YesNo(gData->progressPref));
  PutSetting(db, kIsMapped, YesNo(gData->isMappedPref));
  PutSetting(db, kOpenURL, YesNo(gData->openURLPref));
  int32_t display = gData->linkDisplay;
  PutSetting(db, kLinkDisplay, kLinkDisplays[display >= 0 && display <= 2 ? display : 1]);
  if (gData->browserPath != NULL && gData->browserPath[0] != '\0')
    PutSetting(db, kSelectedBrowser, gData->browserPath);
  if (gData->driverName != NULL) PutSetting(db, kSelectedDriver, gData->driverName);

  if (!WriteSettingsDatabase(path, *db, SettingsTarget::WhereRead)) CannotSave(path, errno);
  XrmDestroyDatabase(*db);
}

// The settings' texts go with the state record, and what was known of
// the file with the shell.
void WWWReleasePreferences(void) {
  SetText(&gData->browserPath, NULL);
  SetText(&gData->driverName, NULL);
  if (sPrefs.database != NULL) XrmDestroyDatabase(sPrefs.database);
  sPrefs = PrefsFile();
}
