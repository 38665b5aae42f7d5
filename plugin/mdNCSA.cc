// The NCSA Mosaic driver's procedures on Unix: the port file, reaching the
// browser through its Common Client Interface, and starting it.

#include "mdNCSA.h"

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "PIMain.h"
#include "mdDialog.h"
#include "mdLaunch.h"
#include "mdPrefsFile.h"
#include "mdUnix.h"
#include "miDrvr.h"
#include "miUtils.h"

#define UnixGetHomeDirectory \
  HFT_PROC(gUnixHFT, kUnixGetHomeDirectory, UnixGetHomeDirectoryProc)
#define UnixGetDefaultHost HFT_PROC(gUnixHFT, kUnixGetDefaultHost, UnixGetDefaultHostProc)

namespace {

// More of a port file than this is never read: one short line is all the
// browser writes.
const size_t kPortFileLimit = 4096;

void OutOfMemory(void) {
  char text[256];
  mdGetString(kMDStrErrorUnableToAllocate, text, sizeof text);
  fprintf(stderr, "%s\n", text);
}

// A copy of the text into the field; without memory the field is left
// empty and the failure said.
void SetText(char **field, const char *text) {
  miIfNotNullFree(*field);
  *field = text != NULL ? miCopyStr(text) : NULL;
  if (text != NULL && *field == NULL) OutOfMemory();
}

// A text resource of the driver, or the default.
std::string Resource(const char *name, const char *className, const char *defaultValue) {
  XrmValue value;
  if (mdGetResource(name, className, &value) && value.addr != NULL) return (const char *)value.addr;
  return defaultValue;
}

// A number resource, converted by the toolkit, or the default.
int NumberResource(const char *name, const char *className, int defaultValue) {
  XrmValue from;
  if (!mdGetResource(name, className, &from) || from.addr == NULL) return defaultValue;
  int number = defaultValue;
  XrmValue to = {sizeof number, (XPointer)&number};
  if (!XtConvertAndStore(mdShell(), XtRString, &from, XtRInt, &to)) return defaultValue;
  return number;
}

void WWWNCSAGetPrefs(NCSARock *rock) {
  SetText(&rock->cciFlag, Resource("cciDriver.cciFlag", "CCIDriver.CCIFlag", "-cci").c_str());
  std::string name =
      Resource("cciDriver.cciPortFilename", "CCIDriver.CCIPortFilename", ".mosaiccciport");
  const char *home = UnixGetHomeDirectory();
  SetText(&rock->portFilePath, (std::string(home != NULL ? home : "") + "/" + name).c_str());
  const char *defaultHost = UnixGetDefaultHost();
  SetText(&rock->defaultHost, defaultHost != NULL ? defaultHost : "localhost");
  rock->defaultPort = NumberResource("cciDriver.cciPort", "CCIDriver.CCIPort", 2400);
  // How long the browser may take to greet or answer, in seconds.
  int seconds = NumberResource("cciDriver.cciTimeout", "CCIDriver.CCITimeout",
                               MCCI_DEFAULT_TIME_LIMIT / 1000);
  MCCISetTimeLimit(seconds > 0 && seconds <= 3600 ? seconds * 1000 : MCCI_DEFAULT_TIME_LIMIT);
}

void WWWNCSADisconnectCallback(MCCIPort, void *data) { ((NCSARock *)data)->connection = NULL; }

// The connection goes, whether the browser still holds its end or not.
void Disconnect(NCSARock *rock) {
  if (rock->connection != NULL) MCCIDisconnect(rock->connection);
  rock->connection = NULL;
}

// The browser path as configured, asking for it when there is none.
ASBool WWWGetNCSA(NCSARock *rock) {
  const char *path = imp_GetAppSpecifier(true);
  SetText(&rock->browserPath, path);
  if (rock->display == NULL && mdShell() != NULL) rock->display = XtDisplay(mdShell());
  return rock->display != NULL && rock->browserPath != NULL && rock->browserPath[0] != '\0';
}

int WWWGetUserLaunchChoice(void) {
  return mdAskLaunch(kMDStrNCSALaunchQuestion, kMDStrNCSALaunchButton, kMDStrNCSACancelButton,
                     kMDStrNCSATryAgainButton);
}

// The file's first bytes; false when it cannot be opened. A pipe in its
// place gives nothing rather than a wait.
bool ReadPortFile(const char *path, std::string *text) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  char buffer[kPortFileLimit];
  ssize_t n;
  while (text->size() < kPortFileLimit &&
         (n = read(fd, buffer, kPortFileLimit - text->size())) > 0)
    text->append(buffer, (size_t)n);
  close(fd);
  return true;
}

}  // namespace

NCSARock *mdGetNCSARock(void) {
  NCSARock *rock = (NCSARock *)calloc(1, sizeof(NCSARock));
  if (rock == NULL) fprintf(stderr, "Netlace: not enough memory\n");
  return rock;
}

