/*
 * The NCSA Mosaic driver on Unix: the browser announces its Common Client
 * Interface host and port in a port file in the user's home directory; each
 * URL reads the file, connects, sends its request and closes again. A
 * browser that does not answer may be started with a command line that
 * tells it the port.
 */
#ifndef NETLACE_MDNCSA_H
#define NETLACE_MDNCSA_H

#include <X11/Xlib.h>
#include <stddef.h>

#include "MCCI.h"
#include "PIHost.h"

/* One per driver, made at registration. */
typedef struct NCSARock {
  MCCIPort connection; /* none while closed */
  char *host;          /* the driver's own copy */
  int port;
  char *defaultHost;
  char *cciFlag;
  char *portFilePath;
  int defaultPort;
  Display *display;
  char *browserPath;
} NCSARock;

/* The longest host a port file may name. */
#define kNCSAHostSize 256

NCSARock *mdGetNCSARock(void);
void mdReleaseNCSARock(NCSARock *rock);

/* The driver's procedures (its WebDriverProcs record). */
ASBool mdNCSASupportPredicate(void *rock, const char *browserPath);
ASBool mdNCSAIsDriverBusy(void *rock);
ASBool mdNCSABecomeDriver(void *rock, ASBool on);
ASBool mdNCSAFollowLink(void *rock, FVDoc doc, const char *url, const char *postData);
void mdNCSAFront(void *rock);

/* A port file's text: the host up to the first ':' (1 to kNCSAHostSize - 1
   characters), then the port, 1 to 65535. False for anything else. */
ASBool WWWNCSAParsePortFile(const char *text, size_t length, char host[kNCSAHostSize],
                            int *port);
/* Host and port from the port file, or the defaults (false). */
ASBool WWWNCSAGetHostAndPort(NCSARock *rock);
ASBool WWWNCSAIsUp(NCSARock *rock);
ASBool WWWLaunchNCSA(NCSARock *rock, const char *url);
ASBool WWWNCSAOpenURL(NCSARock *rock, const char *url, const char *postData);

#endif
