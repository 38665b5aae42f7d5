/*
 * Links a widget to its command: an Xt callback runs the command, and the command's active state
 * returns as widget sensitivity.
 */
#include "CmdInterface.h"

#include "Cmd.h"

CmdInterface::CmdInterface(Cmd* cmd) : UIComponent(cmd->name()), _cmd(cmd), _active(1)
{
    // This calls activate or deactivate at once, before a widget exists, so only _active records
    // the state.
    _cmd->registerInterface(this);
}

void CmdInterface::executeCmdCallback(Widget, XtPointer clientData, XtPointer)
{
    static_cast<CmdInterface*>(clientData)->_cmd->execute();
}

void CmdInterface::activate()
{
    if (_w)
        XtSetSensitive(_w, True);
    _active = 1;
}

void CmdInterface::deactivate()
{
    if (_w)
        XtSetSensitive(_w, False);
    _active = 0;
}
