// The web-driver registry and web progress.

#include "miDrvr.h"

#include <stdlib.h>
#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miPI.h"
#include "miUtils.h"

namespace {

// Holds the registered web drivers, passes links to them, and runs one progress operation at a
// time. Chained drivers see a link before the current driver, which WWWSetupDriver picks from the
// selectable list. All progress calls share the record mip, while the busy flag lives in gData. A
// cancel, once seen, stays in s_bCancel until the next operation begins or WDCleanUp runs.
WebDriver *WDHead;  // selectable drivers, newest first
WebDriver *WDChain; // chained drivers, newest first
WebDriver *WDCurrent;
ASBool we_are_still_in_here;  // a follow is running

// The one progress record, handed out as the progress handle.
struct WebProgressRec {
  uint16_t active;
  void *platform;
  FVCancelProc cancelProc;
  void *cancelData;
  FVProgressMonitor *monitor;
  void *monitorData;
  FVDoc doc;
  FVCursor savedCursor;
};

WebProgressRec *mip;
uint16_t s_bCancel;

ASBool ProgressBusy(void) { return gData != NULL && gData->progressBusy; }

void SetProgressBusy(ASBool busy) {
  if (gData != NULL) gData->progressBusy = busy;
}

// The name is copied, but rock and procs are kept as given and must outlive the registration;
// FreeList does not free them.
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

// Visitors return true to go on, so this test and DoesNotSupport are negated: the walk stops at
// the driver wanted.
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
  // Only selectable drivers need unique names; chained ones are never looked up by name.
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
  // The old driver steps down before the new one is told it is current. Setting the same driver
  // again sends it both calls.
  if (WDCurrent != NULL) WDCurrent->procs->BecomeDriver(WDCurrent->rock, false);
  WDCurrent = driver;
  if (WDCurrent != NULL) WDCurrent->procs->BecomeDriver(WDCurrent->rock, true);
}

// A follow may run modal loops in which the viewer dispatches events; the
// flag keeps a second link click from starting a second follow meanwhile.
uint16_t WDFollowLink(WebDriver *driver, FVDoc doc, const char *url, const char *postData) {
  if (we_are_still_in_here) return 0;
  we_are_still_in_here = true;
  FVCursor saved = FVGetCursor();
  FVSetCursor(FVGetStandardCursor(kFVBusyCursor));

  uint16_t result = 0;
  // Zero means a driver did not take the link, and the first other result ends the search. The
  // given driver is asked only when the whole chain has returned 0.
  for (WebDriver *chained = WDChain; chained != NULL && result == 0; chained = chained->next)
    result = chained->procs->FollowLink(chained->rock, doc, url, postData);
  if (result == 0) result = driver->procs->FollowLink(driver->rock, doc, url, postData);

  FVSetCursor(saved);
  we_are_still_in_here = false;
  return result;
}

// The progress record goes too, so that nothing outlives the plug-in.
void WDCleanUp(void) {
  FreeList(&WDChain);
  FreeList(&WDHead);
  WDCurrent = NULL;
  free(mip);
  mip = NULL;
  s_bCancel = false;
}

void WDDocClosed(FVDoc doc) {
  // The monitor and cancel procedure are dropped so that later calls do not reach them, but the
  // handle stays valid and must still be ended.
  if (mip != NULL && mip->doc == doc) {
    mip->cancelProc = NULL;
    mip->cancelData = NULL;
    mip->monitor = NULL;
    mip->monitorData = NULL;
  }
}

void WWWSetupDriver(void) {
  char name[256];
  mdGetSavedDriverName(name, sizeof name);
  // Tries the saved name, then a driver that supports the saved browser path, then the newest
  // driver. With none registered the current driver becomes NULL. The path may be NULL, so
  // SupportPredicate has to accept that.
  WebDriver *driver = WDFindByName(name);
  if (driver == NULL) driver = WDFindAppropriate(mdGetSavedAppSpecification(false));
  if (driver == NULL) driver = WDGetDefault();
  WDSetCurrent(driver);
}

