// fonts.dir and fonts.alias for 350 fonts (each URW font ten times, under
// FontNames of their own, in PFA form): makefontsdir (the library's writer as
// a program of its own, over a resource directory of font packages) against
// what a user runs, mkfontscale then mkfontdir over the same files, and
// against a plain scan of the same files' headers for their FontName lines,
// the least that listing the fonts takes.
#include "BenchKit.h"
#include "PfaConversion.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kCopies = 10;

// Package i holds a URW font under the FontName "G<i>-<name>"; the flat
// directory holds the same file (a hard link) for the anchors, which do not
// descend into packages.
std::vector<std::string> MakePackages(const std::string& resourceDir, const std::string& flatDir)
{
    std::vector<std::string> flatFiles;
    std::string fontsDir = resourceDir + "/fonts";
    if (mkdir(fontsDir.c_str(), 0755) != 0)
        bench::Fail("cannot make " + fontsDir);
    std::string converted = flatDir + "/converted.pfa";
    int i = 0;
    for (const std::string& name : UrwFontNames()) {
        if (ConvertPfbToPfa(UrwPfbPath(name).c_str(), converted.c_str(), nullptr) !=
            PFA_END_REACHED)
            bench::Fail("cannot convert " + name);
        std::string text = bench::ReadFile(converted);
        std::string afm = bench::ReadFile(UrwAfmPath(name));
        size_t at = text.find("/FontName /" + name);
        if (at == std::string::npos)
            bench::Fail("no FontName in " + name);
        for (int copy = 0; copy < kCopies; ++copy, ++i) {
            std::string fontName = "G" + std::to_string(i) + "-" + name;
            std::string renamed = text;
            renamed.replace(at, 11 + name.size(), "/FontName /" + fontName);
            std::string package = fontsDir + "/" + fontName + ".font";
            if (mkdir(package.c_str(), 0755) != 0)
                bench::Fail("cannot make " + package);
            std::string pfa = package + "/" + fontName + ".pfa";
            bench::WriteFile(pfa, renamed);
            bench::WriteFile(package + "/" + fontName + ".afm", afm);
            flatFiles.push_back(flatDir + "/" + fontName + ".pfa");
            if (link(pfa.c_str(), flatFiles.back().c_str()) != 0)
                bench::Fail("cannot link " + pfa);
        }
    }
    unlink(converted.c_str());
    return flatFiles;
}

} // namespace

int main()
{
    using namespace bench;
    ScratchDirectory scratch("fontsdir");
    const std::string resourceDir = scratch.freshSubdirectory("psres");
    const std::string flatDir = scratch.freshSubdirectory("flat");
    const std::vector<std::string> flatFiles = MakePackages(resourceDir, flatDir);
    const std::string writer = BuiltProgram("makefontsdir");
    const int fonts = static_cast<int>(flatFiles.size());

    std::vector<std::string> grep = {"grep", "-a", "-h", "-m", "1", "^/FontName"};
    grep.insert(grep.end(), flatFiles.begin(), flatFiles.end());

    Side ours = {"makefontsdir", [&] { MustRun({writer, resourceDir}); }};
    Comparison user("fonts.dir for 350 fonts", ours,
                    {"mkfontscale, mkfontdir", [&] {
                         MustRun({"mkfontscale", flatDir});
                         MustRun({"mkfontdir", flatDir});
                     }});
    user.run(7);
    user.report("makefontsdir reads each font's header (FontName, Weight, isFixedPitch, Encoding), "
                "writes one name a font to fonts.dir and fonts.alias and syncs both; mkfontscale "
                "opens every font with FreeType and reads every glyph to learn the encodings it "
                "covers, writes fonts.scale with a line for each of them, and mkfontdir scans the "
                "directory again for fonts.dir; they sync nothing and write no fonts.alias");

    Comparison scan("fonts.dir for 350 fonts, against a header scan", ours,
                    {"grep of the FontName lines", [&] { MustRun(grep); }});
    scan.run(15);
    scan.report("grep stops at the first /FontName line of each file and writes nothing to disk: "
                "the least that listing the fonts takes");

    std::string fontsDir = ReadFile(resourceDir + "/fonts.dir");
    if (fontsDir.compare(0, fontsDir.find('\n'), std::to_string(fonts)) != 0)
        Fail("fonts.dir does not list the " + std::to_string(fonts) + " fonts");
    return 0;
}
