// URL recognition in page text and the commands that make and remove the
// links. A URL starts at a word such as "http://" and goes on over the
// words the page runs into it; guarded sections hold plain C only.

#include "miURLLnk.h"

#include <string.h>

#include "PIMain.h"
#include "mdUnix.h"
#include "miLink.h"
#include "miPI.h"
#include "miUtils.h"

ALinker gALinker;

#define PDDocGetNumPages HFT_PROC(gPDModelHFT, kPDDocGetNumPages, PDDocGetNumPagesProc)
#define PDDocAcquirePage HFT_PROC(gPDModelHFT, kPDDocAcquirePage, PDDocAcquirePageProc)
#define PDDocGetPermissions HFT_PROC(gPDModelHFT, kPDDocGetPermissions, PDDocGetPermissionsProc)
#define PDDocGetWordFinder HFT_PROC(gPDModelHFT, kPDDocGetWordFinder, PDDocGetWordFinderProc)
#define PDDocCreateWordFinder \
  HFT_PROC(gPDModelHFT, kPDDocCreateWordFinder, PDDocCreateWordFinderProc)
#define PDWordFinderDestroy HFT_PROC(gPDModelHFT, kPDWordFinderDestroy, PDWordFinderDestroyProc)
#define PDWordFinderEnumWords \
  HFT_PROC(gPDModelHFT, kPDWordFinderEnumWords, PDWordFinderEnumWordsProc)
#define PDWordGetString HFT_PROC(gPDModelHFT, kPDWordGetString, PDWordGetStringProc)
#define PDWordGetCharFlags HFT_PROC(gPDModelHFT, kPDWordGetCharFlags, PDWordGetCharFlagsProc)
#define PDPageRelease HFT_PROC(gPDModelHFT, kPDPageRelease, PDPageReleaseProc)
#define PDPageGetNumAnnots HFT_PROC(gPDModelHFT, kPDPageGetNumAnnots, PDPageGetNumAnnotsProc)
#define PDPageGetAnnot HFT_PROC(gPDModelHFT, kPDPageGetAnnot, PDPageGetAnnotProc)
#define PDPageRemoveAnnot HFT_PROC(gPDModelHFT, kPDPageRemoveAnnot, PDPageRemoveAnnotProc)
#define PDAnnotIsValid HFT_PROC(gPDModelHFT, kPDAnnotIsValid, PDAnnotIsValidProc)
#define PDLinkAnnotGetAction \
  HFT_PROC(gPDModelHFT, kPDLinkAnnotGetAction, PDLinkAnnotGetActionProc)
#define PDActionIsValid HFT_PROC(gPDModelHFT, kPDActionIsValid, PDActionIsValidProc)
#define PDActionGetSubtype HFT_PROC(gPDModelHFT, kPDActionGetSubtype, PDActionGetSubtypeProc)
#define FVMenubarAcquireMenuByName \
  HFT_PROC(gFolioViewHFT, kFVMenubarAcquireMenuByName, FVMenubarAcquireMenuByNameProc)
#define FVMenubarAcquireMenuItemByName \
  HFT_PROC(gFolioViewHFT, kFVMenubarAcquireMenuItemByName, FVMenubarAcquireMenuItemByNameProc)
#define FVMenuNew HFT_PROC(gFolioViewHFT, kFVMenuNew, FVMenuNewProc)
#define FVMenuRelease HFT_PROC(gFolioViewHFT, kFVMenuRelease, FVMenuReleaseProc)
#define FVMenuItemRelease HFT_PROC(gFolioViewHFT, kFVMenuItemRelease, FVMenuItemReleaseProc)
#define FVMenuItemGetIndex HFT_PROC(gFolioViewHFT, kFVMenuItemGetIndex, FVMenuItemGetIndexProc)
#define FVMenuItemGetParentMenu \
  HFT_PROC(gFolioViewHFT, kFVMenuItemGetParentMenu, FVMenuItemGetParentMenuProc)
#define FVMenuItemAcquireSubmenu \
  HFT_PROC(gFolioViewHFT, kFVMenuItemAcquireSubmenu, FVMenuItemAcquireSubmenuProc)

