// Loading plug-ins, the core table and the servers of exported tables.

#include "ViewerHost.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace folioma {

namespace {

// Takes plug-ins through their life and answers the core and table-server calls they make. start
// loads each shared object, trades versions and procedures with it, then runs the export, import
// and init stages over those that loaded; unload goes back through them in reverse. Plug-ins call
// through tables of plain function pointers that carry no object, so the one live host is kept in
// gHost, set by the constructor and cleared by the destructor, and current() finds it there.
// Servers, cursors and pictures are known to plug-ins by numbers taken from their positions in the
// host's lists.
ViewerHost *gHost;

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// The parentheses after the size zero the entries, so a selector that fill leaves out reads as
// null. size must exceed the highest selector fill writes; the host's destructor frees the table.
HFT NewBuiltin(uint32_t size, void (*fill)(HFT)) {
  HFT table = new HFTEntry[size]();
  fill(table);
  return table;
}

// ---- Core table --------------------------------------------------------

void CorePushFrame(void *frame, RestoreFrameProc restore) {
  ViewerHost::current().pushFrame(frame, restore);
}

void CorePopFrame(void) { ViewerHost::current().popFrame(); }

int32_t CoreErrorCode(void) { return ViewerHost::current().errorCode(); }

ASAtom CoreAtomFromString(const char *text) {
  return ViewerHost::current().atoms.intern(text != nullptr ? text : "");
}

HFTEntry CoreNewCallback(HFTEntry proc, ExtensionID ext) {
  return ViewerHost::current().newCallback(proc, ext);
}

HFT CoreFindHFT(ASAtom name, uint32_t version) {
  ViewerHost &host = ViewerHost::current();
  return host.findHFT(host.atoms.name(name), version);
}

ASBool CoreConfigQuery(ASAtom key) {
  ViewerHost &host = ViewerHost::current();
  return host.trueConfigKeys.count(host.atoms.name(key)) != 0;
}

// ---- FolioSupport table ------------------------------------------------

HFTServer FSNewServer(ASAtom name, HFTProvideProc provide, HFTDestroyProc destroy, void *) {
  return ViewerHost::current().newServer(name, provide, destroy);
}

HFT FSNewHFT(HFTServer server, uint32_t entries) {
  return ViewerHost::current().newTable(server, entries);
}

void FSDestroyHFT(HFT table) { ViewerHost::current().destroyTable(table); }

ASBool FSReplaceEntry(HFT table, uint32_t sel, HFTEntry proc, uint32_t) {
  return ViewerHost::current().replaceEntry(table, sel, proc);
}

}  // namespace

void FillCoreTable(HFT t) {
  t[kCorePushFrame] = (HFTEntry)CorePushFrame;
  t[kCorePopFrame] = (HFTEntry)CorePopFrame;
  t[kCoreErrorCode] = (HFTEntry)CoreErrorCode;
  t[kCoreAtomFromString] = (HFTEntry)CoreAtomFromString;
  t[kCoreNewCallback] = (HFTEntry)CoreNewCallback;
  t[kCoreFindHFT] = (HFTEntry)CoreFindHFT;
  t[kCoreConfigQuery] = (HFTEntry)CoreConfigQuery;
}

void FillFolioSupportTable(HFT t) {
  t[kFolioSupportNewServer] = (HFTEntry)FSNewServer;
  t[kFolioSupportNewHFT] = (HFTEntry)FSNewHFT;
  t[kFolioSupportDestroyHFT] = (HFTEntry)FSDestroyHFT;
  t[kFolioSupportReplaceEntry] = (HFTEntry)FSReplaceEntry;
}

void *ViewerHost::sharedTopWidget = nullptr;

ViewerHost::ViewerHost() {
  if (gHost != nullptr) {
    fprintf(stderr, "folioma: a second viewer host in one process\n");
    abort();
  }
  gHost = this;
  buildTables();
  buildMenus();
  buildToolBar();
  registerAnnotHandler(ViewerLinkHandler());
  registerActionHandler(ViewerURIHandler(), nullptr, "URI", "Web Link");
}

ViewerHost::~ViewerHost() {
  // Plug-ins may still call through the tables while unloading, so this comes before the tables
  // are freed and gHost is cleared.
  unload();
  for (HFT t : {core_, folioSupport_, vob_, pdModel_, folioView_, unix_}) delete[] t;
  for (auto &entry : tableSizes_) delete[] entry.first;
  gHost = nullptr;
}

