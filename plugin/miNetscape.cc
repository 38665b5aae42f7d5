// The Netscape driver.

#include "miNetscape.h"

// The driver does not exist yet, so nothing registers.
ASBool RegisterNetscape(void) { return false; }
