// The "FolioView" table: what the viewer shows and asks, its menus and
// toolbar, handlers, notifications and page views.

#include <stdio.h>

#include "ViewerHost.h"

namespace folioma {

namespace {

// Exposes the viewer to plug-ins as plain C procedures, reached through a table of function
// pointers that FillFolioViewTable fills at the end. The procedures find the running viewer
// through Host(), turn C strings, flags and fixed-point numbers into C++ values and back, and
// leave the work to ViewerHost and its DocModel. Document and page view numbers go through NeedDoc
// and NeedPageView, which raise an error for unknown ones, while the menu and button setters
// ignore an unknown number. Many calls also add a line to the host's log, so the log shows the
// order in which a plug-in made them.
ViewerHost &Host() { return ViewerHost::current(); }

// A plug-in may pass null for a string it does not want; it becomes "" here, because building a
// std::string from a null pointer is undefined.
std::string Text(const char *text) { return text != nullptr ? text : ""; }

// Callers use the result without a null check, so they depend on raise leaving by an exception and
// not returning.
Document *NeedDoc(FVDoc doc) {
  Document *d = Host().docs.byView(doc);
  if (d == nullptr) Host().raise(kBadObject);
  return d;
}

// The same check for a page view number. Several callers drop the result and call it only so that
// an unknown view raises before anything is written to their output pointers.
Document *NeedPageView(FVPageView pageView) {
  Document *d = Host().docs.byPageView(pageView);
  if (d == nullptr) Host().raise(kBadObject);
  return d;
}

int16_t FVAlert(int16_t icon, const char *text, const char *b1, const char *b2,
                const char *b3, ASBool beep) {
  // Null button labels arrive at the host as empty strings, so the array handed over has three
  // entries however many labels the plug-in gave.
  const std::string buttons[3] = {Text(b1), Text(b2), Text(b3)};
  return Host().alert(icon, Text(text), buttons, beep != 0);
}

void FVNote(const char *text) { Host().note(Text(text)); }

// Answers a plug-in's question whether to stop its long task. Replies are taken from the front of
// cancelReplies, one for each call; once the queue is empty the answer is no. With one reply of
// true queued, the first call says yes and the second says no.
ASBool HostCancel(void *) {
  ViewerHost &host = Host();
  ASBool answer = false;
  if (!host.cancelReplies.empty()) {
    answer = host.cancelReplies.front();
    host.cancelReplies.pop_front();
  }
  host.log.push_back(answer ? "cancel? yes" : "cancel? no");
  return answer;
}

// The plug-in gets the procedure and the data to pass to it. HostCancel ignores that data and
// looks the host up itself, so a caller that passes null for data loses nothing.
FVCancelProc FVGetCancelProc(void **data) {
  if (data != nullptr) *data = &Host();
  return HostCancel;
}

FVDoc FVGetFrontDoc(void) { return Host().docs.front; }

// The monitor draws nothing: its procedures only log what the plug-in reports, and they ignore
// their data argument just as HostCancel does.
void MonitorBegin(void *) { Host().log.push_back("monitor begin"); }
void MonitorEnd(void *) { Host().log.push_back("monitor end"); }
void MonitorDuration(int32_t value, void *) {
  Host().log.push_back("monitor duration " + std::to_string(value));
}
void MonitorCurrent(int32_t value, void *) {
  Host().log.push_back("monitor current " + std::to_string(value));
}

// One monitor shared by all callers. It needs static storage because plug-ins receive its address,
// and its first field gives the size of the record.
FVProgressMonitor gMonitor = {sizeof(FVProgressMonitor), MonitorBegin, MonitorEnd,
                              MonitorDuration, MonitorCurrent};

FVProgressMonitor *FVGetProgressMonitor(void **data) {
  if (data != nullptr) *data = &Host();
  return &gMonitor;
}

// There is a single menu bar, so a fixed non-zero number stands for it, and the procedures below
// that take a menu bar ignore the argument. The toolbar works the same way.
FVMenubar FVGetMenubar(void) { return 1; }

FVToolBar FVGetToolBar(void) { return 1; }

FVTool FVGetActiveTool(void) { return Host().activeTool; }

ASAtom FVToolGetType(FVTool tool) {
  // toolType gives "" for a number that is no tool, and that becomes an error here instead of an
  // atom for the empty name.
  if (Host().toolType(tool).empty()) Host().raise(kBadObject);
  return Host().atoms.intern(Host().toolType(tool));
}

FVAnnotHandler FVGetAnnotHandlerByName(ASAtom subtype) { return Host().annotHandler(subtype); }

// The host ignores a null handler or one without GetType, and the same two tests guard the log
// line, so only a handler that was really registered is logged. GetType is called twice on the
// way: once by the host for the key and once for the log.
void FVRegisterAnnotHandler(FVAnnotHandler handler) {
  Host().registerAnnotHandler(handler);
  if (handler != nullptr && handler->GetType != nullptr)
    Host().log.push_back("annot handler " + Host().atoms.name(handler->GetType(handler)));
}

// Hands out only the handler; the data registered with it stays in the host's entry. Null means
// that no handler has this type.
FVActionHandler FVGetActionHandlerByType(ASAtom type) {
  const ActionHandlerEntry *entry = Host().actionHandler(type);
  return entry != nullptr ? entry->handler : nullptr;
}

void FVRegisterActionHandler(FVActionHandler handler, void *data, const char *type,
                             const char *userName) {
  Host().registerActionHandler(handler, data, Text(type), Text(userName));
}

void FVRegisterNotification(int32_t number, ExtensionID ext, HFTEntry proc, void *data) {
  Host().registerNotification(number, ext, proc, data);
}

PDDoc FVDocGetPDDoc(FVDoc doc) { return NeedDoc(doc)->pd; }

FVPageView FVDocGetPageView(FVDoc doc) { return NeedDoc(doc)->pageView; }

// Whether there is a selection is decided by selectedWords alone; with no words selected the type
// is ASAtomNull, otherwise the atom for "Text".
ASAtom FVDocGetSelectionType(FVDoc doc) {
  Document *d = NeedDoc(doc);
  return d->selectedWords.empty() ? ASAtomNull : Host().atoms.intern("Text");
}

// The selection value is the document's own view number, enough to tell a selection from none,
// which is 0. The words themselves stay in the Document.
FVSelection FVDocGetSelection(FVDoc doc) {
  Document *d = NeedDoc(doc);
  return d->selectedWords.empty() ? 0 : d->view;
}

void FVDocGoToDest(FVDoc doc, PDDest dest) {
  ViewerHost &host = Host();
  // Called for its check alone. The three tests run before showPage, so an unknown document, a
  // value that names no object, or a destination that leads to no page raises an error and leaves
  // the view where it was.
  NeedDoc(doc);
  if (host.docs.handle(dest) == nullptr) host.raise(kBadObject);
  int page = host.docs.destPage(doc, dest);
  if (page < 0) host.raise(kBadObject);
  host.showPage(doc, page);
}

// ---- Menus ------------------------------------------------------------------

FVMenu FVMenubarAcquireMenuByName(FVMenubar, const char *name) {
  FVMenu menu = Host().menuByName(Text(name));
  // Failed lookups are logged too, marked "(none)", and the plug-in gets 0.
  Host().log.push_back("acquire menu " + Text(name) + (menu != 0 ? "" : " (none)"));
  return menu;
}

FVMenuItem FVMenubarAcquireMenuItemByName(FVMenubar, const char *name) {
  FVMenuItem item = Host().menuItemByName(Text(name));
  Host().log.push_back("acquire item " + Text(name) + (item != 0 ? "" : " (none)"));
  return item;
}

FVMenu FVMenuNew(const char *title, const char *name, ExtensionID owner) {
  return Host().addMenu(Text(name), Text(title), owner);
}

// Acquiring takes no reference, so releasing has nothing to undo: the menu stays as it was and
// only the log changes. Items are released the same way.
void FVMenuRelease(FVMenu menu) {
  if (menu != 0) Host().log.push_back("release menu " + std::to_string(menu));
}

// The host puts the item at the end when index is negative or past the last item, and does nothing
// if the item already sits in a menu.
void FVMenuAddMenuItem(FVMenu menu, FVMenuItem item, int32_t index) {
  Host().insertMenuItem(menu, item, index);
}

// The unnamed arguments are accepted to fit the table's signature and dropped. The new item
// belongs to no menu, and cannot be found by name, until FVMenuAddMenuItem places it.
FVMenuItem FVMenuItemNew(const char *title, const char *name, FVMenu submenu, ASBool longOnly,
                         char, int32_t, uint32_t, ExtensionID owner) {
  FVMenuItem item = Host().addMenuItem(Text(name), Text(title), submenu, owner);
  // The item was added on the line above, so its record exists and needs no null check.
  Host().menuItem(item)->longMenusOnly = longOnly != 0;
  return item;
}

void FVMenuItemRelease(FVMenuItem item) {
  if (item != 0) Host().log.push_back("release item " + std::to_string(item));
}

int32_t FVMenuItemGetIndex(FVMenuItem item) { return Host().menuItemIndex(item); }

// Gives 0 both for an unknown item and for one not yet placed in a menu.
FVMenu FVMenuItemGetParentMenu(FVMenuItem item) {
  MenuItemRec *rec = Host().menuItem(item);
  return rec != nullptr ? rec->parent : 0;
}

// Replaces any earlier procedure and its data together. An item whose procedure is null counts as
// disabled, and an unknown item is ignored without an error.
void FVMenuItemSetExecuteProc(FVMenuItem item, FVExecuteProc proc, void *data) {
  if (MenuItemRec *rec = Host().menuItem(item)) {
    rec->execute = proc;
    rec->executeData = data;
  }
}

// Without an enable procedure, an item that has an execute procedure counts as enabled.
void FVMenuItemSetEnableProc(FVMenuItem item, FVComputeEnabledProc proc, void *data) {
  if (MenuItemRec *rec = Host().menuItem(item)) {
    rec->enable = proc;
    rec->enableData = data;
  }
}

FVMenu FVMenuItemAcquireSubmenu(FVMenuItem item) {
  MenuItemRec *rec = Host().menuItem(item);
  return rec != nullptr ? rec->submenu : 0;
}

// Nothing is held back: the call and its argument are only logged, and FVReleaseUpdates likewise.
void FVHoldUpdates(int32_t how) { Host().log.push_back("hold " + std::to_string(how)); }

void FVReleaseUpdates(int32_t how) { Host().log.push_back("release " + std::to_string(how)); }

// ---- Page views and the pointer ---------------------------------------------

void FVPageViewGetMousePosition(FVPageView pageView, int32_t *x, int32_t *y) {
  // The position returned is the last one the host recorded for any page view; this one is only
  // checked to exist.
  NeedPageView(pageView);
  *x = Host().mouseX;
  *y = Host().mouseY;
}

// When the answer is false, annot is left as the caller set it.
ASBool FVPageViewGetAnnotAtPoint(FVPageView pageView, int32_t x, int32_t y, PDAnnot *annot) {
  NeedPageView(pageView);
  return Host().annotAtPoint(pageView, x, y, annot);
}

// Null when the viewer runs without a window, so plug-ins must be ready for that.
void *FVPageViewGetWidget(FVPageView pageView) {
  NeedPageView(pageView);
  return Host().ui != nullptr ? Host().ui->pageViewWidget(pageView) : nullptr;
}

void FVPageViewDeviceToPage(FVPageView pageView, int32_t x, int32_t y, FixedPoint *point) {
  NeedPageView(pageView);
  double h, v;
  Host().deviceToPage(pageView, x, y, &h, &v);
  // Page coordinates leave as 16.16 fixed point: 72.5 points becomes 72.5 * 65536 = 4751360. The
  // cast drops any finer fraction, rounding toward zero.
  point->h = (Fixed)(h * 65536.0);
  point->v = (Fixed)(v * 65536.0);
}

int32_t FVGetModifiers(void) { return Host().modifiers; }

FVCursor FVGetStandardCursor(int32_t which) {
  ViewerHost &host = Host();
  FVCursor cursor = host.standardCursor(which);
  host.log.push_back("cursor std " + std::to_string(which));
  return cursor;
}

void FVSetCursor(FVCursor cursor) {
  ViewerHost &host = Host();
  host.setCursor(cursor);
  host.log.push_back("cursor set " + host.cursorName(cursor));
}

// The log line gives the cursor's name and not its value, as FVSetCursor's does, so the two can be
// matched by reading the log.
FVCursor FVGetCursor(void) {
  ViewerHost &host = Host();
  host.log.push_back("cursor get " + host.cursorName(host.currentCursor));
  return host.currentCursor;
}

// ---- Toolbar ------------------------------------------------------------------

FVToolButton FVToolBarGetButtonByName(FVToolBar, ASAtom name) {
  return Host().toolButtonByName(Host().atoms.name(name));
}

void FVToolBarAddButton(FVToolBar, FVToolButton button, ASBool before, FVToolButton anchor) {
  Host().placeToolButton(button, before != 0, anchor);
}

ASBool FVToolBarIsRoomFor(FVToolBar, int32_t buttons, int32_t separators) {
  ViewerHost &host = Host();
  // Separators already on the bar count in its size as buttons do. With the nine standard entries
  // in place, asking for two buttons and one separator needs at least 12 slots.
  return (int32_t)host.toolBar().size() + buttons + separators <= host.toolBarSlots;
}

void FVToolBarUpdateButtonStates(FVToolBar) {
  if (Host().ui != nullptr) Host().ui->updateToolButtons();
}

// The button exists but is not on the bar until FVToolBarAddButton places it. Its name comes as an
// atom and is stored as text, and the plugin mark tells it from the viewer's own buttons.
FVToolButton FVToolButtonNew(ASAtom name, uint32_t icon, ASBool, ASBool isSeparator) {
  FVToolButton button = Host().addToolButton(Host().atoms.name(name), icon, isSeparator != 0);
  Host().toolButton(button)->plugin = true;
  return button;
}

// Takes the button off the bar but keeps its record, so its number stays valid and it can be
// placed again.
void FVToolButtonRemove(FVToolButton button) { Host().removeToolButton(button); }

void FVToolButtonSetExecuteProc(FVToolButton button, FVExecuteProc proc, void *data) {
  if (ToolButtonRec *rec = Host().toolButton(button)) {
    rec->execute = proc;
    rec->executeData = data;
  }
}

void FVToolButtonSetEnableProc(FVToolButton button, FVComputeEnabledProc proc, void *data) {
  if (ToolButtonRec *rec = Host().toolButton(button)) {
    rec->enable = proc;
    rec->enableData = data;
  }
}

// The dialog pointer is stored as given, next to its kind, flags and owner; nothing is opened
// here.
void FVRegisterDialog(int32_t kind, uint32_t flags, uint32_t, ExtensionID owner, void *dialog) {
  Host().dialogs.push_back({kind, flags, owner, dialog});
}

}  // namespace

// The casts erase each procedure's signature, so the compiler cannot notice a mismatch: a plug-in
// must call an entry with exactly the parameters and return type declared above. When adding a
// procedure, give it its own index constant and a line here, and make sure the table t has room
// for that index.
void FillFolioViewTable(HFT t) {
  t[kFVAlert] = (HFTEntry)FVAlert;
  t[kFVNote] = (HFTEntry)FVNote;
  t[kFVGetCancelProc] = (HFTEntry)FVGetCancelProc;
  t[kFVGetFrontDoc] = (HFTEntry)FVGetFrontDoc;
  t[kFVGetProgressMonitor] = (HFTEntry)FVGetProgressMonitor;
  t[kFVGetMenubar] = (HFTEntry)FVGetMenubar;
  t[kFVGetToolBar] = (HFTEntry)FVGetToolBar;
  t[kFVGetActiveTool] = (HFTEntry)FVGetActiveTool;
  t[kFVGetAnnotHandlerByName] = (HFTEntry)FVGetAnnotHandlerByName;
  t[kFVRegisterAnnotHandler] = (HFTEntry)FVRegisterAnnotHandler;
  t[kFVGetActionHandlerByType] = (HFTEntry)FVGetActionHandlerByType;
  t[kFVRegisterActionHandler] = (HFTEntry)FVRegisterActionHandler;
  t[kFVRegisterNotification] = (HFTEntry)FVRegisterNotification;
  t[kFVDocGetPDDoc] = (HFTEntry)FVDocGetPDDoc;
  t[kFVDocGetPageView] = (HFTEntry)FVDocGetPageView;
  t[kFVDocGetSelectionType] = (HFTEntry)FVDocGetSelectionType;
  t[kFVDocGetSelection] = (HFTEntry)FVDocGetSelection;
  t[kFVDocGoToDest] = (HFTEntry)FVDocGoToDest;
  t[kFVMenubarAcquireMenuByName] = (HFTEntry)FVMenubarAcquireMenuByName;
  t[kFVMenubarAcquireMenuItemByName] = (HFTEntry)FVMenubarAcquireMenuItemByName;
  t[kFVMenuNew] = (HFTEntry)FVMenuNew;
  t[kFVMenuRelease] = (HFTEntry)FVMenuRelease;
  t[kFVMenuAddMenuItem] = (HFTEntry)FVMenuAddMenuItem;
  t[kFVMenuItemNew] = (HFTEntry)FVMenuItemNew;
  t[kFVMenuItemRelease] = (HFTEntry)FVMenuItemRelease;
  t[kFVMenuItemGetIndex] = (HFTEntry)FVMenuItemGetIndex;
  t[kFVMenuItemGetParentMenu] = (HFTEntry)FVMenuItemGetParentMenu;
  t[kFVMenuItemSetExecuteProc] = (HFTEntry)FVMenuItemSetExecuteProc;
  t[kFVMenuItemSetEnableProc] = (HFTEntry)FVMenuItemSetEnableProc;
  t[kFVMenuItemAcquireSubmenu] = (HFTEntry)FVMenuItemAcquireSubmenu;
  t[kFVHoldUpdates] = (HFTEntry)FVHoldUpdates;
  t[kFVReleaseUpdates] = (HFTEntry)FVReleaseUpdates;
  t[kFVPageViewGetMousePosition] = (HFTEntry)FVPageViewGetMousePosition;
  t[kFVPageViewGetAnnotAtPoint] = (HFTEntry)FVPageViewGetAnnotAtPoint;
  t[kFVPageViewGetWidget] = (HFTEntry)FVPageViewGetWidget;
  t[kFVPageViewDeviceToPage] = (HFTEntry)FVPageViewDeviceToPage;
  t[kFVGetModifiers] = (HFTEntry)FVGetModifiers;
  t[kFVGetStandardCursor] = (HFTEntry)FVGetStandardCursor;
  t[kFVSetCursor] = (HFTEntry)FVSetCursor;
  t[kFVGetCursor] = (HFTEntry)FVGetCursor;
  t[kFVToolBarGetButtonByName] = (HFTEntry)FVToolBarGetButtonByName;
  t[kFVToolBarAddButton] = (HFTEntry)FVToolBarAddButton;
  t[kFVToolBarIsRoomFor] = (HFTEntry)FVToolBarIsRoomFor;
  t[kFVToolBarUpdateButtonStates] = (HFTEntry)FVToolBarUpdateButtonStates;
  t[kFVToolButtonNew] = (HFTEntry)FVToolButtonNew;
  t[kFVToolButtonRemove] = (HFTEntry)FVToolButtonRemove;
  t[kFVToolButtonSetExecuteProc] = (HFTEntry)FVToolButtonSetExecuteProc;
  t[kFVToolButtonSetEnableProc] = (HFTEntry)FVToolButtonSetEnableProc;
  t[kFVToolGetType] = (HFTEntry)FVToolGetType;
  t[kFVRegisterDialog] = (HFTEntry)FVRegisterDialog;
}

}  // namespace folioma
