/*
 * The preferences file: an X resource file per user that holds the seven
 * settings and the drivers' resources.
 */
#ifndef NETLACE_MDPREFSFILE_H
#define NETLACE_MDPREFSFILE_H

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "PIHost.h"

/* $NETLACE when it is set and not empty; $HOME/.netlace (the viewer's home
   directory) when it is unset; none when it is set but empty. Kept from
   the first use until the plug-in's shell goes. */
const char *WWWGetPrefFilePathname(void);

/* A resource of the plug-in (the shell's name, "." and name; the class
   "Netlace.", class), in the preferences file as read at start, then in
   the screen's database. */
ASBool mdGetResource(const char *name, const char *className, XrmValue *value);

/* Writes the settings into the file, keeping its other lines; called at
   unload while the shell still exists. */
void WWWStorePreferences(void);

#endif
