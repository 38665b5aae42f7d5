/*
 * String and geometry helpers shared by the plug-in's modules.
 */
#ifndef NETLACE_MIUTILS_H
#define NETLACE_MIUTILS_H

#include "PIHost.h"

/* Copies and bounds C strings, collapses dot segments in place and reduces word quads to enclosing
   rectangles; the block from miCopyStr is the caller's to free. */
char *miCopyStr(const char *text);
ASBool miStrncpy(char *out, const char *text, uint32_t size);
void miIfNotNullFree(void *block);
void miSubstituteDots(char *text);

void FixedQuadToEnclosingRect(const FixedQuad *quad, FixedRect *rect);
void FixedRectUnion(FixedRect *out, const FixedRect *a, const FixedRect *b);
void PDWordGetUnionRect(PDWord word, FixedRect *rect);

#endif
