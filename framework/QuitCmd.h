#ifndef QUITCMD_H
#define QUITCMD_H

#include "WarnNoUndoCmd.h"

// Ends the program with status 0 once the user confirms.
class QuitCmd : public WarnNoUndoCmd {
  public:
    QuitCmd(const char* name, int active);
    void doit() override;
    const char* typeName() override { return "QuitCmd"; }
};

#endif
