// A stand-in for the Folioma viewer as its plug-ins see it: it loads them,
// drives set-up and handshake in the viewer's order, serves its own tables
// and the tables plug-ins export, and records what the plug-ins ask of it.
#ifndef FOLIOMA_VIEWERHOST_H
#define FOLIOMA_VIEWERHOST_H

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DocModel.h"
#include "PIHost.h"

namespace folioma {

struct LoadedPlugin {
  std::string path;
  void *handle = nullptr;
  ExtensionID ext = 0;
  uint32_t mainVersion = 0;  // what main wrote back
  PIHandshakeData handshake = {};
  std::string name;          // the extension name from the handshake
  bool initialised = false;
};

struct AlertRecord {
  int16_t icon;
  std::string text;
  std::string buttons[3];  // "" where the plug-in gave none
  bool beep;
  int16_t reply;
};

class ViewerHost {
 public:
  ViewerHost();   // becomes the host the tables serve; one at a time
  ~ViewerHost();  // unloads whatever is still loaded

  // The one host alive, for the table procedures.
  static ViewerHost &current();

  // Set before loading.
  uint32_t offeredVersion = kPIHandshakeVersion;
  std::set<std::string> withheldTables;  // table names answered with none
  std::set<std::string> trueConfigKeys;  // configuration queries answered true

  // The life cycle in the viewer's order. load runs main, set-up and
  // handshake; a plug-in that refuses is closed again and false returned.
  bool load(const std::string &path);
  void exportTables();
  void importAndRegister();
  void initialise();
  void unload();
  bool start(const std::vector<std::string> &paths);  // all of the above but unload

  std::vector<LoadedPlugin> &plugins() { return plugins_; }
  LoadedPlugin *plugin(const std::string &name);
  uint32_t lastMainVersion() const { return lastMainVersion_; }

  // What core 10 answers, for a test acting as another plug-in.
  HFT findHFT(const std::string &name, uint32_t version);
  HFT coreHFT() { return core_; }

  // Errors: raise unwinds to the innermost guarded section of a plug-in.
  [[noreturn]] void raise(int32_t code);
  size_t frameDepth() const { return frames_.size(); }
  void pushFrame(void *frame, RestoreFrameProc restore);
  void popFrame();
  int32_t errorCode() const { return errorCode_; }

  // Callbacks made per extension.
  HFTEntry newCallback(HFTEntry proc, ExtensionID ext);
  size_t callbacks(ExtensionID ext) const;

  // Table servers of plug-ins.
  HFTServer newServer(ASAtom name, HFTProvideProc provide, HFTDestroyProc destroy);
  HFT newTable(HFTServer server, uint32_t entries);
  void destroyTable(HFT table);
  ASBool replaceEntry(HFT table, uint32_t sel, HFTEntry proc);
  size_t liveTables() const { return tableSizes_.size(); }

  // What the plug-ins asked, in order, one line each.
  std::vector<std::string> log;
  std::vector<std::string> tableRequests;  // "<name> <version in hex>"
  std::vector<AlertRecord> alerts;
  std::deque<int16_t> alertReplies;  // answers in turn; 1 when none is left
  std::vector<std::string> notes;
  std::deque<ASBool> cancelReplies;  // the cancel procedure's answers; false after

  // Cursors: handle 1 is the arrow the viewer starts with.
  FVCursor standardCursor(int32_t which);
  std::string cursorName(FVCursor cursor) const;
  FVCursor currentCursor = 1;

  Atoms atoms;
  DocModel docs{atoms};

 private:
  struct Frame {
    void *frame;
    RestoreFrameProc restore;
  };
  struct Server {
    ASAtom name;
    HFTProvideProc provide;
    HFTDestroyProc destroy;
    std::set<HFT> provided;
  };

  void buildTables();
  HFT builtinTable(const std::string &name, uint32_t version);

  std::vector<LoadedPlugin> plugins_;
  ExtensionID nextExt_ = 1;
  uint32_t lastMainVersion_ = 0;
  std::vector<Frame> frames_;
  int32_t errorCode_ = 0;
  std::map<ExtensionID, size_t> callbacks_;
  std::vector<Server> servers_;
  std::map<HFT, uint32_t> tableSizes_;  // tables made for plug-ins
  std::map<int32_t, FVCursor> standardCursors_;
  std::vector<std::string> cursorNames_{"", "arrow"};

  HFT core_ = nullptr;
  HFT folioSupport_ = nullptr;
  HFT vob_ = nullptr;
  HFT pdModel_ = nullptr;
  HFT folioView_ = nullptr;
  HFT unix_ = nullptr;
};

// The viewer's own tables, filled by the procedures in each table's source.
void FillCoreTable(HFT table);
void FillFolioSupportTable(HFT table);
void FillVobTable(HFT table);
void FillPDModelTable(HFT table);
void FillFolioViewTable(HFT table);
void FillUnixTable(HFT table);

}  // namespace folioma

#endif
