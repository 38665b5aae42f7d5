// A stand-in for the Folioma viewer as its plug-ins see it: it loads them,
// drives set-up and handshake in the viewer's order, serves its own tables
// and the tables plug-ins export, keeps the menus, toolbar, handlers and
// notifications they add, and records what they ask of it. What is on the
// screen belongs to a window (ViewerUI); without one the host answers as a
// viewer with no window would.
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

// What the host asks of the window that shows it.
class ViewerUI {
 public:
  virtual ~ViewerUI() = default;
  // A modal alert; the 1-based button chosen, 0 when closed without one.
  virtual int16_t alert(int16_t icon, const std::string &text,
                        const std::string buttons[3]) = 0;
  virtual void note(const std::string &text) = 0;
  virtual void cursorChanged(FVCursor cursor) = 0;
  virtual void *pageViewWidget(FVPageView pageView) = 0;
  virtual void menuItemAdded(FVMenuItem item) = 0;
  virtual void toolBarChanged() = 0;
  virtual void updateToolButtons() = 0;
  virtual void pageChanged(FVDoc doc) = 0;
  // The viewer's own commands, by the name of their menu item or button.
  virtual void command(const std::string &name) = 0;
};

struct MenuRec {
  std::string name, title;
  ExtensionID owner = 0;
  std::vector<FVMenuItem> items;
  FVMenuItem parentItem = 0;  // the item whose submenu this is
  bool onMenubar = false;
};

struct MenuItemRec {
  std::string name, title;
  FVMenu parent = 0;
  FVMenu submenu = 0;
  bool longMenusOnly = false;
  bool separator = false;
  ExtensionID owner = 0;
  FVExecuteProc execute = nullptr;
  void *executeData = nullptr;
  FVComputeEnabledProc enable = nullptr;
  void *enableData = nullptr;
};

struct ToolButtonRec {
  std::string name;
  std::string label;  // the viewer's own buttons show a word
  uint32_t icon = 0;
  bool separator = false;
  bool onBar = false;
  bool plugin = false;  // made by a plug-in
  FVExecuteProc execute = nullptr;
  void *executeData = nullptr;
  FVComputeEnabledProc enable = nullptr;
  void *enableData = nullptr;
};

struct ActionHandlerEntry {
  FVActionHandler handler;
  void *data;
  std::string userName;
};

struct Notification {
  int32_t number;
  ExtensionID ext;
  HFTEntry proc;
  void *data;
};

struct DialogRecord {
  int32_t kind;
  uint32_t flags;
  ExtensionID owner;
  void *dialog;
};

