// The splash picture: 381x413 pixels, 16 colours, one character per pixel.
#ifndef INSTALLER_SPLASHPICTURE_H
#define INSTALLER_SPLASHPICTURE_H

extern const char* const* const kernwright_splash_xpm;

#endif
