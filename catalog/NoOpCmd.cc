/*
 * Doing or undoing the command only prints its name and which.
 */
#include "NoOpCmd.h"

#include <cstdio>

void NoOpCmd::doit()
{
    printf("%s:doit\n", name());
}

void NoOpCmd::undoit()
{
    printf("%s:undoit\n", name());
}
