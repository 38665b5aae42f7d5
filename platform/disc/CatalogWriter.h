// Writes a catalog description in the format the catalog reader reads
// (fontfiles/CatalogFormat.txt).
#ifndef PLATFORM_DISC_CATALOGWRITER_H
#define PLATFORM_DISC_CATALOGWRITER_H

#include "Manifest.h"

#include <string>
#include <vector>

// lineEnd is "\n" for the PFB layout, "\r" for the Macintosh layout.
std::string CatalogDescriptionText(const std::vector<DiscNode>& nodes, const char* lineEnd);

#endif
