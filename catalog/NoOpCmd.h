#ifndef NOOPCMD_H
#define NOOPCMD_H

#include "Cmd.h"

// For debugging menus: tells on standard output that it ran, and nothing else.
class NoOpCmd : public Cmd {
  public:
    NoOpCmd(const char* name, int active) : Cmd(name, active) {}
    void doit() override;
    void undoit() override;
};

#endif
