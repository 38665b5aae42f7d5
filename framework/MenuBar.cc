/*
 * Builds pulldown menus from command lists, one pulldown with its cascade button per list.
 * addCommands() starts at the menu bar and createPulldown() recurses for nested lists. What
 * typeName() returns decides which widget a command gets.
 */
#include "MenuBar.h"

#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <cstring>

#include "ButtonInterface.h"
#include "CmdList.h"

MenuBar::MenuBar(Widget parent, const char* name) : UIComponent(name), _lastCascadeButton(nullptr)
{
    _w = XmCreateMenuBar(parent, const_cast<char*>(name), nullptr, 0);
    installDestroyHandler();
}

void MenuBar::addCommands(CmdList* list)
{
    createPulldown(_w, list);
}

void MenuBar::createPulldown(Widget parent, CmdList* list)
{
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>(list->name()), nullptr, 0);
    _lastCascadeButton = XtVaCreateManagedWidget(list->name(), xmCascadeButtonWidgetClass, parent,
                                                 XmNsubMenuId, pulldown, nullptr);
    for (int i = 0; i < list->size(); i++) {
        Cmd* cmd = (*list)[i];
        // The match is on the exact name, so a CmdList subclass that reports another name would
        // become a push button; the cast below relies on it.
        if (std::strcmp(cmd->typeName(), "CmdList") == 0) {
            createPulldown(pulldown, static_cast<CmdList*>(cmd));
        } else if (std::strcmp(cmd->typeName(), "SeparatorCmd") == 0) {
            XtVaCreateManagedWidget(cmd->name(), xmSeparatorWidgetClass, pulldown, nullptr);
        } else {
            ButtonInterface* button = new ButtonInterface(pulldown, cmd);
            button->manage();
        }
    }
}
