// Platform switches, preferences as the rest of the plug-in sees them, and
// the cursor and picture the shell shows.

#include "mdUnix.h"

#include "PIMain.h"
#include "miUtils.h"

FVCursor mdGetCursor(int32_t) { return 0; }

uint32_t mdGetBitmap(int32_t) { return 0; }

void mdReleaseCursor(FVCursor) {}

void mdReleaseBitmap(uint32_t) {}

ASBool mdOpenURLIsEnabled(void) { return gData != NULL && gData->openURLPref != 0; }

ASBool mdGetUseToolPref(void) { return gData != NULL && gData->toolbarPref != 0; }

ASBool mdGetUseProgPref(void) { return gData != NULL && gData->progressPref != 0; }

void mdGetSavedDriverName(char *buffer, uint32_t size) {
  miStrncpy(buffer, gData != NULL && gData->driverName != NULL ? gData->driverName : "", size);
}

const char *mdGetSavedAppSpecification(ASBool ask) {
  if (gData != NULL && gData->browserPath != NULL && gData->browserPath[0] != '\0')
    return gData->browserPath;
  if (ask && mdAlert(kMDIconCaution, kMDAlertYesNo, kMDStrErrorCantFindDriver) == kMDReplyYes)
    mdPrefs();
  return gData != NULL ? gData->browserPath : NULL;
}

void *mdBeginWebProgress(void) {
  FVNote("Netlace: no web progress on this platform");
  return NULL;
}

ASBool mdUpdateWebProgress(void *, int32_t, int32_t, int32_t) {
  FVNote("Netlace: web progress update without a progress window");
  return true;
}

void mdEndWebProgress(void *) { FVNote("Netlace: web progress end without a progress window"); }

ASBool mdWebProgressDidCancel(void *) { return false; }