ViewerHost &ViewerHost::current() {
  if (gHost == nullptr) {
    fprintf(stderr, "folioma: a table was called with no viewer host\n");
    abort();
  }
  return *gHost;
}

void ViewerHost::buildTables() {
  core_ = NewBuiltin(kCoreHFTSize, FillCoreTable);
  folioSupport_ = NewBuiltin(kFolioSupportHFTSize, FillFolioSupportTable);
  vob_ = NewBuiltin(kVobHFTSize, FillVobTable);
  pdModel_ = NewBuiltin(kPDModelHFTSize, FillPDModelTable);
  folioView_ = NewBuiltin(kFolioViewHFTSize, FillFolioViewTable);
  unix_ = NewBuiltin(kUnixHFTSize, FillUnixTable);
}

bool ViewerHost::load(const std::string &path) {
  LoadedPlugin p;
  p.path = path;
  lastRefusal.clear();
  // RTLD_NOW makes an unresolved function fail here instead of at some later call, and RTLD_LOCAL
  // keeps one plug-in's symbols from resolving those of another.
  p.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p.handle == nullptr) {
    const char *why = dlerror();
    lastRefusal = why != nullptr ? why : "it cannot be loaded";
    log.push_back("refused " + path + ": " + lastRefusal);
    return false;
  }
  auto entry = (PIMainProc)dlsym(p.handle, "main");
  PISetupSDKProc setup = nullptr;
  if (entry == nullptr) {
    lastRefusal = "it has no entry procedure \"main\"";
  } else if (!entry(offeredVersion, &p.mainVersion, &setup) || setup == nullptr) {
    lastRefusal = "its entry procedure refused version " + Hex(offeredVersion);
  } else {
    // The number is spent even if set-up then fails, so a later plug-in does not get the same one.
    p.ext = nextExt_++;
    PISetupData data = {p.mainVersion, p.ext, core_, nullptr};
    if (!setup(p.mainVersion, &data) || data.handshake == nullptr) {
      lastRefusal = "its set-up refused handshake version " + Hex(p.mainVersion) +
                    " or a viewer table it needs";
    } else {
      p.handshake.handshakeVersion = kPIHandshakeVersion;
      if (!data.handshake(kPIHandshakeVersion, &p.handshake))
        lastRefusal = "its handshake refused version " + Hex(kPIHandshakeVersion);
    }
  }
  if (entry != nullptr) lastMainVersion_ = p.mainVersion;
  if (!lastRefusal.empty()) {
    log.push_back("refused " + path + ": " + lastRefusal);
    dlclose(p.handle);
    return false;
  }
  log.push_back("loaded " + path);
  p.name = atoms.name(p.handshake.extensionName);
  plugins_.push_back(p);
  return true;
}

// Runs over every loaded plug-in before importAndRegister starts, so one can import a table from
// another loaded after it. A missing procedure counts as success; a failure is logged and the
// plug-in stays loaded.
void ViewerHost::exportTables() {
  for (LoadedPlugin &p : plugins_)
    if (p.handshake.exportHFTs != nullptr && !p.handshake.exportHFTs())
      log.push_back("export failed: " + p.name);
}

void ViewerHost::importAndRegister() {
  for (LoadedPlugin &p : plugins_)
    if (p.handshake.importAndRegister != nullptr && !p.handshake.importAndRegister())
      log.push_back("import failed: " + p.name);
}

void ViewerHost::initialise() {
  for (LoadedPlugin &p : plugins_) {
    p.initialised = p.handshake.init == nullptr || p.handshake.init();
    if (!p.initialised) log.push_back("init failed: " + p.name);
  }
}

// Plug-ins go in the reverse order of loading; the tables they exported are
// destroyed once every plug-in has unloaded, and the code goes last.
void ViewerHost::unload() {
  for (auto p = plugins_.rbegin(); p != plugins_.rend(); ++p) {
    if (p->initialised && p->handshake.unload != nullptr) p->handshake.unload();
    p->initialised = false;
  }
  for (Server &server : servers_) {
    // A copy, because a destroy procedure that calls back into destroyTable erases from
    // server.provided during the loop. The size check skips tables already gone by their turn.
    std::set<HFT> provided = server.provided;
    for (HFT table : provided)
      if (tableSizes_.count(table) != 0) server.destroy(table);
  }
  servers_.clear();
  if (!plugins_.empty()) forgetPlugins();
  for (auto p = plugins_.rbegin(); p != plugins_.rend(); ++p) {
    log.push_back("unloaded " + p->path);
    dlclose(p->handle);
  }
  plugins_.clear();
}

