// The plug-in's life cycle as the stand-in viewer drives it: entry and
// set-up, the imported tables, the exported table "NetLace" as a second
// plug-in sees it, guarded sections and the order of unload.

#include <dlfcn.h>

#include <string>
#include <vector>

#include "PluginFixture.h"

#include <X11/Xresource.h>

#include "NLHFT.h"
#include "PIMain.h"
#include "ViewerHost.h"
#include "miDrvr.h"

using folioma::ViewerHost;

namespace {

// The driver the plug-in makes current at initialisation, as the user's
// resources name it.
void SaveDriverName(const char *name) {
  XrmDatabase db = XtScreenDatabase(XtScreen(TestTop()));
  XrmPutLineResource(&db, (std::string("Netlace*selectedDriver: ") + name).c_str());
}

const std::vector<std::string> kImportOrder = {
    "FolioSupport 0x20000", "Vob 0x20000", "PDModel 0x20000", "FolioView 0x20000", "Unix 0x0"};

TEST(PluginEntry, MainWritesBackTheSmallerVersionAndOnlyTheCurrentOneSetsUp) {
  struct Case {
    uint32_t offered;
    uint32_t written;
  };
  const Case cases[] = {{0x10000, 0x10000}, {0x1FFFF, 0x1FFFF}, {0x20000, 0x20000},
                        {0x20001, 0x20000}, {0xFFFFFFFF, 0x20000}};
  for (const Case &c : cases) {
    ViewerHost host;
    host.offeredVersion = c.offered;
    bool loaded = host.load(NETLACE_SO);
    EXPECT_EQ(c.written, host.lastMainVersion()) << std::hex << c.offered;
    EXPECT_EQ(c.written == kPIHandshakeVersion, loaded) << std::hex << c.offered;
  }
}

TEST(PluginEntry, SetUpRefusesARecordThatDoesNotMatchItsVersion) {
  ViewerHost host;
  struct Case {
    uint32_t version;
    uint32_t firstWord;
    bool accepted;
  };
  const Case cases[] = {{0x20000, 0x20000, true},
                        {0x20000, 0x10000, false},
                        {0x20000, 0x20001, false},
                        {0x10000, 0x10000, false}};
  for (const Case &c : cases) {
    PISetupData data = {c.firstWord, 7, host.coreHFT(), nullptr};
    EXPECT_EQ(c.accepted, PISetupSDK(c.version, &data) != 0) << std::hex << c.firstWord;
    EXPECT_EQ(c.accepted, data.handshake != nullptr);
  }
}

TEST(PluginEntry, ImportsTheFiveTablesInOrderAndStopsAtTheFirstMissing) {
  {
    ViewerHost host;
    ASSERT_TRUE(host.load(NETLACE_SO));
    EXPECT_EQ(kImportOrder, host.tableRequests);
    EXPECT_EQ("NetLace", host.plugins()[0].name);
  }
  for (size_t missing = 0; missing < kImportOrder.size(); missing++) {
    ViewerHost host;
    std::string name = kImportOrder[missing].substr(0, kImportOrder[missing].find(' '));
    host.withheldTables = {name};
    EXPECT_FALSE(host.load(NETLACE_SO)) << name;
    std::vector<std::string> asked(kImportOrder.begin(), kImportOrder.begin() + missing + 1);
    EXPECT_EQ(asked, host.tableRequests) << name;
    EXPECT_TRUE(host.plugins().empty());
  }
}

TEST(PluginEntry, HandshakeRefusesAnotherVersion) {
  PIHandshakeData hs = {};
  EXPECT_FALSE(PIHandshake(0x10000, &hs));
  EXPECT_EQ(nullptr, hs.init);
}

TEST(PluginEntry, SecondPluginGetsTheSameTableAtVersionOneAndNoneAtTwo) {
  SaveDriverName("NLClient");
  ViewerHost host;
  ASSERT_TRUE(host.start({NETLACE_SO, NLCLIENT_SO}));
  auto clientTable = (HFT(*)(uint32_t))dlsym(host.plugins()[1].handle, "NLClientTable");
  ASSERT_NE(nullptr, clientTable);

  HFT v1 = clientTable(1);
  ASSERT_NE(nullptr, v1);
  EXPECT_EQ(nullptr, clientTable(2));
  EXPECT_EQ(v1, host.findHFT("NetLace", 1));
  EXPECT_EQ(v1, host.findHFT("NetLace", 0));
  EXPECT_EQ(v1, gNLHFT);
  const HFTEntry expected[] = {
      (HFTEntry)imp_RegisterWebDriver, (HFTEntry)imp_BeginWebProgress,
      (HFTEntry)imp_UpdateWebProgress, (HFTEntry)imp_EndWebProgress,
      (HFTEntry)imp_GetAppSpecifier,   (HFTEntry)imp_WebProgressDidCancel,
      (HFTEntry)imp_WWWOpenURL};
  for (uint32_t sel = 1; sel <= kNLHFTNumSelectors; sel++)
    EXPECT_EQ(expected[sel - 1], v1[sel]) << "selector " << sel;

  // Its driver registered through the table and became current.
  EXPECT_EQ(std::vector<std::string>{"NLClient on"}, host.notes);

  host.unload();
  EXPECT_EQ((std::vector<std::string>{"NLClient on", "NLClient off"}), host.notes);
  EXPECT_EQ(nullptr, gNLHFT);
  EXPECT_EQ(0u, host.liveTables());
}

TEST(PluginEntry, GuardedSectionPopsItsFrameOnBothPaths) {
  ViewerHost host;
  ASSERT_TRUE(host.load(NLCLIENT_SO));
  auto guarded = (int (*)(int, int32_t *))dlsym(host.plugins()[0].handle, "NLClientGuarded");
  ASSERT_NE(nullptr, guarded);

  int32_t code = -1;
  EXPECT_EQ(1, guarded(0, &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, host.frameDepth());

  EXPECT_EQ(2, guarded(1, &code));
  EXPECT_EQ(3, code);
  EXPECT_EQ(0u, host.frameDepth());

  EXPECT_EQ(1, guarded(0, &code));  // the unwound frame left nothing behind
  EXPECT_EQ(0u, host.frameDepth());
}

// A driver registered from outside, that notes how the registry stands
// each time it is told it starts or stops being the driver.
std::vector<std::string> gBecomeLog;

ASBool AnyBrowser(void *, const char *) { return true; }
uint16_t NoFollow(void *, FVDoc, const char *, const char *) { return 0; }
void NoFront(void *) {}
ASBool NoteBecome(void *rock, ASBool on) {
  gBecomeLog.push_back(std::string(on ? "on " : "off ") + (const char *)rock + " drivers=" +
                       std::to_string(WDNumberOfDrivers()) +
                       (WDGetCurrent() != nullptr ? " current" : " none"));
  return true;
}

TEST(PluginEntry, UnloadTellsTheCurrentDriverBeforeTheDriversAreFreed) {
  static WebDriverProcs procs = {0, 0, AnyBrowser, NoFollow, NoteBecome, NoFront, nullptr,
                                 nullptr};
  static char rock[] = "Outside";
  gBecomeLog.clear();
  SaveDriverName("Outside");
  ViewerHost host;
  ASSERT_TRUE(host.load(NETLACE_SO));
  host.exportTables();
  host.importAndRegister();
  HFT nl = host.findHFT("NetLace", 1);
  ASSERT_NE(nullptr, nl);
  EXPECT_TRUE(HFT_PROC(nl, kNLRegisterWebDriverSEL, NLRegisterWebDriverProc)("Outside", rock,
                                                                              &procs));
  host.initialise();
  ASSERT_TRUE(host.plugins()[0].initialised);
  // It and the built-in Netscape driver.
  EXPECT_EQ(std::vector<std::string>{"on Outside drivers=2 current"}, gBecomeLog);

  host.unload();
  // Told while it was still registered and still current, then freed.
  EXPECT_EQ((std::vector<std::string>{"on Outside drivers=2 current",
                                       "off Outside drivers=2 current"}),
            gBecomeLog);
  EXPECT_EQ(0, WDNumberOfDrivers());
  EXPECT_EQ(nullptr, WDGetCurrent());
}

TEST(PluginEntry, EveryProcedureHandedOverIsACallbackOfItsExtension) {
  ViewerHost host;
  ASSERT_TRUE(host.start({NETLACE_SO}));
  // The handshake, four life-cycle steps and the server's two procedures;
  // the table's seven entries, made when the Netscape driver asks for the
  // table, and that driver's five procedures; initialisation's four
  // notifications, nine menu procedures, two toolbar procedures and nine
  // handler procedures.
  EXPECT_EQ(7u + 7 + 5 + 4 + 9 + 2 + 9, host.callbacks(host.plugins()[0].ext));
  ASSERT_NE(nullptr, host.findHFT("NetLace", 1));
  EXPECT_EQ(7u + 7 + 5 + 4 + 9 + 2 + 9, host.callbacks(host.plugins()[0].ext));
  for (const std::string &line : host.log) EXPECT_NE("callback for unknown extension", line);
}

}  // namespace
