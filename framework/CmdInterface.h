#ifndef CMDINTERFACE_H
#define CMDINTERFACE_H

#include "UIComponent.h"

class Cmd;

// Something on screen that runs a command and follows its active state.
class CmdInterface : public UIComponent {
  public:
    virtual void activate();
    virtual void deactivate();

    Cmd* cmd() const { return _cmd; }

  protected:
    explicit CmdInterface(Cmd* cmd);
    static void executeCmdCallback(Widget, XtPointer clientData, XtPointer);

    Cmd* _cmd;
    int _active;
};

#endif