// Tools of the viewer; handle n is entry n - 1.
enum { kToolHand = 1, kToolSelect = 2, kToolLink = 3 };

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

  // The toolkit the plug-ins share: the viewer's top widget (a Widget).
  // A new host starts with sharedTopWidget, for programs that make many.
  void *topWidget = sharedTopWidget;
  static void *sharedTopWidget;
  ViewerUI *ui = nullptr;

  // The life cycle in the viewer's order. load runs main, set-up and
  // handshake; a plug-in that refuses is closed again, false returned and
  // the reason left in lastRefusal.
  bool load(const std::string &path);
  void exportTables();
  void importAndRegister();
  void initialise();
  void unload();
  bool start(const std::vector<std::string> &paths);  // all of the above but unload
  std::string lastRefusal;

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
  std::deque<int16_t> alertReplies;  // answers in turn; then the window's, else 1
  std::vector<std::string> notes;
  std::deque<ASBool> cancelReplies;  // the cancel procedure's answers; false after
  int16_t alert(int16_t icon, const std::string &text, const std::string buttons[3], bool beep);
  void note(const std::string &text);

  // Cursors: handle 1 is the arrow the viewer starts with. A cursor made
  // from a plug-in's bits carries the X cursor behind it.
  FVCursor standardCursor(int32_t which);
  FVCursor addCursor(const std::string &name, unsigned long xcursor);
  std::string cursorName(FVCursor cursor) const;
  unsigned long xCursor(FVCursor cursor) const;
  void setCursor(FVCursor cursor);
  FVCursor currentCursor = 1;

  // Pictures plug-ins made for their buttons: X pixmaps by handle.
  uint32_t addPicture(const std::string &name, unsigned long pixmap, int width, int height);
  unsigned long pixmap(uint32_t picture) const;
  std::vector<std::string> fallbackClasses;  // classes whose fallbacks were merged

  // Menus: the menubar is handle 1; menus and items are numbered from 1.
  FVMenu addMenu(const std::string &name, const std::string &title, ExtensionID owner);
  FVMenuItem addMenuItem(const std::string &name, const std::string &title, FVMenu submenu,
                         ExtensionID owner);
  void insertMenuItem(FVMenu menu, FVMenuItem item, int32_t index);
  MenuRec *menu(FVMenu menu);
  MenuItemRec *menuItem(FVMenuItem item);
  FVMenu menuByName(const std::string &name) const;
  FVMenuItem menuItemByName(const std::string &name) const;
  const std::vector<FVMenu> &menubar() const { return menubar_; }
  int32_t menuItemIndex(FVMenuItem item);
  bool menuItemEnabled(FVMenuItem item);
  void runMenuItem(FVMenuItem item);

  // Toolbar: buttons in the order shown; room for toolBarSlots of them.
  FVToolButton addToolButton(const std::string &name, uint32_t icon, bool separator);
  void placeToolButton(FVToolButton button, bool before, FVToolButton anchor);
  void removeToolButton(FVToolButton button);
  ToolButtonRec *toolButton(FVToolButton button);
  FVToolButton toolButtonByName(const std::string &name) const;
  const std::vector<FVToolButton> &toolBar() const { return toolBar_; }
  bool toolButtonEnabled(FVToolButton button);
  void runToolButton(FVToolButton button);
  int toolBarSlots = 16;
  FVTool activeTool = kToolHand;
  std::string toolType(FVTool tool) const;

  // Handlers by annotation subtype and by action type.
  FVAnnotHandler annotHandler(ASAtom subtype) const;
  void registerAnnotHandler(FVAnnotHandler handler);
  const ActionHandlerEntry *actionHandler(ASAtom type) const;
  void registerActionHandler(FVActionHandler handler, void *data, const std::string &type,
                             const std::string &userName);

  // Notifications plug-ins asked for, and telling them.
  void registerNotification(int32_t number, ExtensionID ext, HFTEntry proc, void *data);
  void notifyPageViewDidChange(FVPageView pageView, int32_t flags);
  void notifyDoc(int32_t number, FVDoc doc);
  std::vector<DialogRecord> dialogs;

  // The pointer over a page view, as the window last saw it: device
  // coordinates and the modifier keys (kFVShiftKey and the like).
  FVPageView mousePageView = 0;
  int32_t mouseX = 0, mouseY = 0;
  int32_t modifiers = 0;
  // How the shown page of a document's page view is drawn: at its zoom, or
  // smaller where a side would exceed kMaxPageSide pixels.
  static constexpr double kMaxPageSide = 30000;
  PageFrame shownFrame(FVPageView pageView);
  // Device pixels and page space of a document's page view.
  void deviceToPage(FVPageView pageView, int32_t x, int32_t y, double *h, double *v);
  void pageToDevice(FVPageView pageView, double h, double v, int32_t *x, int32_t *y);
  // The topmost annotation of the shown page whose rectangle holds the point.
  bool annotAtPoint(FVPageView pageView, int32_t x, int32_t y, PDAnnot *annot);
  // What the window reports of the pointer: hit tests and cursor, clicks.
  void pointerMoved(FVPageView pageView, int32_t x, int32_t y, int32_t modifiers);
  void pointerClicked(FVPageView pageView, int32_t x, int32_t y, int32_t modifiers);

  // Turning pages of the front document, and opening and closing documents
  // with their notifications.
  void showPage(FVDoc doc, int page);
  void setZoom(FVDoc doc, double zoom);
  void setFront(FVDoc doc);
  void closeDocument(FVDoc doc);
  void performAction(FVDoc doc, VobObj action);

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
  struct CursorRec {
    std::string name;
    unsigned long xcursor;
  };
  struct PictureRec {
    std::string name;
    unsigned long pixmap;
    int width, height;
  };

  void buildTables();
  void forgetPlugins();
  void buildMenus();
  void buildToolBar();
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
  std::vector<CursorRec> cursors_{{"", 0}, {"arrow", 0}};
  std::vector<PictureRec> pictures_;
  std::vector<MenuRec> menus_;
  std::vector<MenuItemRec> menuItems_;
  std::vector<FVMenu> menubar_;
  std::vector<ToolButtonRec> toolButtons_;
  std::vector<FVToolButton> toolBar_;
  std::map<ASAtom, FVAnnotHandler> annotHandlers_;
  std::map<ASAtom, ActionHandlerEntry> actionHandlers_;
  std::vector<Notification> notifications_;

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

// The viewer's own handlers of Link annotations and URI actions, there
// before any plug-in replaces them.
FVAnnotHandler ViewerLinkHandler();
FVActionHandler ViewerURIHandler();

// An X cursor of the viewer's standard set on widget's display; 0 without
// a display.
unsigned long StandardXCursor(void *widget, int32_t which);

}  // namespace folioma

#endif
