#ifndef BUTTONINTERFACE_H
#define BUTTONINTERFACE_H

#include "CmdInterface.h"

// A push button named after its command; the creator manages it.
class ButtonInterface : public CmdInterface {
  public:
    ButtonInterface(Widget parent, Cmd* cmd);
};

#endif
