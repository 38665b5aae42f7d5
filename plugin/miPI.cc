// The plug-in's presence in the viewer. Initialisation runs these in the
// order notifications, menus, toolbar, handlers.

#include "miPI.h"

#include "PIMain.h"

NLData *gData;

// The viewer's notifications are not listened to yet.
void UrlKnotPI_RegisterNotifications(void) {}

// No menu items yet.
void UrlKnotPI_AddMenus(void) {}

// No toolbar buttons yet.
void UrlKnotPI_CreateToolbarButtons(void) {}

// The viewer's own Link and URI handlers stay in place for now.
ASBool UrlKnotPI_InstallHandlers(void) { return true; }
