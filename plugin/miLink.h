/*
 * The link model: how a link's URL is classified and followed, the
 * document's base URL in its catalog, named destinations, URI actions and
 * Link annotations, all through the viewer's tables.
 */
#ifndef NETLACE_MILINK_H
#define NETLACE_MILINK_H

#include "PIHost.h"

/* A driver's own opener, handed the URL once it is a full one. */
typedef ASBool (*miFollowProc)(void *rock, FVDoc doc, const char *url, const char *postData);

/* The base buffer a relative link is joined in. */
#define kBaseBufferSize 1024

uint16_t miURIFollowLink(FVDoc doc, miFollowProc follow, const char *url, const char *postData,
                         void *rock);
int32_t URIHasScheme(const char *text); /* position of the ':' or -1 */
ASBool IsValidSchemeChar(char c);
ASBool URIFollowLocalLink(FVDoc doc, const char *name);
uint16_t URIFollowFullLink(FVDoc doc, miFollowProc follow, const char *url,
                           const char *postData, void *rock);
uint16_t URIFollowRelativeLink(FVDoc doc, miFollowProc follow, const char *relative,
                               const char *postData, void *rock);

VobObj QVDocGetCatalog(FVDoc doc);
ASBool QVDocDetermineBase(FVDoc doc, char *buffer, uint32_t size);
ASBool QVDocGetBase(FVDoc doc, char *buffer, uint32_t size);
ASBool QVDocSetBase(FVDoc doc, const char *base);
ASBool QVDocHasNamedDestination(FVDoc doc, const char *name);
PDDest QVDocGetNamedDestination(FVDoc doc, const char *name);

ASBool PDActionIsURI(PDAction action);
ASBool PDActionGetURI(PDAction action, char *buffer, uint32_t size, ASBool *isMap);
void PDActionSetURI(PDAction action, const char *url, ASBool isMap);
ASBool PDAnnotGetAction(PDAnnot annot, PDAction *action);
void PDPageAddNewURIAnnot(PDPage page, const char *url, ASBool isMap, const FixedRect *rect);
void VobCStringValue(char *buffer, VobObj string, uint32_t size);

#endif
