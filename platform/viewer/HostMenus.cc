// The viewer's menus and toolbar as data: its own menus and buttons, and
// what plug-ins add to them. The window builds its widgets from these.

#include "ViewerHost.h"

namespace folioma {

namespace {

// Keeps menus, menu items and toolbar buttons in plain vectors and refers to them by number, the
// position plus one, so that 0 can mean none. buildMenus and buildToolBar fill the vectors from
// fixed tables, and plug-ins add to them through the same add calls, then place the new entry with
// insertMenuItem or placeToolButton. Placing an entry or taking it off the bar tells the window,
// when there is one. Running an entry asks its enable procedure first, then logs it and calls its
// execute procedure, which for the viewer's own entries passes the name to the window as a
// command.
struct ItemSpec {
  const char *name;
  const char *title;  // none for a separator
  const char *submenu = nullptr;
};

// Describes one menu of the bar; the items appear in the order listed here.
struct MenuSpec {
  const char *name;
  const char *title;
  std::vector<ItemSpec> items;
};

// The named items plug-ins look for: "Close", "DocInfo", "Prefs",
// "endObjectsEditGroup", "AboutExtensions".
const std::vector<MenuSpec> &StandardMenus() {
  // Built on the first call and shared afterwards. The names are what lookups and commands go by,
  // while the titles are only shown, with & before the letter that serves as the keyboard
  // shortcut.
  static const std::vector<MenuSpec> menus = {
      {"File", "&File",
       {{"Open", "&Open..."},
        {"Save", "&Save"},
        {"SaveAs", "Save &As..."},
        {"DocInfo", "Document &Info", "DocInfoSubmenu"},
        {"Close", "&Close"},
        {"endFileGroup", nullptr},
        {"Quit", "&Quit"}}},
      {"Edit", "&Edit",
       {{"SelectAll", "Select &All"},
        {"ClearSelection", "C&lear Selection"},
        {"endObjectsEditGroup", nullptr},
        {"Prefs", "&Preferences", "PrefsSubmenu"}}},
      {"View", "&View",
       {{"ZoomIn", "Zoom &In"}, {"ZoomOut", "Zoom &Out"}, {"ActualSize", "&Actual Size"}}},
      {"Document", "&Document",
       {{"FirstPage", "&First Page"},
        {"PrevPage", "&Previous Page"},
        {"NextPage", "&Next Page"},
        {"LastPage", "&Last Page"}}},
      {"Tools", "&Tools",
       {{"HandTool", "&Hand"}, {"SelectTool", "&Select Text"}, {"LinkTool", "&Link"}}},
      {"Help", "&Help",
       {{"AboutFolioma", "&About Folioma..."},
        {"AboutExtensions", "About &Plug-ins", "AboutExtensionsSubmenu"}}},
  };
  return menus;
}

struct ButtonSpec {
  const char *name;
  const char *label;  // none for a separator
};

// "endDialogGroup" is where plug-ins put their buttons.
const ButtonSpec kStandardButtons[] = {
    {"HandTool", "Hand"},     {"SelectTool", "Select"}, {"LinkTool", "Link"},
    {"endToolGroup", nullptr}, {"PrevPage", "<"},        {"NextPage", ">"},
    {"ZoomOut", "-"},         {"ZoomIn", "+"},          {"endDialogGroup", nullptr},
};

// Tool numbers start at 1 and index this list less one, so its order must follow the tool
// constants. toolType has the length 3 written into its range check, so a new tool needs a change
// in both places.
const char *const kToolTypes[] = {"Hand", "Select", "Link"};

// The viewer's own items and buttons run its commands by their names.
void MenuCommand(void *data) {
  ViewerHost &host = ViewerHost::current();
  // data carries the item's number, not an address. A pointer to the record would dangle once
  // menuItems_ grew and moved its elements.
  MenuItemRec *item = host.menuItem((FVMenuItem)(uintptr_t)data);
  if (item != nullptr && host.ui != nullptr) host.ui->command(item->name);
}

void ButtonCommand(void *data) {
  ViewerHost &host = ViewerHost::current();
  ToolButtonRec *button = host.toolButton((FVToolButton)(uintptr_t)data);
  if (button != nullptr && host.ui != nullptr) host.ui->command(button->name);
}

}  // namespace

// Owner 0 marks what the viewer itself adds. Submenus go into the same list as the top menus, but
// only the top ones get onMenubar and a place in menubar_.
void ViewerHost::buildMenus() {
  for (const MenuSpec &spec : StandardMenus()) {
    FVMenu menu = addMenu(spec.name, spec.title, 0);
    menus_[menu - 1].onMenubar = true;
    menubar_.push_back(menu);
    for (const ItemSpec &itemSpec : spec.items) {
      FVMenu submenu = 0;
      // The submenu has to exist before its item, because addMenuItem links the two. It starts
      // empty and uses its name as its title.
      if (itemSpec.submenu != nullptr) submenu = addMenu(itemSpec.submenu, itemSpec.submenu, 0);
      FVMenuItem item =
          addMenuItem(itemSpec.name, itemSpec.title != nullptr ? itemSpec.title : "", submenu, 0);
      // Taken after addMenuItem, which may move the vector's elements; insertMenuItem below adds
      // no item records, so the reference holds.
      MenuItemRec &rec = menuItems_[item - 1];
      rec.separator = itemSpec.title == nullptr;
      // Separators and items that open a submenu get no execute procedure, and so count as
      // disabled and cannot be run.
      if (!rec.separator && submenu == 0) {
        rec.execute = MenuCommand;
        rec.executeData = (void *)(uintptr_t)item;
      }
      insertMenuItem(menu, item, kFVMenuAppend);
    }
  }
}

void ViewerHost::buildToolBar() {
  for (const ButtonSpec &spec : kStandardButtons) {
    FVToolButton button = addToolButton(spec.name, 0, spec.label == nullptr);
    ToolButtonRec &rec = toolButtons_[button - 1];
    if (spec.label != nullptr) {
      rec.label = spec.label;
      rec.execute = ButtonCommand;
      rec.executeData = (void *)(uintptr_t)button;
    }
    rec.onBar = true;
    // Puts the button on the bar directly, without placeToolButton, so building the standard bar
    // logs nothing and does not call the window. onBar must be set along with it, since the two
    // together say what is on the bar.
    toolBar_.push_back(button);
  }
}

FVMenu ViewerHost::addMenu(const std::string &name, const std::string &title,
                           ExtensionID owner) {
  MenuRec rec;
  rec.name = name;
  rec.title = title;
  rec.owner = owner;
  menus_.push_back(rec);
  // The number is the new size, so the first menu is 1 and lives in menus_[0]. Records are never
  // erased or reordered here, which keeps the numbers valid.
  return (FVMenu)menus_.size();
}

FVMenuItem ViewerHost::addMenuItem(const std::string &name, const std::string &title,
                                   FVMenu submenu, ExtensionID owner) {
  MenuItemRec rec;
  rec.name = name;
  rec.title = title;
  rec.submenu = submenu;
  rec.owner = owner;
  menuItems_.push_back(rec);
  FVMenuItem item = (FVMenuItem)menuItems_.size();
  // Gives the submenu its way back to the item that opens it. For submenu 0 the lookup returns
  // null and there is nothing to link.
  if (MenuRec *sub = menu(submenu)) sub->parentItem = item;
  return item;
}

void ViewerHost::insertMenuItem(FVMenu m, FVMenuItem item, int32_t index) {
  MenuRec *target = menu(m);
  MenuItemRec *rec = menuItem(item);
  // An item belongs to one menu at most: once it has a parent, a second insertion does nothing.
  if (target == nullptr || rec == nullptr || rec->parent != 0) return;
  // Any index outside the menu means the end. In a menu of three items, -1 and 7 both become 3,
  // and 0 puts the item first.
  if (index < 0 || index > (int32_t)target->items.size()) index = (int32_t)target->items.size();
  target->items.insert(target->items.begin() + index, item);
  rec->parent = m;
  // The window is told last, when the menu's list and the item's parent already agree.
  if (ui != nullptr) ui->menuItemAdded(item);
}

// Points into the vector, so do not keep the result across a call to addMenu, which may move the
// records. menuItem and toolButton have the same limit with their own add calls.
MenuRec *ViewerHost::menu(FVMenu m) {
  return m >= 1 && m <= menus_.size() ? &menus_[m - 1] : nullptr;
}

MenuItemRec *ViewerHost::menuItem(FVMenuItem item) {
  return item >= 1 && item <= menuItems_.size() ? &menuItems_[item - 1] : nullptr;
}

// Searches submenus as well as the top menus; with duplicate names the one added first wins.
FVMenu ViewerHost::menuByName(const std::string &name) const {
  for (size_t i = 0; i < menus_.size(); i++)
    if (menus_[i].name == name) return (FVMenu)(i + 1);
  return 0;
}

// Only items that are in a menu can be found.
FVMenuItem ViewerHost::menuItemByName(const std::string &name) const {
  for (size_t i = 0; i < menuItems_.size(); i++)
    if (menuItems_[i].name == name && menuItems_[i].parent != 0) return (FVMenuItem)(i + 1);
  return 0;
}

// Counts from 0 and includes separators; -1 for an unknown item or one that is in no menu.
int32_t ViewerHost::menuItemIndex(FVMenuItem item) {
  MenuItemRec *rec = menuItem(item);
  MenuRec *parent = rec != nullptr ? menu(rec->parent) : nullptr;
  if (parent == nullptr) return -1;
  for (size_t i = 0; i < parent->items.size(); i++)
    if (parent->items[i] == item) return (int32_t)i;
  return -1;
}

bool ViewerHost::menuItemEnabled(FVMenuItem item) {
  MenuItemRec *rec = menuItem(item);
  // An item with nothing to run is disabled whatever its enable procedure would say, and that
  // procedure is not asked.
  if (rec == nullptr || rec->execute == nullptr) return false;
  return rec->enable == nullptr || rec->enable(rec->enableData);
}

void ViewerHost::runMenuItem(FVMenuItem item) {
  MenuItemRec *rec = menuItem(item);
  // The enable procedure is asked again at this moment, so an item drawn as enabled earlier does
  // not run if its state has changed since.
  if (rec == nullptr || rec->execute == nullptr || !menuItemEnabled(item)) return;
  log.push_back("menu " + rec->name);
  rec->execute(rec->executeData);
}

FVToolButton ViewerHost::addToolButton(const std::string &name, uint32_t icon, bool separator) {
  ToolButtonRec rec;
  rec.name = name;
  rec.icon = icon;
  rec.separator = separator;
  toolButtons_.push_back(rec);
  return (FVToolButton)toolButtons_.size();
}

void ViewerHost::placeToolButton(FVToolButton button, bool before, FVToolButton anchor) {
  ToolButtonRec *rec = toolButton(button);
  if (rec == nullptr || rec->onBar) return;
  size_t at = toolBar_.size();
  for (size_t i = 0; i < toolBar_.size(); i++)
    if (toolBar_[i] == anchor) at = before ? i : i + 1;
  toolBar_.insert(toolBar_.begin() + at, button);
  rec->onBar = true;
  log.push_back("toolbar add " + rec->name);
  if (ui != nullptr) ui->toolBarChanged();
}

void ViewerHost::removeToolButton(FVToolButton button) {
  ToolButtonRec *rec = toolButton(button);
  if (rec == nullptr || !rec->onBar) return;
  for (auto i = toolBar_.begin(); i != toolBar_.end(); ++i)
    if (*i == button) {
      toolBar_.erase(i);
      // Erasing makes the iterator invalid, so the loop must stop here; onBar ensures a button is
      // on the bar only once.
      break;
    }
  rec->onBar = false;
  log.push_back("toolbar remove " + rec->name);
  if (ui != nullptr) ui->toolBarChanged();
}

ToolButtonRec *ViewerHost::toolButton(FVToolButton button) {
  return button >= 1 && button <= toolButtons_.size() ? &toolButtons_[button - 1] : nullptr;
}

FVToolButton ViewerHost::toolButtonByName(const std::string &name) const {
  // Numbers in toolBar_ come from addToolButton, so they index toolButtons_ without a range check.
  for (FVToolButton button : toolBar_)
    if (toolButtons_[button - 1].name == name) return button;
  return 0;
}

bool ViewerHost::toolButtonEnabled(FVToolButton button) {
  ToolButtonRec *rec = toolButton(button);
  // Separators are refused even if a plug-in has given one an execute procedure.
  if (rec == nullptr || rec->separator || rec->execute == nullptr) return false;
  return rec->enable == nullptr || rec->enable(rec->enableData);
}

void ViewerHost::runToolButton(FVToolButton button) {
  ToolButtonRec *rec = toolButton(button);
  if (rec == nullptr || rec->execute == nullptr || !toolButtonEnabled(button)) return;
  log.push_back("button " + rec->name);
  rec->execute(rec->executeData);
}

std::string ViewerHost::toolType(FVTool tool) const {
  // Gives "" for 0 or 4, say, which FVToolGetType turns into an error.
  return tool >= 1 && tool <= 3 ? kToolTypes[tool - 1] : "";
}

}  // namespace folioma
