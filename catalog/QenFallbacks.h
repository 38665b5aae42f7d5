// The catalog program's fallback resources: used when no app-defaults file
// of the class "appdfts.qen" is installed, which is the normal case.
#ifndef QENFALLBACKS_H
#define QENFALLBACKS_H

#include <X11/Intrinsic.h>

extern String qenFallbackResources[];

#endif
