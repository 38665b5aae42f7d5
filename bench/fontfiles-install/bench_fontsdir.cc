// fonts.dir and fonts.alias for 2,000 font packages, against Debian's
// mkfontscale over the same font files in the same run.
#include "BenchFiles.h"
#include "FontsDirFile.h"
#include "InstallHost.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kPackages = 2000;

// Nothing here asks; whatever the writer reports goes to standard error.
void Report(void*, const char* text) { fprintf(stderr, "%s\n", text); }
int Refuse(void*, const char*) { return 0; }
int Skip(void*, const char*) { return 3; }
void Nothing(void*) {}
const InstallDialogProcs kReportingDialogs = {Report, Report, Refuse, Skip,
                                              Report, Nothing, Nothing};
const int kRounds = 3;

// The URW fonts in PFA form, made once with t1utils.
std::vector<std::pair<std::string, std::string>> UrwPfaTexts(const std::string& scratch)
{
    std::vector<std::pair<std::string, std::string>> fonts;
    for (const std::string& name : UrwFontNames()) {
        std::string pfa = scratch + "/" + name + ".pfa";
        if (Run("t1ascii " + Quote(UrwPfbPath(name)) + " " + Quote(pfa)) != 0) {
            fprintf(stderr, "t1ascii failed on %s\n", name.c_str());
            exit(1);
        }
        fonts.emplace_back(name, ReadFile(pfa));
        unlink(pfa.c_str());
    }
    return fonts;
}

// Package i holds URW font i % 35 under the FontName "G<i>-<name>"; the
// flat directory holds the same file for mkfontscale, which does not
// descend into packages.
void MakePackages(const std::string& resourceDir, const std::string& flatDir,
                  const std::vector<std::pair<std::string, std::string>>& fonts)
{
    mkdir((resourceDir + "/fonts").c_str(), 0755);
    for (int i = 0; i < kPackages; ++i) {
        const auto& [name, text] = fonts[static_cast<size_t>(i) % fonts.size()];
        std::string fontName = "G" + std::to_string(i) + "-" + name;
        std::string renamed = text;
        size_t at = renamed.find("/FontName /" + name);
        if (at != std::string::npos)
            renamed.replace(at, 11 + name.size(), "/FontName /" + fontName);
        std::string package = resourceDir + "/fonts/" + fontName + ".font";
        mkdir(package.c_str(), 0755);
        std::string pfa = package + "/" + fontName + ".pfa";
        WriteFile(pfa, renamed);
        WriteFile(package + "/" + fontName + ".afm", ReadFile(UrwAfmPath(name)));
        if (link(pfa.c_str(), (flatDir + "/" + fontName + ".pfa").c_str()) != 0) {
            perror("link");
            exit(1);
        }
    }
}

} // namespace

int main()
{
    std::string scratch = MakeScratchDirectory("fontsdir");
    std::string resourceDir = scratch + "/psres";
    std::string flatDir = scratch + "/flat";
    mkdir(resourceDir.c_str(), 0755);
    mkdir(flatDir.c_str(), 0755);

    auto fonts = UrwPfaTexts(scratch);
    if (fonts.empty()) {
        fprintf(stderr, "no URW fonts found\n");
        return 1;
    }
    MakePackages(resourceDir, flatDir, fonts);

    InstallerTexts texts = {"Error processing", "", nullptr, "Out of memory"};
    InstallHost host = InstallerInstallHost("", "", texts, &kReportingDialogs, nullptr);
    auto nothing = [] {};
    double ours = BestMilliseconds(kRounds, nothing, [&] { MakeFontsDir(&host, resourceDir.c_str()); });
    double theirs = BestMilliseconds(kRounds, nothing, [&] {
        if (Run("mkfontscale " + Quote(flatDir)) != 0) {
            fprintf(stderr, "mkfontscale failed\n");
            exit(1);
        }
    });

    std::string fontsDir = ReadFile(resourceDir + "/fonts.dir");
    long lines = std::count(fontsDir.begin(), fontsDir.end(), '\n');
    printf("MakeFontsDir over %d font packages (%ld lines): %.1f ms (best of %d)\n", kPackages,
           lines - 1, ours, kRounds);
    printf("mkfontscale over the same %d fonts:          %.1f ms (best of %d)\n", kPackages, theirs,
           kRounds);
    printf("ratio MakeFontsDir / mkfontscale: %.2f\n", ours / theirs);
    RemoveTree(scratch);
    return lines - 1 == kPackages ? 0 : 1;
}
