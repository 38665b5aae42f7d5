// fonts.dir and fonts.alias for 350 fonts (each URW font ten times, under
// FontNames of their own, in PFA form, each package with its AFM file):
// makefontsdir (the library's writer as a program of its own, over a
// resource directory of font packages) against what a user runs,
// mkfontscale then mkfontdir over the same files, and against grep of the
// same files' FontName lines, the least that listing the fonts takes.
//
// Then at scale, 2,000 to 20,000 font packages of whole fonts with their AFM
// files: makefontsdir against grep of the FontName lines of the same files
// into a file of its own, with the exponent of makefontsdir's growth (1.0
// is linear). Both outputs are checked to list every font. The tree grows
// from one size to the next, so that the largest (some 5 GB of PFA files)
// is written once; the AFM files are hard links to the URW ones, as nothing
// in the scan reads them.
#include "BenchKit.h"
#include "PfaConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

const int kCopies = 10;
const int kScaleSizes[] = {2000, 5000, 10000, 20000};
// More rounds where a round is short, so that the machine's other work
// moves the median less.
int ScaleRounds(int count)
{
    return count <= 2000 ? 11 : count <= 5000 ? 7 : 5;
}
const double kScaleGoal = 1.0;  // at every size

// The PFA form of a URW font, and where its FontName stands in it.
struct Converted {
    std::string name, text;
    size_t at;
};

// Every URW font converted, whole.
std::vector<Converted> ConvertedUrwFonts(const std::string& scratch)
{
    std::vector<Converted> fonts;
    std::string converted = scratch + "/converted.pfa";
    for (const std::string& name : UrwFontNames()) {
        if (ConvertPfbToPfa(UrwPfbPath(name).c_str(), converted.c_str(), nullptr) !=
            PFA_END_REACHED)
            bench::Fail("cannot convert " + name);
        std::string text = bench::ReadFile(converted);
        size_t at = text.find("/FontName /" + name);
        if (at == std::string::npos)
            bench::Fail("no FontName in " + name);
        fonts.push_back({name, text, at});
    }
    unlink(converted.c_str());
    return fonts;
}

// The package resourceDir/fonts/F.font of `font` renamed F; its PFA file.
std::string WritePackage(const std::string& resourceDir, const Converted& font,
                         const std::string& fontName)
{
    std::string renamed = font.text;
    renamed.replace(font.at, 11 + font.name.size(), "/FontName /" + fontName);
    std::string package = resourceDir + "/fonts/" + fontName + ".font";
    if (mkdir(package.c_str(), 0755) != 0)
        bench::Fail("cannot make " + package);
    std::string pfa = package + "/" + fontName + ".pfa";
    bench::WriteFile(pfa, renamed);
    return pfa;
}

void MakeFontsDirectory(const std::string& resourceDir)
{
    if (mkdir((resourceDir + "/fonts").c_str(), 0755) != 0)
        bench::Fail("cannot make " + resourceDir + "/fonts");
}

// Package i holds a URW font under the FontName "G<i>-<name>"; the flat
// directory holds the same file (a hard link) for the anchors, which do not
// descend into packages.
std::vector<std::string> MakePackages(const std::string& resourceDir, const std::string& flatDir)
{
    std::vector<std::string> flatFiles;
    MakeFontsDirectory(resourceDir);
    int i = 0;
    for (const Converted& font : ConvertedUrwFonts(flatDir)) {
        for (int copy = 0; copy < kCopies; ++copy, ++i) {
            std::string fontName = "G" + std::to_string(i) + "-" + font.name;
            std::string pfa = WritePackage(resourceDir, font, fontName);
            bench::WriteFile(pfa.substr(0, pfa.size() - 4) + ".afm",
                             bench::ReadFile(UrwAfmPath(font.name)));
            flatFiles.push_back(flatDir + "/" + fontName + ".pfa");
            if (link(pfa.c_str(), flatFiles.back().c_str()) != 0)
                bench::Fail("cannot link " + pfa);
        }
    }
    return flatFiles;
}

// The first line of fonts.dir gives the count, and as many lines follow.
void CheckCount(const std::string& resourceDir, size_t fonts)
{
    std::string fontsDir = bench::ReadFile(resourceDir + "/fonts.dir");
    size_t lines = static_cast<size_t>(std::count(fontsDir.begin(), fontsDir.end(), '\n'));
    if (fontsDir.compare(0, fontsDir.find('\n'), std::to_string(fonts)) != 0 || lines != fonts + 1)
        bench::Fail("fonts.dir does not list the " + std::to_string(fonts) + " fonts");
}

