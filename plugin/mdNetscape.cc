// The Netscape driver's procedures on X: finding the browser, handing it a
// URL, bringing it forward, or starting it when it does not answer.

#include "mdNetscape.h"

#include <X11/Xresource.h>
#include <stdio.h>
#include <stdlib.h>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdLaunch.h"
#include "mdPrefsFile.h"
#include "mdUnix.h"
#include "miDrvr.h"
#include "miUtils.h"

namespace {

// Ties one global property name to its resource and its default, so that one loop can fill them
// all.
struct PropertyResource {
  std::string *global;
  const char *defaultName;
  const char *name;
  const char *className;
};

// A resource found is the setting; else the default.
std::string WWWNetscapeGetString(const char *name, const char *className,
                                 const char *defaultValue) {
  XrmValue value;
  if (mdGetResource(name, className, &value) && value.addr != NULL) return (const char *)value.addr;
  return defaultValue;
}

void WWWNetscapeGetPrefs(void) {
  const PropertyResource properties[] = {
      {&XPROP_VERSION_PROP, "_MOZILLA_VERSION", "xpdriver.versionProperty",
       "XPDriver.VersionProperty"},
      {&XPROP_LOCK_PROP, "_MOZILLA_LOCK", "xpdriver.lockProperty", "XPDriver.LockProperty"},
      {&XPROP_COMMAND_PROP, "_MOZILLA_COMMAND", "xpdriver.commandProperty",
       "XPDriver.CommandProperty"},
      {&XPROP_RESPONSE_PROP, "_MOZILLA_RESPONSE", "xpdriver.responseProperty",
       "XPDriver.ResponseProperty"},
  };
  for (const PropertyResource &p : properties)
    *p.global = WWWNetscapeGetString(p.name, p.className, p.defaultName);
  // atoi yields 0 for text that is not a number, so "abc", "0" and "-5" all end as 10 seconds,
  // while "30" stays 30.
  int seconds = atoi(WWWNetscapeGetString("xpdriver.timeout", "XPDriver.Timeout", "10").c_str());
  XPROP_TIMEOUT = seconds > 0 ? seconds : 10;
}

// The browser path as configured, asking for it when there is none.
ASBool WWWGetNetscape(NetscapeRock *rock) {
  const char *path = imp_GetAppSpecifier(true);
  // Copied before the old path is freed, so the order holds even if both pointers name the same
  // string.
  char *copy = path != NULL ? miCopyStr(path) : NULL;
  miIfNotNullFree(rock->browserPath);
  rock->browserPath = copy;
  // The driver may have been switched on while there was no shell, so a missing display is looked
  // for again here.
  if (rock->display == NULL && mdShell() != NULL) rock->display = XtDisplay(mdShell());
  return rock->display != NULL && copy != NULL && copy[0] != '\0';
}

int WWWGetUserLaunchChoice(void) {
  return mdAskLaunch(kMDStrNetscapeLaunchQuestion, kMDStrNetscapeLaunchButton,
                     kMDStrNetscapeCancelButton, kMDStrNetscapeTryAgainButton);
}

}  // namespace

NetscapeRock *mdGetPlatformRock(void) {
  // Zeroed memory is the valid starting state: no display, no known window and no path, which is
  // what the later tests for NULL and 0 expect.
  NetscapeRock *rock = (NetscapeRock *)calloc(1, sizeof(NetscapeRock));
  if (rock == NULL) fprintf(stderr, "Netlace: out of memory\n");
  return rock;
}

void mdReleasePlatformRock(NetscapeRock *rock) {
  if (rock == NULL) return;
  miIfNotNullFree(rock->browserPath);
  free(rock);
  xprop_remote_forget();
}

ASBool mdNetscapeSupportPredicate(void *r, const char *browserPath) {
  NetscapeRock *rock = (NetscapeRock *)r;
  miIfNotNullFree(rock->browserPath);
  rock->browserPath = browserPath != NULL ? miCopyStr(browserPath) : NULL;
  return true;
}

ASBool mdNetscapeIsDriverBusy(void *) { return false; }

