/* The built-in driver for Netscape's X-property remote control. */
#ifndef NETLACE_MINETSCAPE_H
#define NETLACE_MINETSCAPE_H

#include "PIHost.h"

/* Registers the driver "Netscape" through the exported table, as any other
   plug-in's driver registers. */
ASBool RegisterNetscape(void);
/* Frees what the driver keeps, once the registry has let go of it. */
void ReleaseNetscape(void);

uint16_t miNetscapeFollowLink(void *rock, FVDoc doc, const char *url, const char *postData);

#endif
