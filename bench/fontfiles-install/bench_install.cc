// Installing all the sample disc's fonts into an empty fonts directory
// (conversion to PFA, metrics, progress dialog, syncs), against `cp -r` of
// the same PFB and AFM bytes in the same run.
#include "BenchFiles.h"
#include "CatalogInstallDialogs.h"
#include "CatalogReader.h"
#include "Harness.h"
#include "InstallCatalog.h"
#include "InstallHost.h"
#include "InstallProgress.h"

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int kRounds = 3;

std::string DiscOf(const char* program)
{
    char resolved[PATH_MAX];
    if (!realpath(program, resolved)) {
        perror(program);
        exit(1);
    }
    std::string dir = resolved;
    return dir.substr(0, dir.rfind('/')) + "/../disc";
}

void OpenCatalog(const std::string& disc)
{
    CatalogClose();
    int fd = open((disc + "/cdr0m.des").c_str(), O_RDONLY);
    if (fd < 0 || CatalogOpen(fd, 0) == CD_NULL) {
        fprintf(stderr, "cannot open the catalog of %s (make the sample disc first)\n", disc.c_str());
        exit(1);
    }
    close(fd);
}

std::vector<uint16_t> FontItems()
{
    std::vector<uint16_t> items;
    CatalogStartPass();
    for (uint16_t node; (node = CatalogNextNode()) < CD_NULL;) {
        CDInfo info;
        if (CatalogNodeInfo(node, &info) == 0 && info.WhatAmI == CD_ITEM && info.type == CD_TYPE_FONT)
            items.push_back(node);
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    std::string disc = DiscOf(argv[0]);
    // Never the user's screen: a server of the benchmark's own.
    harness::PrivateXvfb xvfb;
    if (!xvfb.started())
        return 1;
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    XtAppContext app;
    Widget top = XtOpenApplication(&app, "BenchInstall", nullptr, 0, &argc, argv, nullptr,
                                   applicationShellWidgetClass, nullptr, 0);
    XtRealizeWidget(top);
    SetFirstItemPauseSeconds(0);
    InstallHost host = CatalogInstallHost("", "", &CatalogInstallDialogs, top);

    std::string scratch = MakeScratchDirectory("install");
    std::string fonts = scratch + "/psres";
    std::string software = scratch + "/software";
    std::string copy = scratch + "/copy";
    OpenCatalog(disc);
    std::vector<uint16_t> items = FontItems();

    int failures = 0;
    double install = BestMilliseconds(
        kRounds,
        [&] {
            RemoveTree(fonts);
            mkdir(fonts.c_str(), 0755);
            mkdir((fonts + "/fonts").c_str(), 0755);
            OpenCatalog(disc);  // no item is marked installed yet
            set_count(0);
            set_total(static_cast<int>(items.size()));
        },
        [&] {
            for (uint16_t node : items) {
                int complete = 0, cancelled = 0, fontsDone = 0, softwareDone = 0;
                char* message = nullptr;
                if (!InstallCatalogObject(node, disc.c_str(), fonts.c_str(), software.c_str(),
                                          &complete, &message, &cancelled, 1, &host, &fontsDone,
                                          &softwareDone)) {
                    fprintf(stderr, "install failed: %s\n", message ? message : "");
                    ++failures;
                }
                free(message);
            }
        });
    double cp = BestMilliseconds(
        kRounds, [&] { RemoveTree(copy); },
        [&] {
            if (Run("cp -r " + Quote(disc + "/data/fonts") + " " + Quote(copy)) != 0)
                ++failures;
        });

    printf("install of %zu disc fonts into an empty F: %.1f ms (best of %d)\n", items.size(),
           install, kRounds);
    printf("cp -r of the same PFB and AFM files:        %.1f ms (best of %d)\n", cp, kRounds);
    printf("ratio install / cp -r: %.1f\n", install / cp);
    RemoveTree(scratch);
    return failures == 0 ? 0 : 1;
}
