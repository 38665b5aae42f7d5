// The resource lines compiled into the installer, used when no app-defaults
// file of class Kernwright is found. NULL-terminated.
#ifndef INSTALLER_FALLBACKRESOURCES_H
#define INSTALLER_FALLBACKRESOURCES_H

extern const char* const kernwright_fallback_resources[];

#endif
