// The install run's file work without its window: every font file named on
// the command line becomes a font package of the resource directory, then
// fonts.dir, fonts.alias and PSres.upr are made as after an install.
//
//   kwr-install-fonts ROOT DESTINATION FONT...
//
// ROOT holds bin/makepsres. What would be asked or shown goes to standard
// error; the exit status is 1 when a font failed.
#include "FontNames.h"
#include "FontPackage.h"
#include "FontsDirFile.h"
#include "InstallHost.h"
#include "InstallerData.h"
#include "MakepsresRunner.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

void report(void*, const char* text)
{
    fprintf(stderr, "%s\n", text);
}
int refuse(void*, const char*)
{
    return 0;
}
int skip(void*, const char*)
{
    return 3;
}
void nothing(void*) {}
const InstallDialogProcs kDialogs = {report, report, refuse, skip, report, nothing, nothing};

int keep(void*, const char* fontName, const char*)
{
    fprintf(stderr, "%s is installed already\n", fontName);
    return OVERWRITE_SKIP;
}
void linkFailed(void*, const char* link, const char*, int)
{
    fprintf(stderr, "cannot link %s\n", link);
}
const PackageQuestions kQuestions = {nullptr, keep, linkFailed};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s ROOT DESTINATION FONT...\n", argv[0]);
        return 2;
    }
    std::string destination = argv[2];
    mkdir(destination.c_str(), 0755);
    mkdir((destination + "/fonts").c_str(), 0755);
    InstallerTexts texts = {nullptr, nullptr, nullptr, nullptr};
    InstallHost host = InstallerInstallHost(argv[1], "", texts, &kDialogs, nullptr);
    // The pause that lets a user's file system settle is no part of the work measured.
    SetMakepsresSettleSeconds(0);

    int failed = 0;
    if (!create_reserve_file(destination.c_str(), argc - 3))
        return 1;
    PackageRun run;
    run.fontsDirectory = destination + "/fonts";
    run.installType = INSTALL_UNIX;
    run.questions = &kQuestions;
    for (int i = 3; i < argc; i++) {
        const char* fontName = FindFontNameInPfb(argv[i]);
        if (!fontName) {
            fprintf(stderr, "%s: no FontName\n", argv[i]);
            failed = 1;
            continue;
        }
        std::string name = fontName;
        FontFileEntry entry = {nullptr, argv[i], &name[0], FONTFILE_PFB};
        std::string failing, reason;
        if (InstallFontPackage(&run, &entry, &failing, &reason) == PackageResult::Failed) {
            fprintf(stderr, "%s: %s\n", failing.c_str(), reason.c_str());
            failed = 1;
        }
    }
    MakeFontsDir(&host, destination.c_str());
    do_makepsres(&host, destination.c_str());
    return failed;
}
