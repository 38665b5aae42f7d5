/* The built-in driver for NCSA Mosaic's Common Client Interface. */
#ifndef NETLACE_MINCSA_H
#define NETLACE_MINCSA_H

#include "PIHost.h"

/* Registers the driver "NCSA" through the exported table, as any other
   plug-in's driver registers. */
ASBool RegisterNCSA(void);
/* Frees what the driver keeps, once the registry has let go of it. */
void ReleaseNCSA(void);

uint16_t miNCSAFollowLink(void *rock, FVDoc doc, const char *url, const char *postData);

#endif
