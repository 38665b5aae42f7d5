// A second plug-in, as another vendor would write it: at import time it
// looks "NetLace" up and registers a web driver through it, and it offers
// the tests a guarded call into the viewer.

#include "NLHFT.h"
#include "PIGuard.h"
#include "PIHost.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

static ExtensionID gExtensionID;
static HFT gCoreHFT;
static HFT gVobHFT;
static HFT gFolioViewHFT;
static HFT gNetLaceV1;
static HFT gNetLaceV2;

static HFT Find(const char *name, uint32_t version) {
  ASAtom atom = HFT_PROC(gCoreHFT, kCoreAtomFromString, CoreAtomFromStringProc)(name);
  return HFT_PROC(gCoreHFT, kCoreFindHFT, CoreFindHFTProc)(atom, version);
}

template <typename T>
static T Callback(T proc) {
  return (T)HFT_PROC(gCoreHFT, kCoreNewCallback, CoreNewCallbackProc)((HFTEntry)proc,
                                                                      gExtensionID);
}

// A driver that accepts any browser, handles nothing and says when it
// starts or stops being the current driver.
static ASBool ClientSupports(void *, const char *) { return true; }
static uint16_t ClientFollow(void *, FVDoc, const char *, const char *) { return 0; }
static void ClientFront(void *) {}
static ASBool ClientBecome(void *, ASBool on) {
  HFT_PROC(gFolioViewHFT, kFVNote, FVNoteProc)(on ? "NLClient on" : "NLClient off");
  return true;
}
static WebDriverProcs gClientDriver;

static ASBool ClientImport(void) {
  gNetLaceV1 = Find(kNLHFTName, 1);
  gNetLaceV2 = Find(kNLHFTName, 2);
  if (gNetLaceV1 == nullptr) return false;
  gClientDriver.SupportPredicate = Callback<WDSupportPredicateProc>(ClientSupports);
  gClientDriver.FollowLink = Callback<WDFollowLinkProc>(ClientFollow);
  gClientDriver.BecomeDriver = Callback<WDBecomeDriverProc>(ClientBecome);
  gClientDriver.Front = Callback<WDFrontProc>(ClientFront);
  return HFT_PROC(gNetLaceV1, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)(
      "NLClient", nullptr, &gClientDriver);
}

static ASBool ClientLifeStep(void) { return true; }

static ASBool ClientHandshake(uint32_t version, void *record) {
  if (version != kPIHandshakeVersion) return false;
  PIHandshakeData *hs = (PIHandshakeData *)record;
  hs->extensionName =
      HFT_PROC(gCoreHFT, kCoreAtomFromString, CoreAtomFromStringProc)("NLClient");
  hs->exportHFTs = Callback<PILifeCycleProc>(ClientLifeStep);
  hs->importAndRegister = Callback<PILifeCycleProc>(ClientImport);
  hs->init = Callback<PILifeCycleProc>(ClientLifeStep);
  hs->unload = Callback<PILifeCycleProc>(ClientLifeStep);
  return true;
}

static ASBool ClientSetup(uint32_t version, PISetupData *data) {
  if (version != kPIHandshakeVersion || data->handshakeVersion != version) return false;
  gExtensionID = data->extensionID;
  gCoreHFT = data->coreHFT;
  gVobHFT = Find(kVobHFTName, kViewerHFTVersion);
  gFolioViewHFT = Find(kFolioViewHFTName, kViewerHFTVersion);
  if (gVobHFT == nullptr || gFolioViewHFT == nullptr) return false;
  data->handshake = Callback<PIHandshakeProc>(ClientHandshake);
  return true;
}

extern "C" ASBool ClientMain(uint32_t offered, uint32_t *version,
                             PISetupSDKProc *setup) __asm__("main")
    __attribute__((visibility("default")));

ASBool ClientMain(uint32_t offered, uint32_t *version, PISetupSDKProc *setup) {
  *version = offered < kPIHandshakeVersion ? offered : kPIHandshakeVersion;
  *setup = ClientSetup;
  return true;
}

// The "NetLace" table as this plug-in got it at import, for version 1 or 2.
EXPORTED HFT NLClientTable(uint32_t version) { return version == 2 ? gNetLaceV2 : gNetLaceV1; }

// Asks the viewer for the type of an object, a bad one when told to raise.
// Returns 1 when the guarded calls ran through, 2 from the jump branch.
EXPORTED int NLClientGuarded(int raise, int32_t *errorCode) {
  volatile int branch = 0;
  *errorCode = 0;
  VobObj obj = {raise ? 0xdead0u : 0u, 0u};
  PI_DURING
    HFT_PROC(gVobHFT, kVobGetType, VobGetTypeProc)(obj);
    branch = 1;
  PI_HANDLER
    *errorCode = PI_ERROR_CODE;
    branch = 2;
  PI_END_HANDLER
  return branch;
}