ASBool mdNetscapeBecomeDriver(void *r, ASBool on) {
  NetscapeRock *rock = (NetscapeRock *)r;
  if (!on) return true;
  // The property names are settled before the atoms are set up below; keep this order. Window 0
  // then makes the next check search afresh.
  WWWNetscapeGetPrefs();
  rock->display = mdShell() != NULL ? XtDisplay(mdShell()) : NULL;
  rock->window = 0;
  if (rock->display != NULL) xprop_remote_init_atoms(rock->display);
  return true;
}

// A browser that does not answer in time is offered like one that is not
// running: the user may start another, try again or give up.
ASBool mdNetscapeFollowLink(void *r, FVDoc, const char *url, const char *) {
  NetscapeRock *rock = (NetscapeRock *)r;
  if (!WWWGetNetscape(rock)) return false;
  // Only a missing window or kXPStatusNoAnswer leads to the question. Any other failure returns
  // false at once, because the browser did react.
  for (;;) {
    if (WWWNetscapeIsUp(rock)) {
      int status = WWWNetscapeOpenURL(rock, url);
      if (status != kXPStatusNoAnswer) return status == kXPStatusOK;
    }
    switch (WWWGetUserLaunchChoice()) {
      case kMDLaunch:
        WWWLaunchNetscape(rock, url);
        return true;
      case kMDLaunchTryAgain:
        continue;
      default:
        return false;
    }
  }
}

void mdNetscapeFront(void *r) {
  NetscapeRock *rock = (NetscapeRock *)r;
  if (!WWWGetNetscape(rock)) return;
  // Inside the switch, continue goes back to this condition, so Try Again searches for a window
  // once more.
  while (!WWWNetscapeIsUp(rock)) {
    switch (WWWGetUserLaunchChoice()) {
      case kMDLaunch:
        WWWLaunchNetscape(rock, "");
        return;
      case kMDLaunchTryAgain:
        continue;
      default:
        return;
    }
  }
  // The window belongs to another program and can vanish at any moment, so the request on it stays
  // between these two calls. XMapRaised also maps a window that is not mapped.
  WWWInDanger(rock->display);
  XMapRaised(rock->display, rock->window);
  WWWOutOfDanger(rock->display);
}

ASBool WWWNetscapeIsUp(NetscapeRock *rock) {
  Window window = 0;
  // The window from last time is tried first, and the full search runs only when it no longer
  // serves. The outcome is stored even when it is 0, so a stale window is not kept.
  if (rock->window != 0) window = xprop_remote_check_window(rock->display, rock->window);
  if (window == 0) window = xprop_remote_find_window(rock->display);
  rock->window = window;
  return window != 0;
}

// Needs a display that is not NULL; both callers have made sure of it through WWWGetNetscape.
ASBool WWWLaunchNetscape(NetscapeRock *rock, const char *url) {
  mdLaunchInBackground(DisplayString(rock->display),
                       {rock->browserPath != NULL ? rock->browserPath : "", url});
  return true;
}

// No lock is freed on a window that went; the browser's own events are
// asked for only while the command runs.
int WWWNetscapeOpenURL(NetscapeRock *rock, const char *url) {
  std::string command = std::string("openURL(") + url + ")";
  Display *dpy = rock->display;
  Window window = rock->window;
  xprop_remote_init_atoms(dpy);
  WWWInDanger(dpy);
  // Selected before the lock is requested, so that property changes and the window's destruction
  // are reported from the start of the exchange.
  XSelectInput(dpy, window, PropertyChangeMask | StructureNotifyMask);
  int status = xprop_remote_obtain_lock(dpy, window);
  // The command is sent only while the lock is held, and the lock is given back even if the
  // command failed; otherwise it would stay on the browser's window.
  if (status == kXPStatusOK) {
    status = xprop_remote_command(dpy, window, command.c_str(), true);
    if (!xprop_remote_window_gone(window)) xprop_remote_free_lock(dpy, window);
  }
  // Forgetting a vanished window makes the next WWWNetscapeIsUp search for another. On a living
  // one the event selection is undone.
  if (xprop_remote_window_gone(window))
    rock->window = 0;
  else
    XSelectInput(dpy, window, NoEventMask);
  WWWOutOfDanger(dpy);
  return status;
}
