// The web-driver registry.

#include "miDrvr.h"

#include <stdlib.h>
#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miUtils.h"

namespace {

WebDriver *WDHead;  // selectable drivers, newest first
WebDriver *WDChain; // chained drivers, newest first
WebDriver *WDCurrent;

WebDriver *WDNew(const char *name, void *rock, WebDriverProcs *procs) {
  WebDriver *driver = (WebDriver *)malloc(sizeof(WebDriver));
  if (driver == NULL) return NULL;
  driver->name = miCopyStr(name);
  if (driver->name == NULL) {
    free(driver);
    return NULL;
  }
  driver->next = NULL;
  driver->rock = rock;
  driver->procs = procs;
  return driver;
}

void FreeList(WebDriver **list) {
  while (*list != NULL) {
    WebDriver *next = (*list)->next;
    free((*list)->name);
    free(*list);
    *list = next;
  }
}

ASBool NameDiffers(WebDriver *driver, void *name) {
  return strcmp(driver->name, (const char *)name) != 0;
}

ASBool DoesNotSupport(WebDriver *driver, void *path) {
  return !driver->procs->SupportPredicate(driver->rock, (const char *)path);
}

}  // namespace

ASBool imp_RegisterWebDriver(const char *name, void *rock, WebDriverProcs *procs) {
  if (name == NULL || procs == NULL) return false;
  ASBool chained = procs->kind == kWDChainedDriver;
  if (!chained && WDFindByName(name) != NULL) return false;
  WebDriver *driver = WDNew(name, rock, procs);
  if (driver == NULL) return false;
  WebDriver **list = chained ? &WDChain : &WDHead;
  driver->next = *list;
  *list = driver;
  return true;
}

WebDriver *WDForEach(WDVisitor visitor, void *arg) {
  for (WebDriver *driver = WDHead; driver != NULL; driver = driver->next)
    if (!visitor(driver, arg)) return driver;
  return NULL;
}

WebDriver *WDFindByName(const char *name) { return WDForEach(NameDiffers, (void *)name); }

WebDriver *WDFindAppropriate(const char *browserPath) {
  return WDForEach(DoesNotSupport, (void *)browserPath);
}

WebDriver *WDGetDefault(void) { return WDHead; }

uint16_t WDNumberOfDrivers(void) {
  uint16_t count = 0;
  for (WebDriver *driver = WDHead; driver != NULL; driver = driver->next) count++;
  return count;
}

WebDriver *WDGetNth(uint16_t n) {
  WebDriver *driver = WDHead;
  while (driver != NULL && n-- > 0) driver = driver->next;
  return driver;
}

WebDriver *WDGetCurrent(void) { return WDCurrent; }

void WDSetCurrent(WebDriver *driver) {
  if (WDCurrent != NULL) WDCurrent->procs->BecomeDriver(WDCurrent->rock, false);
  WDCurrent = driver;
  if (WDCurrent != NULL) WDCurrent->procs->BecomeDriver(WDCurrent->rock, true);
}

uint16_t WDFollowLink(WebDriver *, FVDoc, const char *, const char *) { return 0; }

void WDCleanUp(void) {
  FreeList(&WDChain);
  FreeList(&WDHead);
  WDCurrent = NULL;
}

void WDDocClosed(FVDoc) {}

void WWWSetupDriver(void) {
  char name[256];
  mdGetSavedDriverName(name, sizeof name);
  WebDriver *driver = WDFindByName(name);
  if (driver == NULL) driver = WDFindAppropriate(mdGetSavedAppSpecification(false));
  if (driver == NULL) driver = WDGetDefault();
  WDSetCurrent(driver);
}

uint16_t imp_WWWOpenURL(FVDoc, const char *, const char *) { return 0; }

const char *imp_GetAppSpecifier(ASBool ask) { return mdGetSavedAppSpecification(ask); }

WebProgress imp_BeginWebProgress(void) { return NULL; }

ASBool imp_UpdateWebProgress(WebProgress, uint32_t, int32_t, int32_t, int32_t, ASBool) {
  return false;
}

WebProgress imp_EndWebProgress(WebProgress handle) { return handle; }

ASBool imp_WebProgressDidCancel(WebProgress) { return false; }