// Nothing of an unloaded plug-in's code may be called again: its handlers
// give way to the viewer's own, and its items and buttons do nothing.
void ViewerHost::forgetPlugins() {
  annotHandlers_.clear();
  actionHandlers_.clear();
  registerAnnotHandler(ViewerLinkHandler());
  registerActionHandler(ViewerURIHandler(), nullptr, "URI", "Web Link");
  notifications_.clear();
  for (MenuItemRec &item : menuItems_)
    if (item.owner != 0) {
      item.execute = nullptr;
      item.enable = nullptr;
    }
  for (ToolButtonRec &button : toolButtons_)
    if (button.plugin) {
      button.execute = nullptr;
      button.enable = nullptr;
    }
}

bool ViewerHost::start(const std::vector<std::string> &paths) {
  bool ok = true;
  // load stands before ok so that one failed plug-in does not keep the later ones from being
  // tried.
  for (const std::string &path : paths) ok = load(path) && ok;
  exportTables();
  importAndRegister();
  initialise();
  for (LoadedPlugin &p : plugins_) ok = ok && p.initialised;
  return ok;
}

LoadedPlugin *ViewerHost::plugin(const std::string &name) {
  for (LoadedPlugin &p : plugins_)
    if (p.name == name) return &p;
  return nullptr;
}

// The request is noted even if refused. Servers are searched before the viewer's own tables, and
// the first with the name settles the answer: if it provides null for the version, neither a later
// server nor the built-in table is tried.
HFT ViewerHost::findHFT(const std::string &name, uint32_t version) {
  tableRequests.push_back(name + " " + Hex(version));
  if (withheldTables.count(name) != 0) return nullptr;
  for (size_t i = 0; i < servers_.size(); i++) {
    if (atoms.name(servers_[i].name) != name) continue;
    // Handles are positions plus one, so the server at index 1 is passed 2. servers_ is indexed
    // again after the call, as provide may itself register a server and the elements could move.
    HFT table = servers_[i].provide((HFTServer)(i + 1), version);
    if (table != nullptr) servers_[i].provided.insert(table);
    return table;
  }
  return builtinTable(name, version);
}

HFT ViewerHost::builtinTable(const std::string &name, uint32_t version) {
  struct Builtin {
    const char *name;
    uint32_t version;
    HFT table;
  };
  const Builtin builtins[] = {
      {kFolioSupportHFTName, kViewerHFTVersion, folioSupport_},
      {kVobHFTName, kViewerHFTVersion, vob_},
      {kPDModelHFTName, kViewerHFTVersion, pdModel_},
      {kFolioViewHFTName, kViewerHFTVersion, folioView_},
      {kUnixHFTName, kUnixHFTVersion, unix_},
  };
  // One table serves every version up to its own, and a request for a newer one gets null. The
  // core table is not listed, since load hands it over directly.
  for (const Builtin &b : builtins)
    if (name == b.name) return version <= b.version ? b.table : nullptr;
  return nullptr;
}

// Does not return: restore must jump back into the guarded section that pushed the innermost
// frame, and coming back from it aborts. With frames A and B pushed in that order, B's restore is
// called. The code is stored first so that the section can read it through CoreErrorCode. The
// frame is not popped here.
void ViewerHost::raise(int32_t code) {
  if (frames_.empty()) {
    fprintf(stderr, "folioma: error %d raised outside a guarded section\n", (int)code);
    abort();
  }
  errorCode_ = code;
  log.push_back("raise " + std::to_string(code));
  Frame frame = frames_.back();
  frame.restore(frame.frame);
  fprintf(stderr, "folioma: a restore procedure returned\n");
  abort();
}

void ViewerHost::pushFrame(void *frame, RestoreFrameProc restore) {
  frames_.push_back({frame, restore});
}

void ViewerHost::popFrame() {
  if (frames_.empty()) {
    fprintf(stderr, "folioma: pop without a frame\n");
    abort();
  }
  frames_.pop_back();
}

// Returns proc itself and only counts it against the extension. With nextExt_ at 3, extensions 0
// and 3 are logged as unknown, yet still counted.
HFTEntry ViewerHost::newCallback(HFTEntry proc, ExtensionID ext) {
  if (ext == 0 || ext >= nextExt_) log.push_back("callback for unknown extension");
  callbacks_[ext]++;
  return proc;
}

