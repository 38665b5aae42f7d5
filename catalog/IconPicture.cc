// The icon; pictures/make_pictures.py makes it from qen_icon.py.
#include "IconPicture.h"

#include "qen_icon.xpm"

const char* const* const qenIconXpm = qen_icon;
