// The hover label that shows a link's URL over the page view.

#include "mdUnix.h"

// The label and its per-page-view list arrive with the preferences that
// say when to show it; until then a hover shows nothing.
void mdRemarkShow(FVPageView, PDAnnot, const char *, ASBool, ASBool) {}

// Nothing on this platform: the label follows the pointer by itself.
void mdRemarkHide(void) {}

void mdRemarkKill(FVPageView) {}
