// Start and end of the plug-in's Unix layer.

#include "mdUnix.h"

// The plug-in's own shell and its preferences are not made yet.
ASBool mdInit(NLData *) { return true; }

// Nothing is stored yet.
void mdTerm(void) {}
