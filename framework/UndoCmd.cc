/*
 * Starts inactive, and forgets the command after undoing it, so only one step can be undone.
 */
#include "UndoCmd.h"

#include "InitOrder.h"

UndoCmd* theUndoCmd;
static StaticInit makeUndoCmd QEN_INIT_ORDER(QEN_INIT_UNDO_CMD)([] {
    theUndoCmd = new UndoCmd("Undo");
});

UndoCmd::UndoCmd(const char* name) : NoUndoCmd(name, 0)
{
}

void UndoCmd::doit()
{
    if (_lastCmd) {
        _lastCmd->undo();
        _lastCmd = nullptr;
    }
}