namespace {

// The state of one run of a command, kept outside the guarded section's
// frame so that it survives a raise.
struct CommandRec {
  int32_t total;
  PDWordFinder finder;
  uint16_t finderMadeHere;
  FVCursor savedCursor;
  FVCancelProc cancelProc;
  void *cancelData;
  FVProgressMonitor *monitor;
  void *monitorData;
  int32_t current;
};

CommandRec sBuild, sRemove;

ASAtom Atom(const char *name) { return ASAtomFromString(name); }

void SetCurrent(CommandRec *rec, int32_t value) {
  rec->current = value;
  if (rec->monitor != NULL && rec->monitor->setCurrValue != NULL)
    rec->monitor->setCurrValue(value, rec->monitorData);
}

void SetDuration(CommandRec *rec, int32_t value) {
  if (rec->monitor != NULL && rec->monitor->setDuration != NULL)
    rec->monitor->setDuration(value, rec->monitorData);
}

// Steps 1 and 2 of both commands: the front document's pages, the range
// agreed, the viewer's progress and the busy cursor. False: nothing to do.
ASBool BeginCommand(CommandRec *rec, PDDoc *doc, int32_t *first, int32_t *last) {
  FVDoc front = FVGetFrontDoc();
  if (front == 0) return false;
  *doc = FVDocGetPDDoc(front);
  memset(rec, 0, sizeof *rec);
  *first = 0;
  *last = PDDocGetNumPages(*doc) - 1;
  if (!mdSelectPageRange(*doc, first, last)) return false;
  rec->monitor = FVGetProgressMonitor(&rec->monitorData);
  rec->cancelProc = FVGetCancelProc(&rec->cancelData);
  if (rec->monitor != NULL && rec->monitor->beginOperation != NULL)
    rec->monitor->beginOperation(rec->monitorData);
  rec->savedCursor = FVGetCursor();
  FVSetCursor(FVGetStandardCursor(kFVBusyCursor));
  return true;
}

void EndCommand(CommandRec *rec) {
  FVSetCursor(rec->savedCursor);
  if (rec->monitor != NULL && rec->monitor->endOperation != NULL)
    rec->monitor->endOperation(rec->monitorData);
}

// The progress step per page; a document of more pages than steps still
// moves by one.
int32_t StepPerPage(int32_t pages) {
  int32_t step = pages > 0 ? 32000 / pages : 32000;
  return step > 0 ? step : 1;
}

// A page left acquired by a raise is given back; removal keeps its page
// in the same place.
void ReleaseLinkerPage(void) {
  if (gALinker.page != 0) PDPageRelease(gALinker.page);
  gALinker.page = 0;
}

// The word becomes the URL under way.
void BeginURL(const char *text, PDWord word) {
  gALinker.inURL = true;
  gALinker.tooLong = false;
  miStrncpy(gALinker.url, text, sizeof gALinker.url);
  PDWordGetUnionRect(word, &gALinker.rect);
}

// A word that would take the URL past its buffer makes it too long: what
// was gathered is dropped when the URL ends.
void AppendWord(const char *text, PDWord word) {
  size_t used = strlen(gALinker.url);
  size_t length = strlen(text);
  if (gALinker.tooLong || used + length > kURLLnkMaxURL) {
    gALinker.tooLong = true;
  } else {
    memcpy(gALinker.url + used, text, length + 1);
  }
  FixedRect rect;
  PDWordGetUnionRect(word, &rect);
  FixedRectUnion(&gALinker.rect, &gALinker.rect, &rect);
}

ASBool NLWordProc(PDWordFinder finder, PDWord word, int32_t, void *data) {
  CommandRec *rec = (CommandRec *)data;
  if (rec->cancelProc != NULL && rec->cancelProc(rec->cancelData)) return false;
  SetCurrent(rec, rec->current + 1);
  return URLLnk_WordProc(finder, word);
}

ASBool NLAlwaysEnabledProc(void *) { return true; }

}  // namespace

void URLLnk_Prepare(PDDoc doc, int32_t pageNumber) {
  memset(&gALinker, 0, sizeof gALinker);
  gALinker.page = PDDocAcquirePage(doc, pageNumber);
}

ASBool URLLnk_StartingNewURI(const char *word) {
  size_t length = strlen(word);
  return length >= 4 && strcmp(word + length - 2, "//") == 0 && URIHasScheme(word) >= 0;
}

ASBool URLLnk_WordProc(PDWordFinder, PDWord word) {
  char text[256];
  PDWordGetString(word, text, sizeof text);
  if (!gALinker.inURL) {
    if (URLLnk_StartingNewURI(text)) BeginURL(text, word);
    return true;
  }
  uint32_t flags = PDWordGetCharFlags(word);
  if (URLLnk_StartingNewURI(text)) {
    ASBool made = URLLnk_CreateLink();
    BeginURL(text, word);
    return made;
  }
  if (flags & kPDWordAdjacent) {
    AppendWord(text, word);
    return true;
  }
  if (!(flags & kPDWordFirstOnLine)) AppendWord(text, word);
  gALinker.inURL = false;
  return URLLnk_CreateLink();
}

// A URL that outgrew its buffer makes no link and does not stop the page.
// Only a link really added is counted.
ASBool URLLnk_CreateLink(void) {
  if (gALinker.tooLong) {
    gALinker.tooLong = false;
    return true;
  }
  volatile ASBool added = true;
  PI_DURING
    PDPageAddNewURIAnnot(gALinker.page, gALinker.url, false, &gALinker.rect);
  PI_HANDLER
    added = false;
  PI_END_HANDLER
  if (added) gALinker.count++;
  return added;
}

int16_t URLLnk_Done(void) {
  if (gALinker.inURL) URLLnk_CreateLink();
  gALinker.inURL = false;
  ReleaseLinkerPage();
  return gALinker.count;
}

