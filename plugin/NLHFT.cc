// The server of the exported table "NetLace": the table is made on the
// first request for it and lives until the viewer destroys it.

#include "NLHFT.h"

#include "PIMain.h"
#include "miDrvr.h"
#include "miPI.h"

// Publishes a server under kNLHFTName and hands plug-ins a table of Netlace's own procedures.
// NLExportHFT registers the server with two callbacks: ProvideNLHFT answers requests, filling
// gNLHFT when it is empty, and DestroyNLHFT empties it again. Requests in between share the one
// table.
HFTServer gNLHFTServer;
HFT gNLHFT;

static void SetUpSelector(HFT table, uint32_t sel, HFTEntry proc) {
  FSReplaceEntry(table, sel, PINewCallback(HFTEntry, proc), 0);
}

static void CreateNLHFT(HFTServer server) {
  gNLHFT = FSNewHFT(server, kNLHFTNumSelectors);
  // gNLHFT stays null after a failure, so the next request tries again.
  if (gNLHFT == NULL) return;
  SetUpSelector(gNLHFT, kNLRegisterWebDriverSEL, (HFTEntry)imp_RegisterWebDriver);
  SetUpSelector(gNLHFT, kNLBeginWebProgressSEL, (HFTEntry)imp_BeginWebProgress);
  SetUpSelector(gNLHFT, kNLUpdateWebProgressSEL, (HFTEntry)imp_UpdateWebProgress);
  SetUpSelector(gNLHFT, kNLEndWebProgressSEL, (HFTEntry)imp_EndWebProgress);
  SetUpSelector(gNLHFT, kNLGetAppSpecifierSEL, (HFTEntry)imp_GetAppSpecifier);
  SetUpSelector(gNLHFT, kNLWebProgressDidCancelSEL, (HFTEntry)imp_WebProgressDidCancel);
  SetUpSelector(gNLHFT, kNLWWWOpenURLSEL, (HFTEntry)imp_WWWOpenURL);
}

static HFT ProvideNLHFT(HFTServer server, uint32_t version) {
  // Versions 0 and 1 get the table; a caller wanting 2 or later is refused.
  if (version > kNLHFTVersion) return NULL;
  if (gNLHFT == NULL) CreateNLHFT(server);
  return gNLHFT;
}

static void DestroyNLHFT(HFT table) {
  FSDestroyHFT(table);
  // Without this, a later request would be handed the destroyed table.
  gNLHFT = NULL;
}

ASBool SetUpNLHFTServer(void) {
  gNLHFT = NULL;
  gNLHFTServer = FSNewServer(ASAtomFromString(kNLHFTName),
                             PINewCallback(HFTProvideProc, ProvideNLHFT),
                             PINewCallback(HFTDestroyProc, DestroyNLHFT), NULL);
  return gNLHFTServer != 0;
}

ASBool NLExportHFT(void) { return SetUpNLHFTServer(); }
