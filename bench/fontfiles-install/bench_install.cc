// Installing the sample disc's 35 fonts, with fonts.dir and fonts.alias:
// installfonts (the catalog program's install code and host as a program of
// its own: each font item converted to PFA in a font package with its AFM
// file, then fonts.dir and fonts.alias; without the catalog program's
// one-second pause after the first item, its progress dialog and its run of
// makepsres, which the rows' names say) against what a user does by hand
// with the same fonts: cp of the 35 PFB and AFM files, then mkfontscale and
// mkfontdir; and against the same with every file it wrote synced, as the
// install syncs. Both start from an empty destination, made before the
// timing.
#include "BenchKit.h"

namespace {

int LinesOf(const std::string& path)
{
    std::string text = bench::ReadFile(path);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

int main()
{
    using namespace bench;
    const std::string disc = SampleDisc();
    const std::string installer = BuiltProgram("installfonts");
    ScratchDirectory scratch("install");
    std::string oursDir, theirsDir;

    std::vector<std::string> copy = {"cp"};
    for (const std::string& font : UrwFontNames()) {
        copy.push_back(UrwPfbPath(font));
        copy.push_back(UrwAfmPath(font));
    }
    const size_t destinationArgument = copy.size();
    copy.push_back("");

    Side ours = {"installfonts", [&] { MustRun({installer, disc, oursDir}); },
                 [&] {
                     oursDir = scratch.freshSubdirectory("ours");
                     scratch.freshSubdirectory("ours/fonts");
                 }};
    auto byHand = [&] {
        MustRun(copy);
        MustRun({"mkfontscale", theirsDir});
        MustRun({"mkfontdir", theirsDir});
    };
    auto freshTheirs = [&] {
        theirsDir = scratch.freshSubdirectory("theirs");
        copy[destinationArgument] = theirsDir;
    };

    Comparison install("Install engine alone (no pause, progress dialog or makepsres): the sample "
                       "disc's 35 fonts with fonts.dir",
                       ours, {"cp, mkfontscale, mkfontdir", byHand, freshTheirs}, 0.8);
    install.run(11);
    if (LinesOf(oursDir + "/fonts.dir") != 36 || LinesOf(oursDir + "/fonts.alias") != 35)
        Fail("the install did not list the 35 fonts in fonts.dir and fonts.alias");
    if (LinesOf(theirsDir + "/fonts.dir") < 36)
        Fail("mkfontdir did not list the fonts");
    install.report("the catalog program's one-second pause after the first item is left out, and "
                   "so are its progress dialog and makepsres; installfonts reads each font through "
                   "the catalog from the disc, converts it to PFA and syncs each file it keeps "
                   "and their folders; cp, mkfontscale and mkfontdir sync nothing");

    // The same by hand, with every file it wrote synced and then its folder,
    // as the install syncs what it keeps.
    std::vector<std::string> written = {"fonts.scale", "fonts.dir"};
    for (size_t i = 1; i < destinationArgument; ++i)
        written.push_back(copy[i].substr(copy[i].rfind('/') + 1));
    Comparison durable("Install engine alone (no pause, progress dialog or makepsres): the sample "
                       "disc's 35 fonts with fonts.dir, both synced",
                       ours,
                       {"cp, mkfontscale, mkfontdir, sync",
                        [&] {
                            byHand();
                            std::vector<std::string> sync = {"sync"};
                            for (const std::string& name : written)
                                sync.push_back(theirsDir + "/" + name);
                            sync.push_back(theirsDir);
                            MustRun(sync);
                        },
                        freshTheirs});
    durable.run(7);
    durable.report("sync writes each file cp, mkfontscale and mkfontdir made to the disk, then "
                   "their folder");
    return 0;
}
