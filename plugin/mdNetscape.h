/*
 * The Netscape driver on X: the running browser's top-level window is found
 * by its version property; a URL is handed over by taking the lock property,
 * writing an open command into the command property and reading the
 * browser's reply from the response property.
 */
#ifndef NETLACE_MDNETSCAPE_H
#define NETLACE_MDNETSCAPE_H

#include <X11/Xlib.h>

#include <string>

#include "PIHost.h"

/* One per driver, made at registration. */
typedef struct NetscapeRock {
  Display *display;
  char *browserPath;
  Window window; /* 0 until a search finds the browser */
} NetscapeRock;

NetscapeRock *mdGetPlatformRock(void);
void mdReleasePlatformRock(NetscapeRock *rock);

/* The driver's procedures (its WebDriverProcs record). */
ASBool mdNetscapeSupportPredicate(void *rock, const char *browserPath);
ASBool mdNetscapeIsDriverBusy(void *rock);
ASBool mdNetscapeBecomeDriver(void *rock, ASBool on);
ASBool mdNetscapeFollowLink(void *rock, FVDoc doc, const char *url, const char *postData);
void mdNetscapeFront(void *rock);

ASBool WWWNetscapeIsUp(NetscapeRock *rock);
ASBool WWWLaunchNetscape(NetscapeRock *rock, const char *url);
/* The status of the remote command (kXPStatus...). */
int WWWNetscapeOpenURL(NetscapeRock *rock, const char *url);

/* ---- The remote-control protocol (mdXPRemote.cc) ---------------------- */

/* Statuses of a remote command: the browser's reply class (its code's
   first digit), a failure, or no answer within the time limit. */
enum {
  kXPStatusOK = 0,
  kXPStatusMoreInfo = 3,
  kXPStatusRefused = 4,
  kXPStatusBrowserError = 5,
  kXPStatusFailed = 6,
  kXPStatusNoAnswer = 7
};

/* Property names, read from the resources when the driver becomes current;
   their atoms are made the first time they are needed. */
extern std::string XPROP_VERSION_PROP;
extern std::string XPROP_LOCK_PROP;
extern std::string XPROP_COMMAND_PROP;
extern std::string XPROP_RESPONSE_PROP;
/* How long the lock and each reply are waited for, in seconds. */
extern int XPROP_TIMEOUT;

void xprop_remote_init_atoms(Display *dpy);
/* Makes the names and atoms be read afresh, as at the plug-in's start. */
void xprop_remote_forget(void);

Window xprop_remote_find_window(Display *dpy);
Window xprop_remote_check_window(Display *dpy, Window window);
/* kXPStatusOK with the lock held; kXPStatusFailed when the window went,
   kXPStatusNoAnswer when another client kept the lock too long. */
int xprop_remote_obtain_lock(Display *dpy, Window window);
int xprop_remote_command(Display *dpy, Window window, const char *command, ASBool raise);
void xprop_remote_free_lock(Display *dpy, Window window);
/* Whether the window was destroyed while the driver spoke to it. */
ASBool xprop_remote_window_gone(Window window);

/* Around requests on a window that may go at any time: a BadWindow error
   is noted, not fatal. The display is synced before the viewer's handler
   is back. Nested uses are fine. */
void WWWInDanger(Display *dpy);
void WWWOutOfDanger(Display *dpy);

#endif
