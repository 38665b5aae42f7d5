/*
 * Passes 1 as the active argument, so callers cannot choose it.
 */
#include "SeparatorCmd.h"

SeparatorCmd::SeparatorCmd(const char* name) : Cmd(name, 1)
{
}