// From the last annotation down, so that a removal never moves one not yet
// looked at.
int32_t URLLnk_RemoveAll(PDDoc doc, int32_t pageNumber) {
  PDPage page = PDDocAcquirePage(doc, pageNumber);
  gALinker.page = page;
  int32_t removed = 0;
  for (int32_t i = PDPageGetNumAnnots(page) - 1; i >= 0; i--) {
    PDAnnot annot = PDPageGetAnnot(page, i);
    if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != Atom("Link")) continue;
    PDAction action = PDLinkAnnotGetAction(annot);
    if (!PDActionIsValid(action) || PDActionGetSubtype(action) != Atom("URI")) continue;
    PDPageRemoveAnnot(page, i);
    removed++;
  }
  ReleaseLinkerPage();
  return removed;
}

void NLBuildURILinksExecProc(void *) {
  PDDoc doc;
  int32_t first, last;
  if (!BeginCommand(&sBuild, &doc, &first, &last)) return;
  int32_t step = StepPerPage(last - first + 1);
  PDWordProc wordProc = PINewCallback(PDWordProc, NLWordProc);
  volatile int32_t page;
  PI_DURING
    sBuild.finder = PDDocGetWordFinder(doc, 0);
    if (sBuild.finder == 0) {
      sBuild.finder = PDDocCreateWordFinder(doc, 0, 0, 0, 0, 4, 0);
      sBuild.finderMadeHere = sBuild.finder != 0;
    }
    if (sBuild.finder != 0) {
      SetDuration(&sBuild, (last - first + 1) * step);
      SetCurrent(&sBuild, 0);
      for (page = first; page <= last; page++) {
        URLLnk_Prepare(doc, page);
        PDWordFinderEnumWords(sBuild.finder, page, wordProc, &sBuild);
        sBuild.total += URLLnk_Done();
        SetCurrent(&sBuild, (page - first + 1) * step);
      }
    }
  PI_HANDLER
    ReleaseLinkerPage();
  PI_END_HANDLER
  if (sBuild.finderMadeHere) PDWordFinderDestroy(sBuild.finder);
  EndCommand(&sBuild);
  mdAlert(kMDIconNote, kMDAlertOK, kMDStrUrlsAdded, (long)sBuild.total);
}

void NLRemoveURILinksExecProc(void *) {
  PDDoc doc;
  int32_t first, last;
  if (!BeginCommand(&sRemove, &doc, &first, &last)) return;
  int32_t step = StepPerPage(last - first + 1);
  volatile int32_t page;
  PI_DURING
    for (page = first; page <= last; page++) {
      sRemove.total += URLLnk_RemoveAll(doc, page);
      SetCurrent(&sRemove, (page - first + 1) * step);
    }
  PI_HANDLER
    ReleaseLinkerPage();
  PI_END_HANDLER
  EndCommand(&sRemove);
  mdAlert(kMDIconNote, kMDAlertOK, kMDStrUrlsRemoved, (long)sRemove.total);
}

ASBool NLBuildURILinksEnabledProc(void *) {
  FVDoc front = FVGetFrontDoc();
  return front != 0 && (PDDocGetPermissions(FVDocGetPDDoc(front)) & kPDPermEdit) != 0;
}

// The Edit menu's own Links submenu when it has one; else one of ours,
// reached through a Links item before the end of the object group.
void URLLnk_AddMenus(FVMenubar bar) {
  FVExecuteProc build = PINewCallback(FVExecuteProc, NLBuildURILinksExecProc);
  FVExecuteProc remove = PINewCallback(FVExecuteProc, NLRemoveURILinksExecProc);
  FVComputeEnabledProc enabled = PINewCallback(FVComputeEnabledProc, NLBuildURILinksEnabledProc);
  FVMenu edit = FVMenubarAcquireMenuByName(bar, "Edit");
  FVMenuItem links = FVMenubarAcquireMenuItemByName(bar, "Links");
  FVMenu submenu = 0;
  if (links != 0 && FVMenuItemGetParentMenu(links) == edit) {
    submenu = FVMenuItemAcquireSubmenu(links);
  } else {
    submenu = FVMenuNew("LinksSubmenu", "LinksSubmenu", gExtensionID);
    FVMenuItem end = FVMenubarAcquireMenuItemByName(bar, "endObjectsEditGroup");
    int32_t index = FVMenuItemGetIndex(end);
    FVMenuItemRelease(end);
    UrlKnotPI_AddMenuItem(edit, index, "Links", kMDStrMenuLinks, submenu, true, NULL,
                          PINewCallback(FVComputeEnabledProc, NLAlwaysEnabledProc));
  }
  FVMenuItemRelease(links);
  UrlKnotPI_AddMenuItem(submenu, kFVMenuAppend, "Netlace:CreateURLs", kMDStrMenuCreateURLs, 0,
                        false, build, enabled);
  UrlKnotPI_AddMenuItem(submenu, kFVMenuAppend, "Netlace:RemoveURLs", kMDStrMenuRemoveURLs, 0,
                        false, remove, enabled);
  FVMenuRelease(submenu);
  FVMenuRelease(edit);
}
