/*
 * The web-driver registry: selectable drivers (one of them current) and
 * chained drivers that see every URL first; and web progress for other
 * plug-ins, bound to the viewer's progress monitor.
 */
#ifndef NETLACE_MIDRVR_H
#define NETLACE_MIDRVR_H

#include "NLHFT.h"

typedef struct WebDriver {
  struct WebDriver *next;
  char *name; /* the registry's own copy */
  void *rock; /* the driver's, never freed here */
  WebDriverProcs *procs;
} WebDriver;

/* Returns false to stop the walk at that driver. */
typedef ASBool (*WDVisitor)(WebDriver *driver, void *arg);

ASBool imp_RegisterWebDriver(const char *name, void *rock, WebDriverProcs *procs);
WebDriver *WDForEach(WDVisitor visitor, void *arg);
WebDriver *WDFindByName(const char *name);
WebDriver *WDFindAppropriate(const char *browserPath);
WebDriver *WDGetDefault(void);
uint16_t WDNumberOfDrivers(void);
WebDriver *WDGetNth(uint16_t n);
WebDriver *WDGetCurrent(void);
void WDSetCurrent(WebDriver *driver);
uint16_t WDFollowLink(WebDriver *driver, FVDoc doc, const char *url, const char *postData);
void WDCleanUp(void);
void WDDocClosed(FVDoc doc);
void WWWSetupDriver(void);

uint16_t imp_WWWOpenURL(FVDoc doc, const char *url, const char *postData);
const char *imp_GetAppSpecifier(ASBool ask);

WebProgress imp_BeginWebProgress(void);
ASBool imp_UpdateWebProgress(WebProgress handle, uint32_t ignored, int32_t base,
                             int32_t current, int32_t total, ASBool done);
WebProgress imp_EndWebProgress(WebProgress handle);
ASBool imp_WebProgressDidCancel(WebProgress handle);

#endif
