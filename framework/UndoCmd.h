#ifndef UNDOCMD_H
#define UNDOCMD_H

#include "NoUndoCmd.h"

// Undoes the last executed command that has undo.
class UndoCmd : public NoUndoCmd {
  public:
    explicit UndoCmd(const char* name);
    void doit() override;
};

extern UndoCmd* theUndoCmd;

#endif
