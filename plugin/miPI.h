/*
 * The plug-in's state record and its presence in the viewer: notifications,
 * menus, toolbar buttons and the Link and URI handlers.
 */
#ifndef NETLACE_MIPI_H
#define NETLACE_MIPI_H

#include "PIHost.h"

enum { kLinkDisplayAlways = 0, kLinkDisplayCtrl = 1, kLinkDisplayNever = 2 };

typedef struct NLData {
  void *shell; /* the plug-in's own invisible application shell */
  int32_t linkDisplay;
  uint8_t toolbarPref;
  uint8_t progressPref;
  uint8_t isMappedPref;
  uint8_t openURLPref;
  char *browserPath; /* SelectedBrowser, may be none */
  char *driverName;  /* SelectedDriver */
  void *viewerLinkHandler;
  void *oldURIHandler;
  FVToolButton separatorButton;
  FVToolButton browserButton;
  uint16_t separatorShown;
  uint16_t browserShown;
  FVCursor linkCursor;
  uint32_t toolbarPicture;
  uint16_t progressBusy;
} NLData;

extern NLData *gData;

void UrlKnotPI_RegisterNotifications(void);
void UrlKnotPI_AddMenus(void);
/* An item titled from the string table, with its procedures (execute
   none for an item that only opens its submenu), put in the menu at
   index; the item's handle is given back, the menu's is the caller's. */
void UrlKnotPI_AddMenuItem(FVMenu menu, int32_t index, const char *name, uint32_t titleId,
                           FVMenu submenu, ASBool longMenusOnly, FVExecuteProc exec,
                           FVComputeEnabledProc enable);
void UrlKnotPI_CreateToolbarButtons(void);
void UrlKnotPI_SwapToolbarButtons(ASBool show);
ASBool UrlKnotPI_InstallHandlers(void);

/* A device point of a page view made relative to the annotation's
   top-left corner, in whole units. */
void NLDevicePointToAnnot(FVPageView pageView, PDAnnot annot, int32_t *x, int32_t *y);
/* An image-map link's URL gets "?x,y" appended, as far as it fits. */
void NLFormatURI(char *url, uint32_t size, ASBool isMap, int32_t x, int32_t y);

#endif
