// Installing the 35 URW fonts (PFB with their AFM files beside them) with the
// installer's engine, as a process (kwr-install-fonts: font packages in PFA,
// metrics, fonts.dir, fonts.alias and PSres.upr), against what a user would
// otherwise do for the X server: cp of the same files into the destination,
// then mkfontscale and mkfontdir on it. Each round starts both from an empty
// destination, made before the timing.
#include "BenchKit.h"

#include <unistd.h>

int main()
{
    using namespace bench;
    ScratchDirectory scratch("kwr-install");
    // The fonts as a user has them: PFB and AFM side by side.
    const std::string source = scratch.freshSubdirectory("source");
    const std::string root = scratch.freshSubdirectory("kw");
    scratch.freshSubdirectory("kw/bin");
    if (symlink(MAKEPSRES_TOOL, (root + "/bin/makepsres").c_str()) != 0)
        Fail("cannot link the makepsres tool into " + root);
    std::vector<std::string> engine = {INSTALL_FONTS_TOOL, root, ""};
    std::vector<std::string> copy = {"cp"};
    for (const std::string& font : UrwFontNames()) {
        std::string pfb = source + "/" + font + ".pfb", afm = source + "/" + font + ".afm";
        WriteFile(pfb, ReadFile(UrwPfbPath(font)));
        WriteFile(afm, ReadFile(UrwAfmPath(font)));
        engine.push_back(pfb);
        copy.push_back(pfb);
        copy.push_back(afm);
    }
    copy.push_back("");
    std::string oursDir, theirsDir;

    Comparison install(
        "Install of the 35 URW fonts with the installer's engine",
        {"kwr-install-fonts", [&] { MustRun(engine); },
         [&] {
             oursDir = scratch.freshSubdirectory("engine");
             engine[2] = oursDir;
         }},
        {"cp, mkfontscale, mkfontdir",
         [&] {
             MustRun(copy);
             MustRun({"mkfontscale", theirsDir});
             MustRun({"mkfontdir", theirsDir});
         },
         [&] {
             theirsDir = scratch.freshSubdirectory("copy");
             copy.back() = theirsDir;
         }});
    install.run(9);
    std::string fontsDir = ReadFile(oursDir + "/fonts.dir");
    if (fontsDir.compare(0, 3, "35\n") != 0)
        Fail("the engine's fonts.dir does not list the 35 fonts");
    install.report("kwr-install-fonts also runs makepsres for PSres.upr (its settle pause left "
                   "out); cp, mkfontscale and mkfontdir write no PFA, no fonts.alias and no "
                   "PSres.upr");
    return 0;
}
