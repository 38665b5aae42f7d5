// The preferences dialog.

#include "mdUnix.h"

// The dialog does not exist yet; the settings stay as they are.
void mdPrefs(void) {}
