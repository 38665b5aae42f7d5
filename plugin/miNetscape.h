/* The built-in driver for Netscape's X-property remote control. */
#ifndef NETLACE_MINETSCAPE_H
#define NETLACE_MINETSCAPE_H

#include "PIHost.h"

ASBool RegisterNetscape(void);

#endif
