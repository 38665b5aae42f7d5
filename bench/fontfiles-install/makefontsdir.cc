// makefontsdir DIRECTORY: writes DIRECTORY/fonts.dir and fonts.alias for the
// font packages under DIRECTORY/fonts, as the catalog program does after an
// install, so that the benchmark can time it against mkfontscale and
// mkfontdir.
#include "ConsoleDialogs.h"
#include "FontsDirFile.h"
#include "InstallHost.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: makefontsdir DIRECTORY\n");
        return 2;
    }
    InstallHost host = CatalogInstallHost("", "", &kConsoleDialogs, nullptr);
    MakeFontsDir(&host, argv[1]);
    return 0;
}
