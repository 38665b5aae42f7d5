// The string table of every text the plug-in shows. Users override a text
// with a resource named after its entry under "string".

#include <Xm/Xm.h>
#include <string.h>

#include "mdDialog.h"
#include "mdUnix.h"
#include "miUtils.h"

namespace {

// One row of the table. Its position is the string id, so inserting or removing a row shifts the
// ids of all the rows after it; a new text belongs in the row its id names.
struct StringEntry {
  // NULL marks a row that cannot be overridden; mdGetString then returns the built-in text without
  // asking the toolkit.
  const char *resource;
  // The built-in text, also the fallback when no resource is found. Some rows hold printf
  // conversions, such as %s in row 23 and %ld in row 84. An override replaces the whole text, so
  // it has to carry the same conversions.
  const char *text;
};

// Ids without an entry are not shown anywhere.
const StringEntry stringData[kMDStringCount] = {
    /* 0 */ {NULL, ""},
    /* 1 */ {NULL, ""},
    /* 2 */ {"aboutTitle", "About Netlace"},
    /* 3 */ {"actionName", "World Wide Web Link"},
    /* 4 */ {"vorelURL", "http://www.vorel.com/"},
    /* 5 */ {"aboutHelp",
             "Netlace opens the web links of PDF documents in your web browser. Hold the "
             "Control key over a link to see where it leads. Choose the browser in Edit > "
             "Preferences > Netlace..."},
    /* 6 */ {NULL, ""},
    /* 7 */ {"baseInstructions", "Enter a Base Universal Resource Locator for this document:"},
    /* 8 */ {"baseTitle", "Netlace Edit Document Base URL"},
    /* 9 */ {"buttonText", "Edit URL..."},
    /* 10 */ {"cancel", "Cancel"},
    /* 11 */ {NULL, ""},
    /* 12 */ {NULL, ""},
    /* 13 */ {"editURIbaseURL", "Base URL: "},
    /* 14 */ {"editURIInstructions", "Enter a URL for this link:                      "},
    /* 15 */ {"editURIMapped", "Mapped Coordinates Link"},
    /* 16 */ {"editURITitle", "Netlace Edit Universal Resource Locator"},
    /* 17 */ {NULL, ""},
    /* 18 */ {NULL, ""},
    /* 19 */ {"errorCantFind",
              "The location of the Web browser has not been specified. Please do this via the "
              "Netlace preferences panel."},
    /* 20 */ {"errorCantFindDriver",
              "A Web browser has not been specified. Do you want to configure the Netlace "
              "preferences?"},
    /* 21 */ {"errorCantReadText", "Error: Could not read text field, returning \"\"\n"},
    /* 22 */ {NULL, ""},
    /* 23 */ {"errorLocalLink", "Cannot follow this local link: %s"},
    /* 24 */ {"errorNullLink", "There is no URL specified. Please enter a valid URL."},
    /* 25 */ {NULL, ""},
    /* 26 */ {NULL, ""},
    /* 27 */ {"errorRelLink", "Cannot follow this relative link: %s"},
    /* 28 */ {"errorUnableToAllocate", "Error: Unable to allocate sufficient memory."},
    /* 29 */ {"errorUnsupported",
              "Unsupported Web browser. Either choose a new connection type or obtain a "
              "supported browser in order to use Netlace."},
    /* 30 */ {NULL, ""},
    /* 31 */ {NULL, ""},
    /* 32 */ {NULL, ""},
    /* 33 */ {"instructions",
              "Link to a document using a World Wide Web Universal Resource Locator."},
    /* 34 */ {NULL, ""},
    /* 35 */ {NULL, ""},
    /* 36 */ {NULL, ""},
    /* 37 */ {NULL, ""},
    /* 38 */ {NULL, ""},
    /* 39 */ {"menuAbout", "Folioma &Netlace..."},
    /* 40 */ {"menuBase", "&Base URL..."},
    /* 41 */ {"menuCreateURLs", "Create &World Wide Web Links..."},
    /* 42 */ {NULL, ""},
    /* 43 */ {"menuLinks", "Lin&ks"},
    /* 44 */ {"menuOpenURL", "Open &URL..."},
    /* 45 */ {"menuPrefs", "&Netlace..."},
    /* 46 */ {"menuVisit", "&Visit Vorel's Web Site"},
    /* 47 */ {"NCSAcancelButton", "Cancel"},
    /* 48 */ {"NCSAlaunchButton", "Launch"},
    /* 49 */ {"NCSAlaunchQuestion", "Unable to contact the NCSA Browser. Do you wish to:"},
    /* 50 */ {"NCSAtryAgainButton", "Try Again"},
    /* 51 */ {"NetscapecancelButton", "Cancel"},
    /* 52 */ {"NetscapelaunchButton", "Launch"},
    /* 53 */ {"NetscapelaunchQuestion", "Unable to contact the Netscape Browser. Do you wish to:"},
    /* 54 */ {"NetscapetryAgainButton", "Try Again"},
    /* 55 */ {NULL, ""},
    /* 56 */ {"no", "No"},
    /* 57 */ {"none", "No Drivers Available"},
    /* 58 */ {"okay", "OK"},
    /* 59 */ {"openURLInstructions", "Enter a URL:"},
    /* 60 */ {"openURLTitle", "Netlace Open URL"},
    /* 61 */ {NULL, ""},
    /* 62 */ {NULL, ""},
    /* 63 */ {"prefsBrowserConnectType", "Connection Type:"},
    /* 64 */ {"prefsBrowserNoBrowser", "No Browser Selected"},
    /* 65 */ {"prefsBrowserOptions", "Options..."},
    /* 66 */ {"prefsBrowserSelBoxExecLabel", "Executables"},
    /* 67 */ {"prefsBrowserSelBoxTitle", "Select a Web Browser"},
    /* 68 */ {"prefsBrowserSelect", "Browse..."},
    /* 69 */ {"prefsBrowserTitle", "WWW Browser Application"},
    /* 70 */ {"prefsTitle", "Netlace Preferences"},
    /* 71 */ {"linkAlways", "Always Show"},
    /* 72 */ {"linkCtrl", "Control Key To Show"},
    /* 73 */ {"link", "Link Information: "},
    /* 74 */ {"linkNever", "Never Show"},
    /* 75 */ {"prefsViewProgress", "Show Progress Button"},
    /* 76 */ {"prefsViewTitle", "View"},
    /* 77 */ {"prefsViewToolbar", "Show Toolbar Button"},
    /* 78 */ {NULL, ""},
    /* 79 */ {NULL, ""},
    /* 80 */ {NULL, ""},
    /* 81 */ {NULL, ""},
    /* 82 */ {"string1", "%s"},
    /* 83 */ {"string2", "Use this button to set the target URL for the link."},
    /* 84 */ {"urlsAdded", "A total of %ld WWW links were added to the document."},
    /* 85 */ {NULL, ""},
    /* 86 */ {"yes", "Yes"},
    /* 87 */ {"urlsRemoved", "A total of %ld WWW links were removed from the document."},
    /* 88 */ {"menuRemoveURLs", "&Remove World Wide Web Links..."},
    /* 89 */ {"version", "Netlace Plug-In Version 2.1"},
    /* 90 */ {NULL, ""},
    /* 91 */ {"errorCantSavePrefs",
              "Netlace does not have the permissions to write to its preferences file. No "
              "Preference changes will be saved."},
};

// The text found for each id, filled on first use and kept; it points into
// the display's resource database.
const char *stringCache[kMDStringCount];

// Looks one entry up as a subresource "string" of the shell.
const char *LookUp(Widget shell, uint32_t id) {
  // The toolkit writes its result into this record by byte offset, so the single member must stay
  // at offset 0, as the resource description below says.
  struct {
    String text;
  } found = {NULL};
  // XtRImmediate makes the last value itself the default, so without an override the result is the
  // table's own pointer. Source and target are both strings, which means no converter runs.
  XtResource resource = {(String)stringData[id].resource, (String) "StringClass", XtRString,
                         sizeof(String), 0, XtRImmediate, (XtPointer)stringData[id].text};
  // Row 10, for example, is sought as "string.cancel" below the shell. As the shell's class is
  // "Netlace", a line "Netlace*string.cancel: Stop" in the user's resources changes that button
  // text.
  XtGetSubresources(shell, &found, (String) "string", (String) "String", &resource, 1, NULL, 0);
  // The result is not NULL for a row with a built-in text, which lets a NULL in the cache mean
  // "not looked up yet".
  return found.text != NULL ? found.text : stringData[id].text;
}

}  // namespace

