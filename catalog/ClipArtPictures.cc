// The clip-art sets' pictures; pictures/make_pictures.py makes them from clipart.ps.
#include "ClipArt.h"

#include "clipart_animals.xpm"
#include "clipart_birds.xpm"
#include "clipart_borders.xpm"
#include "clipart_business.xpm"
#include "clipart_celebrat.xpm"
#include "clipart_flowers.xpm"
#include "clipart_food.xpm"
#include "clipart_shapes.xpm"
#include "clipart_maps.xpm"
#include "clipart_music.xpm"
#include "clipart_people.xpm"
#include "clipart_sports.xpm"
#include "clipart_transprt.xpm"
#include "clipart_weather.xpm"
#include "clipart_tools.xpm"

// FindClipArt compares the first column character for character, so a name must be spelled as
// callers pass it, and of two equal names the first row wins. The folder need not resemble the
// name, as the sampler in clipart/shapes shows. It takes no trailing slash, since ShowClipArt
// appends "/index.txt" to it.
const ClipArtPicture clipArtPictures[] = {
    {"Clip Art - Animals", "clipart/animals", clipart_animals},
    {"Clip Art - Birds", "clipart/birds", clipart_birds},
    {"Clip Art - Borders and Frames", "clipart/borders", clipart_borders},
    {"Clip Art - Business and Office", "clipart/business", clipart_business},
    {"Clip Art - Celebrations", "clipart/celebrat", clipart_celebrat},
    {"Clip Art - Flowers and Plants", "clipart/flowers", clipart_flowers},
    {"Clip Art - Food and Drink", "clipart/food", clipart_food},
    {"Vorel Clip Art Sampler", "clipart/shapes", clipart_shapes},
    {"Clip Art - Maps and Flags", "clipart/maps", clipart_maps},
    {"Clip Art - Music", "clipart/music", clipart_music},
    {"Clip Art - People at Work", "clipart/people", clipart_people},
    {"Clip Art - Sports and Games", "clipart/sports", clipart_sports},
    {"Clip Art - Transport", "clipart/transprt", clipart_transprt},
    {"Clip Art - Weather", "clipart/weather", clipart_weather},
    {"Clip Art - Tools and Technology", "clipart/tools", clipart_tools},
};

// Computed here because ClipArt.h declares the array without a size; the 15 rows give 15, and a
// new row is counted by itself. The extern declarations in that header give both constants
// external linkage, which a const lacks by default.
const int clipArtPictureCount = sizeof clipArtPictures / sizeof clipArtPictures[0];
