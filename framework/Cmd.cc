/*
 * Runs and undoes commands and keeps their interfaces in step with their active state. After doit,
 * execute updates the undo command, then switches the commands on the two lists; undo calls undoit
 * and reverts those same commands. State changes all pass through setActive, which tells the
 * interfaces and remembers one earlier state.
 */
#include "Cmd.h"

#include "CmdInterface.h"
#include "CmdList.h"
#include "UndoCmd.h"

Cmd* Cmd::_lastCmd = nullptr;

Cmd::Cmd(const char* name, int active)
    : _hasUndo(1), _name(name), _active(active), _previouslyActive(active),
      _activationList(nullptr), _deactivationList(nullptr)
{
}

Cmd::~Cmd()
{
    // Only the lists are freed; the commands on them belong to others.
    delete _activationList;
    delete _deactivationList;
    if (_lastCmd == this)
        _lastCmd = nullptr;
}

void Cmd::execute()
{
    if (!_active)
        return;
    doit();
    if (_hasUndo) {
        _lastCmd = this;
        theUndoCmd->activate();
    } else {
        // A command without undo also forgets the earlier one, so no stale undo is left on offer.
        _lastCmd = nullptr;
        theUndoCmd->deactivate();
    }
    if (_activationList)
        for (int i = 0; i < _activationList->size(); i++)
            (*_activationList)[i]->activate();
    // Deactivation comes second, so a command on both lists ends up inactive.
    if (_deactivationList)
        for (int i = 0; i < _deactivationList->size(); i++)
            (*_deactivationList)[i]->deactivate();
    afterExecute();
}

void Cmd::undo()
{
    undoit();
    theUndoCmd->deactivate();
    // Put the commands this one switched back as they were before.
    if (_activationList)
        for (int i = 0; i < _activationList->size(); i++)
            (*_activationList)[i]->revert();
    if (_deactivationList)
        for (int i = 0; i < _deactivationList->size(); i++)
            (*_deactivationList)[i]->revert();
}

void Cmd::activate()
{
    setActive(1);
}

void Cmd::deactivate()
{
    setActive(0);
}

// Every interface hears every change, even one to the state it already has.
void Cmd::setActive(int active)
{
    for (CmdInterface* ci : _interfaces) {
        if (!ci)
            continue;
        if (active)
            ci->activate();
        else
            ci->deactivate();
    }
    // One step of history is kept: deactivating an active command stores previous 1 and active 0,
    // and revert then activates it, storing previous 0 and active 1.
    _previouslyActive = _active;
    _active = active;
}

void Cmd::revert()
{
    if (_previouslyActive)
        activate();
    else
        deactivate();
}

void Cmd::registerInterface(CmdInterface* ci)
{
    // A null entry is stored as well, and setActive skips it.
    _interfaces.push_back(ci);
    if (ci) {
        if (_active)
            ci->activate();
        else
            ci->deactivate();
    }
}

void Cmd::addToActivationList(Cmd* cmd)
{
    if (!_activationList)
        _activationList = new CmdList();
    _activationList->add(cmd);
}

void Cmd::addToDeactivationList(Cmd* cmd)
{
    if (!_deactivationList)
        _deactivationList = new CmdList();
    _deactivationList->add(cmd);
}
