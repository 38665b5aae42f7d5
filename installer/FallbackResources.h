// The resource lines compiled into the installer, used when no app-defaults
// file of class Kernwright is found.
#ifndef INSTALLER_FALLBACKRESOURCES_H
#define INSTALLER_FALLBACKRESOURCES_H

#include <X11/Intrinsic.h>

// The whole list, NULL-terminated, in the order a reader meets the windows:
// general, main window, each dialog (kernwright.ad), the keypad translations
// and the message texts made from their tables, then the font selection
// box's resource file.
String* KernwrightFallbackResources();

// With Num Lock on, the keypad's digits and / * - + . = type their
// characters through the action insert-char. The text fields that take
// numbers and paths get it in code; the browse panel's get it from the
// fallback list.
extern const char kernwright_keypad_translations[];

#endif
