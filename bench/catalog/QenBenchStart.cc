#include "QenBenchStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Harness.h"
#include "QenApp.h"
#include "SplashScreen.h"
#include "UserContext.h"

namespace fs = std::filesystem;

void StartQenForBench(const std::string& scratch, const std::string& disc, char* program)
{
    std::string qenDir = scratch + "/home/.QEN";
    std::error_code error;
    fs::create_directories(qenDir, error);
    fs::create_directories(scratch + "/root/var/tmp", error);
    fs::create_directories(scratch + "/root/usr/share", error);
    // The disc's description as the first run keeps it, and the version
    // that run recorded.
    fs::copy_file(disc + "/cdr0m.des", qenDir + "/cdrom.des", error);
    FILE* preferences = fopen((qenDir + "/preferences").c_str(), "w");
    if (error || !preferences) {
        fprintf(stderr, "cannot make a qen user under %s for %s\n", scratch.c_str(), disc.c_str());
        exit(1);
    }
    fputs("*installedVersion: 4.1\n", preferences);
    fclose(preferences);

    SetUserContext(UserContextUnder(scratch + "/root", 1000, scratch + "/home"));
    // The toolkit keeps the command line for the life of the process.
    char* argv[] = {program, strdup("-mountDir"), strdup(disc.c_str()), nullptr};
    int argc = 3;
    theQenApp->initializeToolkit(&argc, argv);
    theQenApp->startUp();
    harness::processPending(theQenApp->appContext());
    theQenApp->splashScreen()->splashDown();
}