void mdReleaseNCSARock(NCSARock *rock) {
  if (rock == NULL) return;
  Disconnect(rock);
  for (char *text : {rock->host, rock->defaultHost, rock->cciFlag, rock->portFilePath,
                     rock->browserPath})
    miIfNotNullFree(text);
  free(rock);
}

ASBool mdNCSASupportPredicate(void *r, const char *browserPath) {
  SetText(&((NCSARock *)r)->browserPath, browserPath);
  return true;
}

ASBool mdNCSAIsDriverBusy(void *) { return false; }

ASBool mdNCSABecomeDriver(void *r, ASBool on) {
  NCSARock *rock = (NCSARock *)r;
  if (!on) {
    Disconnect(rock);
    return true;
  }
  MCCIInitialize();
  rock->display = mdShell() != NULL ? XtDisplay(mdShell()) : NULL;
  Disconnect(rock);
  SetText(&rock->host, NULL);
  rock->port = 0;
  WWWNCSAGetPrefs(rock);
  return true;
}

ASBool mdNCSAFollowLink(void *r, FVDoc, const char *url, const char *postData) {
  NCSARock *rock = (NCSARock *)r;
  if (!WWWGetNCSA(rock)) return false;
  for (;;) {
    WWWNCSAGetHostAndPort(rock);
    if (WWWNCSAIsUp(rock)) return WWWNCSAOpenURL(rock, url, postData);
    switch (WWWGetUserLaunchChoice()) {
      case kMDLaunch:
        WWWLaunchNCSA(rock, url);
        return true;
      case kMDLaunchTryAgain:
        continue;
      default:
        return false;
    }
  }
}

// A browser that answers is left as it is: the interface has no request
// that brings it forward.
void mdNCSAFront(void *r) {
  NCSARock *rock = (NCSARock *)r;
  if (!WWWGetNCSA(rock)) return;
  for (;;) {
    WWWNCSAGetHostAndPort(rock);
    if (WWWNCSAIsUp(rock)) {
      Disconnect(rock);
      return;
    }
    switch (WWWGetUserLaunchChoice()) {
      case kMDLaunch:
        WWWLaunchNCSA(rock, "");
        return;
      case kMDLaunchTryAgain:
        continue;
      default:
        return;
    }
  }
}

// As "%[^:]:%d" reads it, with the host kept to its buffer and the port's
// digits never overflowing.
ASBool WWWNCSAParsePortFile(const char *text, size_t length, char host[kNCSAHostSize],
                            int *port) {
  const char *end = text + length;
  const char *nul = (const char *)memchr(text, '\0', length);
  if (nul != NULL) end = nul;
  const char *p = text;
  while (p < end && *p != ':' && p - text < kNCSAHostSize - 1) p++;
  if (p == text || p == end || *p != ':') return false;
  size_t hostLength = (size_t)(p - text);
  p++;
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) p++;
  if (p < end && *p == '+') p++;
  long value = 0;
  const char *digits = p;
  while (p < end && *p >= '0' && *p <= '9' && value <= 65535) value = value * 10 + (*p++ - '0');
  if (p == digits || value < 1 || value > 65535) return false;
  memcpy(host, text, hostLength);
  host[hostLength] = '\0';
  *port = (int)value;
  return true;
}

ASBool WWWNCSAGetHostAndPort(NCSARock *rock) {
  std::string text;
  char host[kNCSAHostSize];
  int port = 0;
  if (rock->portFilePath != NULL && ReadPortFile(rock->portFilePath, &text)) {
    if (WWWNCSAParsePortFile(text.data(), text.size(), host, &port)) {
      SetText(&rock->host, host);
      rock->port = port;
      return rock->host != NULL;
    }
    fprintf(stderr, "CCI file: %s is not of the correct format, using default host and port\n",
            rock->portFilePath);
  }
  SetText(&rock->host, rock->defaultHost);
  rock->port = rock->defaultPort;
  return false;
}

ASBool WWWNCSAIsUp(NCSARock *rock) {
  Disconnect(rock);
  if (rock->host == NULL) return false;
  rock->connection = MCCIConnect(rock->host, rock->port, WWWNCSADisconnectCallback, rock);
  return rock->connection != NULL && MCCIIsConnected(rock->connection);
}

ASBool WWWLaunchNCSA(NCSARock *rock, const char *url) {
  mdLaunchInBackground(rock->display != NULL ? DisplayString(rock->display) : "",
                       {rock->browserPath != NULL ? rock->browserPath : "",
                        rock->cciFlag != NULL ? rock->cciFlag : "", std::to_string(rock->port),
                        url != NULL ? url : ""});
  return true;
}

// Only the exported table's Open URL posts; links and menus plainly open.
ASBool WWWNCSAOpenURL(NCSARock *rock, const char *url, const char *postData) {
  int status;
  if (postData != NULL)
    status = MCCIPost(rock->connection, url, "text/plain", postData, strlen(postData),
                      MCCI_OUTPUT_CURRENT);
  else
    status = MCCINBGet(rock->connection, url, MCCI_OUTPUT_CURRENT, MCCI_DEFAULT, NULL);
  Disconnect(rock);
  return status == MCCI_OK;
}
