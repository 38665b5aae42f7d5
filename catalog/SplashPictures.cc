// The splash pictures; pictures/make_pictures.py makes them from qen_splash.ps.
#include "SplashPictures.h"

#include "qen_splash_colour.xpm"
#include "qen_splash_mono.xpm"

const char* const* const splashColourXpm = qen_splash_colour;
const char* const* const splashMonoXpm = qen_splash_mono;