// grep's output: one FontName line a font.
void CheckGrep(const std::string& output, size_t fonts)
{
    std::string text = bench::ReadFile(output);
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) != fonts)
        bench::Fail("grep did not find the " + std::to_string(fonts) + " FontName lines");
}

// How the time grows with the count: the slope of log time over log count.
double GrowthExponent(double fromCount, double fromMs, double toCount, double toMs)
{
    return std::log(toMs / fromMs) / std::log(toCount / fromCount);
}

void CompareAtScale(const bench::ScratchDirectory& scratch, const std::string& writer)
{
    using namespace bench;
    const std::vector<Converted> fonts = ConvertedUrwFonts(scratch.path());
    const std::string resourceDir = scratch.freshSubdirectory("scale");
    const std::string grepOutput = scratch.path() + "/fontnames.txt";
    MakeFontsDirectory(resourceDir);
    double firstMedian = 0;
    int made = 0;
    for (int count : kScaleSizes) {
        for (; made < count; ++made) {
            const Converted& font = fonts[static_cast<size_t>(made) % fonts.size()];
            std::string pfa = WritePackage(resourceDir, font, "S" + std::to_string(made) + "-" + font.name);
            std::string afm = pfa.substr(0, pfa.size() - 4) + ".afm";
            if (link(UrwAfmPath(font.name).c_str(), afm.c_str()) != 0)
                WriteFile(afm, ReadFile(UrwAfmPath(font.name)));
        }
        // The same start for both sides: the new files on disk, so that
        // makefontsdir's sync of its two files does not wait for theirs.
        sync();
        Side ours = {"makefontsdir", [&] { MustRun({writer, resourceDir}); }};
        Side grep = {"grep of the FontName lines", [&] {
                         MustRun({"grep", "-r", "-a", "-h", "-m", "1", "--include=*.pfa",
                                  "^/FontName", resourceDir + "/fonts"},
                                 grepOutput);
                     }};
        // Timed here, so that the growth is known before the row is named.
        std::vector<std::pair<double, double>> pairs;
        std::vector<double> oursMs;
        for (int round = 0; round <= ScaleRounds(count); ++round) {
            double times[2];
            for (int side : {round % 2, 1 - round % 2}) {
                Clock::time_point start = Clock::now();
                (side == 0 ? ours : grep).work();
                times[side] = MillisecondsSince(start);
            }
            if (round > 0) {
                pairs.emplace_back(times[0], times[1]);
                oursMs.push_back(times[0]);
            }
        }
        CheckCount(resourceDir, static_cast<size_t>(count));
        CheckGrep(grepOutput, static_cast<size_t>(count));

        double median = FiguresOf(oursMs).median;
        std::string task = "fonts.dir for " + std::to_string(count) + " whole fonts, against grep";
        if (count == kScaleSizes[0]) {
            firstMedian = median;
        } else {
            char growth[96];
            snprintf(growth, sizeof growth, " (growth exponent %.2f from %d fonts)",
                     GrowthExponent(kScaleSizes[0], firstMedian, count, median), kScaleSizes[0]);
            task += growth;
        }
        Comparison scale(task, ours, grep, kScaleGoal);
        for (const auto& [o, a] : pairs)
            scale.add(o, a);
        scale.report("both read every package's PFA file below fonts/ (a whole URW font; an AFM "
                     "file beside it) as far as they need; makefontsdir also reads the keys of "
                     "each X name, writes and syncs fonts.dir and fonts.alias, grep writes its "
                     "lines to a file. An exponent of 1.0 is linear growth");
    }
}

} // namespace

int main()
{
    using namespace bench;
    ScratchDirectory scratch("fontsdir");
    const std::string resourceDir = scratch.freshSubdirectory("psres");
    const std::string flatDir = scratch.freshSubdirectory("flat");
    const std::vector<std::string> flatFiles = MakePackages(resourceDir, flatDir);
    sync();  // the files on disk before either side runs
    const std::string writer = BuiltProgram("makefontsdir");

    std::vector<std::string> grep = {"grep", "-a", "-h", "-m", "1", "^/FontName"};
    grep.insert(grep.end(), flatFiles.begin(), flatFiles.end());
    const std::string grepOutput = scratch.path() + "/fontnames.txt";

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

    Comparison scan("fonts.dir for 350 whole fonts, against grep", ours,
                    {"grep of the FontName lines", [&] { MustRun(grep, grepOutput); }});
    scan.run(15);
    scan.report("grep stops at the first /FontName line of each file and writes the lines to a "
                "file: the least that listing the fonts takes");
    CheckCount(resourceDir, flatFiles.size());
    CheckGrep(grepOutput, flatFiles.size());

    CompareAtScale(scratch, writer);
    return 0;
}