uint16_t imp_WWWOpenURL(FVDoc doc, const char *url, const char *postData) {
  if (WDCurrent == NULL) return false;
  return WDFollowLink(WDCurrent, doc, url, postData);
}

const char *imp_GetAppSpecifier(ASBool ask) { return mdGetSavedAppSpecification(ask); }

WebProgress imp_BeginWebProgress(void) {
  // A begin during a running operation gets the same handle. Nothing is counted, so the first end
  // finishes it for both callers.
  if (ProgressBusy()) return mip;
  SetProgressBusy(true);
  s_bCancel = false;
  if (mip == NULL) mip = (WebProgressRec *)malloc(sizeof(WebProgressRec));
  if (mip == NULL) return NULL;
  // The record is reused between operations, so leftovers of the last one are cleared.
  memset(mip, 0, sizeof *mip);

  FVDoc front;
  // The viewer's own progress display is used when the progress preference is off and a document
  // is in front.
  if (!mdGetUseProgPref() && (front = FVGetFrontDoc()) != 0) {
    mip->doc = front;
    mip->monitor = FVGetProgressMonitor(&mip->monitorData);
    mip->cancelProc = FVGetCancelProc(&mip->cancelData);
    if (mip->monitor != NULL && mip->monitor->beginOperation != NULL)
      mip->monitor->beginOperation(mip->monitorData);
    mip->savedCursor = FVGetCursor();
    FVSetCursor(FVGetStandardCursor(kFVBusyCursor));
    mip->active = true;
    return mip;
  }
  // With a NULL platform the monitor is NULL too, so updates report nothing and only return the
  // cancel state.
  mip->platform = mdBeginWebProgress();
  mip->active = true;
  return mip;
}

ASBool imp_UpdateWebProgress(WebProgress handle, uint32_t, int32_t base, int32_t current,
                             int32_t total, ASBool done) {
  // A handle that is foreign or already ended is ignored and reads as not cancelled.
  if (mip == NULL || handle != mip || !mip->active) return false;
  if (mip->platform != NULL) {
    if (!s_bCancel) s_bCancel = mdUpdateWebProgress(mip->platform, base, current, total);
    return s_bCancel;
  }
  // A total of 0 skips both the monitor and the cancel check. Otherwise the position counts from
  // base: base 100 and current 150 show 50.
  if (total != 0) {
    FVProgressMonitor *monitor = mip->monitor;
    if (monitor != NULL && monitor->setDuration != NULL)
      monitor->setDuration(total, mip->monitorData);
    if (monitor != NULL && monitor->setCurrValue != NULL)
      monitor->setCurrValue(current - base, mip->monitorData);
    if (mip->cancelProc != NULL && !s_bCancel) s_bCancel = mip->cancelProc(mip->cancelData);
  }
  if (done) imp_EndWebProgress(handle);
  // Ending does not clear the flag, so a cancel noticed in the last update is still returned.
  return s_bCancel;
}

// The busy flag is cleared even for a handle that is not ours, so that a
// caller who lost its handle does not block progress for good.
WebProgress imp_EndWebProgress(WebProgress handle) {
  if (mip != NULL && handle == mip) {
    if (mip->platform != NULL) {
      mdEndWebProgress(mip->platform);
    } else {
      if (mip->monitor != NULL && mip->monitor->endOperation != NULL)
        mip->monitor->endOperation(mip->monitorData);
      // Zero means no cursor was saved at the start, so none is put back.
      if (mip->savedCursor != 0) FVSetCursor(mip->savedCursor);
      mip->cancelProc = NULL;
    }
    mip->active = false;
  }
  SetProgressBusy(false);
  return handle;
}

ASBool imp_WebProgressDidCancel(WebProgress handle) {
  // The user is asked only while an operation runs and no cancel has been seen; otherwise the last
  // known state is returned.
  if (ProgressBusy() && mip != NULL && handle == mip && !s_bCancel) {
    if (mip->platform != NULL)
      s_bCancel = mdWebProgressDidCancel(mip->platform);
    else if (mip->cancelProc != NULL)
      s_bCancel = mip->cancelProc(mip->cancelData);
  }
  return s_bCancel;
}
