#include "ButtonInterface.h"

#include <Xm/PushB.h>

ButtonInterface::ButtonInterface(Widget parent, Cmd* cmd) : CmdInterface(cmd)
{
    _w = XtCreateWidget(_name.c_str(), xmPushButtonWidgetClass, parent, nullptr, 0);
    installDestroyHandler();
    // The command set our flag while there was no widget to show it on.
    if (_active)
        activate();
    else
        deactivate();
    XtAddCallback(_w, XmNactivateCallback, executeCmdCallback, this);
}
