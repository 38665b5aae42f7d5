// The NCSA Mosaic driver.

#include "miNCSA.h"

// The driver does not exist yet, so nothing registers.
ASBool RegisterNCSA(void) { return false; }
