// The catalog program's fallback resources: used when no app-defaults file
// of the class "appdfts.qen" is installed, which is the normal case. The
// lines are those of qen.ad, compiled in by the build.
#ifndef QENFALLBACKS_H
#define QENFALLBACKS_H

extern const char* const qenFallbackResources[];

#endif
