/* The built-in driver for NCSA Mosaic's Common Client Interface. */
#ifndef NETLACE_MINCSA_H
#define NETLACE_MINCSA_H

#include "PIHost.h"

ASBool RegisterNCSA(void);

#endif
