// Installing the sample disc's 35 fonts, with fonts.dir and fonts.alias:
// installfonts (the catalog program's install code and host as a program of
// its own: each font item converted to PFA in a font package with its AFM
// file, then fonts.dir and fonts.alias) against what a user does by hand
// with the same fonts: cp of the 35 PFB and AFM files, then mkfontscale and
// mkfontdir. Both start from an empty destination, made before the timing.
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
    std::string ours, theirs;

    std::vector<std::string> copy = {"cp"};
    for (const std::string& font : UrwFontNames()) {
        copy.push_back(UrwPfb(font));
        copy.push_back(UrwAfm(font));
    }
    const size_t destinationArgument = copy.size();
    copy.push_back("");

    Comparison install(
        "Install of the sample disc's 35 fonts with fonts.dir",
        {"installfonts", [&] { MustRun({installer, disc, ours}); },
         [&] {
             ours = scratch.freshSubdirectory("ours");
             scratch.freshSubdirectory("ours/fonts");
         }},
        {"cp, mkfontscale, mkfontdir",
         [&] {
             MustRun(copy);
             MustRun({"mkfontscale", theirs});
             MustRun({"mkfontdir", theirs});
         },
         [&] {
             theirs = scratch.freshSubdirectory("theirs");
             copy[destinationArgument] = theirs;
         }},
        0.8);
    install.run(11);

    if (LinesOf(ours + "/fonts.dir") != 36 || LinesOf(ours + "/fonts.alias") != 35)
        Fail("the install did not list the 35 fonts in fonts.dir and fonts.alias");
    if (LinesOf(theirs + "/fonts.dir") < 36)
        Fail("mkfontdir did not list the fonts");
    install.report("the catalog program's one-second pause after the first item is left out, and "
                   "so are its progress dialog and makepsres; installfonts reads the fonts through "
                   "the catalog from the disc (PFB after a lead-in), converts them to PFA and "
                   "syncs what it writes; cp, mkfontscale and mkfontdir sync nothing");
    return 0;
}
