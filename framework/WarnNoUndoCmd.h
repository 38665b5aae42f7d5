#ifndef WARNNOUNDOCMD_H
#define WARNNOUNDOCMD_H

#include "AskFirstCmd.h"

// A command without undo that says so before it runs.
class WarnNoUndoCmd : public AskFirstCmd {
  public:
    WarnNoUndoCmd(const char* name, int active);
    void undoit() override {}
    const char* typeName() override { return "WarnNoUndoCmd"; }
};

#endif
