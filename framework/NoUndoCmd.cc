#include "NoUndoCmd.h"

NoUndoCmd::NoUndoCmd(const char* name, int active) : Cmd(name, active)
{
    _hasUndo = 0;
}
