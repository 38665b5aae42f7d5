/*
 * Data kept per document under a pair of atoms; the one key in use is a
 * document's source URL, under ("UrlKnot", "URI").
 */
#ifndef NETLACE_MIASSOC_H
#define NETLACE_MIASSOC_H

#include "PIHost.h"

ASBool AssociateNew(uint32_t doc, ASAtom key1, ASAtom key2, const void *data, uint32_t size);
void *AssociateFind(uint32_t doc, ASAtom key1, ASAtom key2);
ASBool AssociateDelete(uint32_t doc, ASAtom key1, ASAtom key2);
void AssociateClear(void);

#endif
