// Writes a resource set as a .upr file that the resource library reads.
#ifndef MAKEPSRES_UPRWRITER_H
#define MAKEPSRES_UPRWRITER_H

#include "ResourceScan.h"

#include <string>

// The whole file text. Entries holding a control byte, which no entry can
// carry, are not written (the scan leaves them out, saying so); the
// directory must hold none. `directory` (absolute) becomes the directory line, so
// the file keeps naming the right files when it is copied elsewhere.
std::string FormatUpr(const ResourceSet& resources, const std::string& directory);

#endif
