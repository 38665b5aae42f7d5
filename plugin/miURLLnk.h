/*
 * Links made from the URLs written in a document's page text, and taken
 * away again: the recogniser that reads a page's words, the two document
 * commands and their menu items. The platform switch decides whether the
 * menu items exist (mdEnableCreateUrlKnots).
 */
#ifndef NETLACE_MIURLLNK_H
#define NETLACE_MIURLLNK_H

#include "PIHost.h"

/* The longest URL the recogniser keeps; longer ones make no link. */
#define kURLLnkMaxURL 1025

/* The recogniser's state for one page. */
typedef struct ALinker {
  uint16_t inURL;
  char url[kURLLnkMaxURL + 1];
  FixedRect rect; /* the union of the URL's words */
  int16_t count;  /* links made on the page */
  PDPage page;
  uint16_t tooLong; /* the URL under way has outgrown url: it is dropped */
} ALinker;

extern ALinker gALinker;

void URLLnk_Prepare(PDDoc doc, int32_t pageNumber);
ASBool URLLnk_StartingNewURI(const char *word);
ASBool URLLnk_WordProc(PDWordFinder finder, PDWord word);
ASBool URLLnk_CreateLink(void);
int16_t URLLnk_Done(void);
int32_t URLLnk_RemoveAll(PDDoc doc, int32_t pageNumber);

/* The commands, as the menu items run them. */
void NLBuildURILinksExecProc(void *data);
void NLRemoveURILinksExecProc(void *data);
ASBool NLBuildURILinksEnabledProc(void *data);

/* The Links submenu of the Edit menu with the two items. */
void URLLnk_AddMenus(FVMenubar bar);

#endif
