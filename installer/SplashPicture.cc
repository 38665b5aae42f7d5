// The splash picture; pictures/make_pictures.py makes it from kernwright_splash.ps.
#include "SplashPicture.h"

#include "kernwright_splash.xpm"

const char* const* const kernwright_splash_xpm = kernwright_splash;
