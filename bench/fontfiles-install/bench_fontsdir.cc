// fonts.dir and fonts.alias for 350 fonts (each URW font ten times, under
// FontNames of their own, in PFA form): makefontsdir (the library's writer as
// a program of its own, over a resource directory of font packages) against
// what a user runs, mkfontscale then mkfontdir over the same files, and
// against a plain scan of the same files' headers for their FontName lines,
// the least that listing the fonts takes.
//
// Then at scale, 4,000 to 20,000 font packages: makefontsdir against grep
// over the same files, with the exponent of makefontsdir's growth (1.0 is
// linear). These packages hold the clear-text head of a URW font, all that
// either side reads, so that 20,000 of them fit a scratch directory.
#include "BenchKit.h"
#include "PfaConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

const int kCopies = 10;
const int kScaleSizes[] = {4000, 10000, 20000};
const int kScaleRounds = 5;
const double kScaleGoal = 2.0;  // at the largest size

// The PFA form of a URW font, and where its FontName stands in it.
struct Converted {
    std::string name, text;
    size_t at;
};

// Every URW font converted; `headOnly` keeps its text up to the eexec line.
std::vector<Converted> ConvertedUrwFonts(const std::string& scratch, bool headOnly)
{
    std::vector<Converted> fonts;
    std::string converted = scratch + "/converted.pfa";
    for (const std::string& name : UrwFontNames()) {
        if (ConvertPfbToPfa(UrwPfbPath(name).c_str(), converted.c_str(), nullptr) !=
            PFA_END_REACHED)
            bench::Fail("cannot convert " + name);
        std::string text = bench::ReadFile(converted);
        if (headOnly) {
            const std::string eexec = "currentfile eexec\n";
            size_t end = text.find(eexec);
            if (end == std::string::npos)
                bench::Fail("no eexec line in " + name);
            text.erase(end + eexec.size());
        }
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
    for (const Converted& font : ConvertedUrwFonts(flatDir, false)) {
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

void CheckCount(const std::string& resourceDir, size_t fonts)
{
    std::string fontsDir = bench::ReadFile(resourceDir + "/fonts.dir");
    if (fontsDir.compare(0, fontsDir.find('\n'), std::to_string(fonts)) != 0)
        bench::Fail("fonts.dir does not list the " + std::to_string(fonts) + " fonts");
}

// How the time grows with the count: the slope of log time over log count.
double GrowthExponent(double fromCount, double fromMs, double toCount, double toMs)
{
    return std::log(toMs / fromMs) / std::log(toCount / fromCount);
}

void CompareAtScale(const bench::ScratchDirectory& scratch, const std::string& writer)
{
    using namespace bench;
    const std::vector<Converted> heads = ConvertedUrwFonts(scratch.path(), true);
    double firstMedian = 0;
    for (int count : kScaleSizes) {
        const std::string resourceDir = scratch.freshSubdirectory("scale");
        MakeFontsDirectory(resourceDir);
        for (int i = 0; i < count; ++i) {
            const Converted& font = heads[static_cast<size_t>(i) % heads.size()];
            WritePackage(resourceDir, font, "S" + std::to_string(i) + "-" + font.name);
        }
        Side ours = {"makefontsdir", [&] { MustRun({writer, resourceDir}); }};
        Side grep = {"grep of the FontName lines", [&] {
                         MustRun({"grep", "-r", "-a", "-h", "-m", "1", "--include=*.pfa",
                                  "^/FontName", resourceDir + "/fonts"});
                     }};
        // Timed here, so that the growth is known before the row is named.
        std::vector<std::pair<double, double>> pairs;
        std::vector<double> oursMs;
        for (int round = 0; round <= kScaleRounds; ++round) {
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

        double median = FiguresOf(oursMs).median;
        std::string task =
            "fonts.dir for " + std::to_string(count) + " fonts, against a header scan";
        if (count == kScaleSizes[0]) {
            firstMedian = median;
        } else {
            char growth[96];
            snprintf(growth, sizeof growth, " (growth exponent %.2f from %d fonts)",
                     GrowthExponent(kScaleSizes[0], firstMedian, count, median), kScaleSizes[0]);
            task += growth;
        }
        bool largest = count == kScaleSizes[std::size(kScaleSizes) - 1];
        Comparison scale(task, ours, grep, largest ? kScaleGoal : 0);
        for (const auto& [o, a] : pairs)
            scale.add(o, a);
        scale.report("both read every package's PFA file below fonts/ (here the clear-text head "
                     "of a URW font); makefontsdir also writes and syncs fonts.dir and "
                     "fonts.alias. An exponent of 1.0 is linear growth");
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
    const std::string writer = BuiltProgram("makefontsdir");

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
    CheckCount(resourceDir, flatFiles.size());

    CompareAtScale(scratch, writer);
    return 0;
}
