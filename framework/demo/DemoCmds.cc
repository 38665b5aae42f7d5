/*
 * Turns commands into calls on the demo window: doit() forwards to it, and undoit() of the counter
 * command applies the opposite step.
 */
#include "DemoCmds.h"

#include "DemoLog.h"
#include "DemoWindow.h"

DemoCmd::DemoCmd(const char* name, int active, DemoWindow* window, Action action)
    : NoUndoCmd(name, active), _window(window), _action(action)
{
}

void DemoCmd::doit()
{
    (_window->*_action)();
}

BumpCmd::BumpCmd(const char* name, DemoWindow* window) : Cmd(name, 1), _window(window)
{
}

void BumpCmd::doit()
{
    _window->addToCounter(1);
}

void BumpCmd::undoit()
{
    // Takes back one doit(): 5 became 6 and is 5 again.
    _window->addToCounter(-1);
}

ClearLogCmd::ClearLogCmd(const char* name, DemoWindow* window) : AskFirstCmd(name, 1), _window(window)
{
    _hasUndo = 0;
    setQuestion("Clear the message window?");
}

void ClearLogCmd::doit()
{
    _window->log()->clear();
}
