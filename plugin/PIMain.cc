// Entry, set-up and handshake: the steps the viewer drives to load the
// plug-in, and the initialise and unload steps it calls at either end.

#include "PIMain.h"

#include <stdlib.h>

#include "NLHFT.h"
#include "miAssoc.h"
#include "miDrvr.h"
#include "miNCSA.h"
#include "miNetscape.h"
#include "miPI.h"
#include "mdUnix.h"

ExtensionID gExtensionID;
HFT gCoreHFT;
HFT gFolioSupportHFT;
HFT gVobHFT;
HFT gPDModelHFT;
HFT gFolioViewHFT;
HFT gUnixHFT;

// The viewer looks the entry up under the name "main"; a C++ function may
// not carry that name, so the symbol is given by its assembler label.
extern "C" ASBool NLPluginMain(uint32_t offered, uint32_t *version,
                               PISetupSDKProc *setup) __asm__("main");

ASBool NLPluginMain(uint32_t offered, uint32_t *version, PISetupSDKProc *setup) {
  *version = offered < kPIHandshakeVersion ? offered : kPIHandshakeVersion;
  *setup = PISetupSDK;
  return true;
}

namespace {

struct ImportedTable {
  const char *name;
  uint32_t version;
  HFT *slot;
};

const ImportedTable kImports[] = {
    {kFolioSupportHFTName, kViewerHFTVersion, &gFolioSupportHFT},
    {kVobHFTName, kViewerHFTVersion, &gVobHFT},
    {kPDModelHFTName, kViewerHFTVersion, &gPDModelHFT},
    {kFolioViewHFTName, kViewerHFTVersion, &gFolioViewHFT},
    {kUnixHFTName, kUnixHFTVersion, &gUnixHFT},
};

}  // namespace

ASBool PISetupSDK(uint32_t version, PISetupData *data) {
  if (version != kPIHandshakeVersion || data == NULL || data->handshakeVersion != version)
    return false;
  gExtensionID = data->extensionID;
  gCoreHFT = data->coreHFT;
  for (const ImportedTable &import : kImports) {
    *import.slot = PIFindHFT(ASAtomFromString(import.name), import.version);
    if (*import.slot == NULL) return false;
  }
  data->handshake = PINewCallback(PIHandshakeProc, PIHandshake);
  return true;
}

ASBool PIHandshake(uint32_t version, void *record) {
  if (version != kPIHandshakeVersion) return false;
  PIHandshakeData *hs = (PIHandshakeData *)record;
  hs->extensionName = ASAtomFromString("NetLace");
  hs->exportHFTs = PINewCallback(PILifeCycleProc, NLExportHFT);
  hs->importAndRegister = PINewCallback(PILifeCycleProc, NLRegisterDrivers);
  hs->init = PINewCallback(PILifeCycleProc, ExtensionInit);
  hs->unload = PINewCallback(PILifeCycleProc, ExtensionTerm);
  return true;
}

// The built-in drivers register through the exported table like any other
// plug-in's; one of them missing leaves the other usable.
ASBool NLRegisterDrivers(void) {
  RegisterNetscape();
  RegisterNCSA();
  return true;
}

ASBool ExtensionInit(void) {
  gData = (NLData *)calloc(1, sizeof(NLData));
  if (gData == NULL) return false;
  if (!mdInit(gData)) {
    free(gData);
    gData = NULL;
    return false;
  }
  gData->linkCursor = mdGetCursor(0);
  gData->toolbarPicture = mdGetBitmap(1);

  UrlKnotPI_RegisterNotifications();
  UrlKnotPI_AddMenus();
  UrlKnotPI_CreateToolbarButtons();
  if (!UrlKnotPI_InstallHandlers()) return false;

  WWWSetupDriver();
  return true;
}

ASBool ExtensionTerm(void) {
  if (gData != NULL) mdTerm();
  WDSetCurrent(NULL);
  WDCleanUp();
  ReleaseNetscape();
  AssociateClear();
  if (gData != NULL) {
    mdReleaseBitmap(gData->toolbarPicture);
    mdReleaseCursor(gData->linkCursor);
    free(gData);
    gData = NULL;
  }
  return true;
}
