// mkdisc: makes a sample disc directory from a manifest and Type 1 fonts,
// in the PFB layout or the Macintosh layout that the catalog program reads.
//
//   mkdisc [--layout pfb|mac] [--fonts DIR] [--afm DIR] MANIFEST OUTDIR
#include "DiscWriter.h"
#include "Manifest.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage()
{
    fprintf(stderr, "usage: mkdisc [--layout pfb|mac] [--fonts DIR] [--afm DIR] MANIFEST OUTDIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    DiscLayout layout = DiscLayout::Pfb;
    DiscSources sources{"/usr/share/fonts/X11/Type1", "/usr/share/fonts/type1/urw-base35"};
    int i = 1;
    for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
        std::string option = argv[i], value = argv[i + 1];
        if (option == "--layout" && (value == "pfb" || value == "mac"))
            layout = value == "pfb" ? DiscLayout::Pfb : DiscLayout::Macintosh;
        else if (option == "--fonts")
            sources.fontDir = value;
        else if (option == "--afm")
            sources.afmDir = value;
        else
            return usage();
    }
    if (argc - i != 2)
        return usage();

    Manifest manifest;
    std::string error;
    if (!ReadManifest(argv[i], &manifest, &error) ||
        !WriteDisc(manifest, layout, sources, argv[i + 1], &error)) {
        fprintf(stderr, "mkdisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