size_t ViewerHost::callbacks(ExtensionID ext) const {
  auto found = callbacks_.find(ext);
  return found == callbacks_.end() ? 0 : found->second;
}

// The handle is the new length of servers_, 1 for the first, which leaves 0 to mean failure.
// Removing a single server would shift the handles after it.
HFTServer ViewerHost::newServer(ASAtom name, HFTProvideProc provide, HFTDestroyProc destroy) {
  if (provide == nullptr || destroy == nullptr) return 0;
  servers_.push_back({name, provide, destroy, {}});
  log.push_back("server " + atoms.name(name));
  return (HFTServer)servers_.size();
}

HFT ViewerHost::newTable(HFTServer server, uint32_t entries) {
  if (server == 0 || server > servers_.size()) return nullptr;
  // Selectors count from 1, so 3 entries take 4 slots with slot 0 unused; the zeroed slots read as
  // null until they are filled.
  HFT table = new HFTEntry[entries + 1]();
  tableSizes_[table] = entries;
  return table;
}

// Frees only tables that newTable made: a built-in table, or one already destroyed, is just
// logged. The table also leaves each server's provided set, so unload does not hand it to a
// destroy procedure again.
void ViewerHost::destroyTable(HFT table) {
  auto found = tableSizes_.find(table);
  if (found == tableSizes_.end()) {
    log.push_back("destroy of an unknown table");
    return;
  }
  tableSizes_.erase(found);
  delete[] table;
  for (Server &server : servers_) server.provided.erase(table);
}

// Built-in tables are absent from tableSizes_, so their entries cannot be replaced here. In a
// table of 3 entries, selectors 1 to 3 are accepted, 0 and 4 refused.
ASBool ViewerHost::replaceEntry(HFT table, uint32_t sel, HFTEntry proc) {
  auto found = tableSizes_.find(table);
  if (found == tableSizes_.end() || sel == 0 || sel > found->second) return false;
  table[sel] = proc;
  return true;
}

int16_t ViewerHost::alert(int16_t icon, const std::string &text, const std::string buttons[3],
                          bool beep) {
  // The reply starts as 1, which stands when there is neither a queued reply nor a ui. A queued
  // reply is used up first and keeps the ui from being asked.
  AlertRecord record = {icon, text, {buttons[0], buttons[1], buttons[2]}, beep, 1};
  log.push_back("alert " + text);
  if (!alertReplies.empty()) {
    record.reply = alertReplies.front();
    alertReplies.pop_front();
  } else if (ui != nullptr) {
    record.reply = ui->alert(icon, text, buttons);
  }
  alerts.push_back(record);
  return record.reply;
}

void ViewerHost::note(const std::string &text) {
  notes.push_back(text);
  log.push_back("note " + text);
  if (ui != nullptr) ui->note(text);
}

FVCursor ViewerHost::addCursor(const std::string &name, unsigned long xcursor) {
  cursors_.push_back({name, xcursor});
  return (FVCursor)(cursors_.size() - 1);
}

// Each code is made once and then found in standardCursors_; code 1100, for example, is registered
// under the name std1100.
FVCursor ViewerHost::standardCursor(int32_t which) {
  auto found = standardCursors_.find(which);
  if (found != standardCursors_.end()) return found->second;
  FVCursor cursor = addCursor("std" + std::to_string(which), StandardXCursor(topWidget, which));
  standardCursors_[which] = cursor;
  return cursor;
}

std::string ViewerHost::cursorName(FVCursor cursor) const {
  return cursor < cursors_.size() ? cursors_[cursor].name : "bad" + std::to_string(cursor);
}

unsigned long ViewerHost::xCursor(FVCursor cursor) const {
  return cursor < cursors_.size() ? cursors_[cursor].xcursor : 0;
}

void ViewerHost::setCursor(FVCursor cursor) {
  if (cursor == currentCursor) return;
  currentCursor = cursor;
  if (ui != nullptr) ui->cursorChanged(cursor);
}

// Picture numbers are one more than the index, so that 0 can mean no picture; pixmap() takes the
// one off again. Cursors differ: their handles count from 0.
uint32_t ViewerHost::addPicture(const std::string &name, unsigned long pixmap, int width,
                                int height) {
  pictures_.push_back({name, pixmap, width, height});
  return (uint32_t)pictures_.size();
}

unsigned long ViewerHost::pixmap(uint32_t picture) const {
  return picture >= 1 && picture <= pictures_.size() ? pictures_[picture - 1].pixmap : 0;
}

}  // namespace folioma
