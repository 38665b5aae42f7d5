// The splash screen's pictures, 494 by 234 pixels: in colour, and in black
// and white for screens of one bit a pixel.
#ifndef SPLASHPICTURES_H
#define SPLASHPICTURES_H

extern const char* const* const splashColourXpm;
extern const char* const* const splashMonoXpm;

#endif
