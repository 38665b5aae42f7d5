/*
 * Runs its commands in order and undoes them in reverse, so the latest effect is taken back first.
 */
#include "CmdList.h"

CmdList::CmdList() : Cmd("CmdList", 1)
{
}

CmdList::CmdList(const char* name) : Cmd(name, 1)
{
}

void CmdList::add(Cmd* cmd)
{
    _contents.push_back(cmd);
    // One member without undo makes the whole group impossible to undo.
    if (!cmd->hasUndo())
        _hasUndo = 0;
}

void CmdList::doit()
{
    for (Cmd* cmd : _contents)
        cmd->execute();
}

void CmdList::undoit()
{
    if (!_hasUndo)
        return;
    for (auto it = _contents.rbegin(); it != _contents.rend(); ++it)
        (*it)->undo();
}
