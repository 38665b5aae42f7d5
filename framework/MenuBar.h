#ifndef MENUBAR_H
#define MENUBAR_H

#include "UIComponent.h"

class CmdList;

// Turns command lists into pulldown menus: nested lists become cascading
// submenus, separator commands separators, other commands push buttons.
class MenuBar : public UIComponent {
  public:
    MenuBar(Widget parent, const char* name);
    const char* typeName() override { return "MenuBar"; }
    virtual void addCommands(CmdList* list);
    virtual void createPulldown(Widget parent, CmdList* list);

    Widget lastCascadeButton() const { return _lastCascadeButton; }

  private:
    Widget _lastCascadeButton;
};

#endif
