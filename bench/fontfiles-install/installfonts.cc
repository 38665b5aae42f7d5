// installfonts DISC DESTINATION: installs every font item of the disc's
// catalog into DESTINATION (a font package each, under DESTINATION/fonts)
// and writes fonts.dir and fonts.alias, through the catalog program's own
// install code and host, with no window. The one-second pause the catalog
// program makes after the first item, so that its progress dialog is seen,
// is left out.
#include "CatalogReader.h"
#include "ConsoleDialogs.h"
#include "FontsDirFile.h"
#include "InstallCatalog.h"
#include "InstallHost.h"
#include "InstallProgress.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: installfonts DISC DESTINATION\n");
        return 2;
    }
    std::string disc = argv[1], destination = argv[2];
    std::string description = disc + "/cdr0m.des";
    int fd = open(description.c_str(), O_RDONLY);
    if (fd < 0 || CatalogOpen(fd, 0) == CD_NULL) {
        fprintf(stderr, "installfonts: cannot open the catalog %s\n", description.c_str());
        return 1;
    }
    close(fd);

    std::vector<uint16_t> items;
    CatalogStartPass();
    for (uint16_t node; (node = CatalogNextNode()) != CD_NULL;) {
        CDInfo info;
        if (CatalogNodeInfo(node, &info) == 0 && info.WhatAmI == CD_ITEM && info.type == CD_TYPE_FONT)
            items.push_back(node);
    }

    InstallHost host = CatalogInstallHost(disc.c_str(), "", &kConsoleDialogs, nullptr);
    SetFirstItemPauseSeconds(0);
    set_count(0);
    set_total(static_cast<int>(items.size()));
    int fontsInstalled = 0, softwareInstalled = 0;
    for (uint16_t node : items) {
        int complete = 0, cancelled = 0;
        char* message = nullptr;
        if (!InstallCatalogObject(node, disc.c_str(), destination.c_str(), destination.c_str(),
                                  &complete, &message, &cancelled, 1, &host, &fontsInstalled,
                                  &softwareInstalled)) {
            fprintf(stderr, "installfonts: %s\n", message ? message : "an item failed");
            free(message);
            return 1;
        }
        free(message);
    }
    if (fontsInstalled)
        MakeFontsDir(&host, destination.c_str());
    printf("%zu\n", items.size());
    return 0;
}
