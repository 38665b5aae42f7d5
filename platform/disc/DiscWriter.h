// Lays out a sample disc directory from a manifest.
#ifndef PLATFORM_DISC_DISCWRITER_H
#define PLATFORM_DISC_DISCWRITER_H

#include "Manifest.h"

#include <string>

enum class DiscLayout {
    Pfb,       // cdr0m.des and onlysets.txt, LF line ends
    Macintosh  // .cdrom.des and .onlysets, CR line ends
};

struct DiscSources {
    std::string fontDir;  // holds FONT.pfb for every font item
    std::string afmDir;   // holds FONT.afm for every font item
};

// Writes the disc into outDir (created when missing; files of the same
// names are replaced). False with a message on the first failure.
bool WriteDisc(const Manifest& manifest, DiscLayout layout, const DiscSources& sources,
               const std::string& outDir, std::string* error);

#endif
