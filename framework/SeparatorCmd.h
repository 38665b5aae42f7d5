#ifndef SEPARATORCMD_H
#define SEPARATORCMD_H

#include "Cmd.h"

// A separator line in a menu: the menu bar makes one of a command of this
// type name. Running it does nothing; one object may serve several menus.
class SeparatorCmd : public Cmd {
  public:
    explicit SeparatorCmd(const char* name);
    void doit() override {}
    void undoit() override {}
    const char* typeName() override { return "SeparatorCmd"; }
};

#endif
