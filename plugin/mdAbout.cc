// The about box.

#include "mdUnix.h"

// Until the about dialog with its pictures exists, the version is reported.
void mdAbout(void) { mdAlert(kMDIconNote, kMDAlertOK, kMDStrVersion); }
