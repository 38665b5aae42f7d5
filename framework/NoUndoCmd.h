#ifndef NOUNDOCMD_H
#define NOUNDOCMD_H

#include "Cmd.h"

// A command that cannot be undone; running it makes the undo entry
// insensitive.
class NoUndoCmd : public Cmd {
  public:
    NoUndoCmd(const char* name, int active);
    void undoit() override {}
};

#endif
