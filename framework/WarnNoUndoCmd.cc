/*
 * Sets a default question, which a subclass constructor can replace.
 */
#include "WarnNoUndoCmd.h"

WarnNoUndoCmd::WarnNoUndoCmd(const char* name, int active) : AskFirstCmd(name, active)
{
    _hasUndo = 0;
    setQuestion("This command cannot be undone. Proceed anyway?");
}
