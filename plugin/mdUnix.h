/*
 * The Unix and Motif side of the plug-in: everything the machine-independent
 * code asks of the platform.
 */
#ifndef NETLACE_MDUNIX_H
#define NETLACE_MDUNIX_H

#include "NLHFT.h"
#include "miPI.h"

ASBool mdInit(NLData *data);
void mdTerm(void);

FVCursor mdGetCursor(int32_t kind);
uint32_t mdGetBitmap(int32_t kind);
void mdReleaseCursor(FVCursor cursor);
void mdReleaseBitmap(uint32_t picture);

ASBool mdOpenURLIsEnabled(void);
ASBool mdGetUseToolPref(void);
ASBool mdGetUseProgPref(void);
void mdGetSavedDriverName(char *buffer, uint32_t size);
const char *mdGetSavedAppSpecification(ASBool ask);

#endif
