/*
 * Replaces the question its base constructor has just set with its own.
 */
#include "QuitCmd.h"

#include "Application.h"

QuitCmd::QuitCmd(const char* name, int active) : WarnNoUndoCmd(name, active)
{
    setQuestion("Do you really want to exit?");
}

void QuitCmd::doit()
{
    Application::exitProgram(0);
}