// Gives the built-in text only, so it needs no shell and ignores overrides. The id is unsigned, so
// one upper bound covers every bad value: id 10 gives "Cancel", an id of kMDStringCount or more
// gives "Bad String".
const char *mdDefaultString(uint32_t id) {
  return id < kMDStringCount ? stringData[id].text : "Bad String";
}

// The caller receives a copy in its own buffer, which stays usable after mdForgetStrings or the
// end of the shell. Longer texts are subject to the limit in size.
void mdGetString(uint32_t id, char *buffer, uint32_t size) {
  // The range test must come first, since the next test indexes the table with the id. Without a
  // shell, as before mdInit has made one or after mdTerm, the default is handed out but not
  // cached, so a later call with a shell can still find the override.
  if (id >= kMDStringCount || stringData[id].resource == NULL || mdShell() == NULL) {
    miStrncpy(buffer, mdDefaultString(id), size);
    return;
  }
  // One lookup serves all later calls for the same id. A resource changed in the meantime is
  // therefore not noticed until mdForgetStrings empties the cache.
  if (stringCache[id] == NULL) stringCache[id] = LookUp(mdShell(), id);
  miStrncpy(buffer, stringCache[id], size);
}

// Only the pointers are dropped. The strings belong to the resource database or to the constant
// table, so freeing them here would be wrong. mdTerm calls this before it destroys the shell; a
// later shell then starts with fresh lookups.
void mdForgetStrings(void) { memset(stringCache, 0, sizeof stringCache); }
