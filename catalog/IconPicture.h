// The main window's icon: 64 by 48 pixels, five colours, the first of them
// transparent, so the picture also gives the icon window its shape.
#ifndef ICONPICTURE_H
#define ICONPICTURE_H

extern const char* const* const qenIconXpm;

#endif
