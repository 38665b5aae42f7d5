// Listing every FontOutline of a PSres.upr that describes 10,000 fonts.
// - In a fresh process: listpsres (the library's reader as a program that
//   prints each outline's name and file) against cat of the same file, and
//   against awk printing the file's FontOutline section.
// - Warm, in-process: ListPSResourceFiles, from a database emptied before
//   each round, against reading the same bytes into memory.
#include "BenchKit.h"
#include "PSResource.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kFonts = 10000;

// The layout a resource tool writes for an installed-font directory: AFM
// files first, then outlines, then families of four faces.
std::string DatabaseText()
{
    auto font = [](int i) {
        return "VorelSample" + std::to_string(i / 4) + "-Face" + std::to_string(i % 4);
    };
    std::string text =
        "PS-Resources-1.0\nFontAFM\nFontOutline\nFontFamily\n.\n//usr/local/share/psres\nFontAFM\n";
    for (int i = 0; i < kFonts; i++)
        text += font(i) + "=fonts/" + font(i) + ".font/" + font(i) + ".afm\n";
    text += ".\nFontOutline\n";
    for (int i = 0; i < kFonts; i++)
        text += font(i) + "=fonts/" + font(i) + ".font/" + font(i) + ".pfa\n";
    text += ".\nFontFamily\n";
    for (int f = 0; f < kFonts / 4; f++) {
        text += "VorelSample" + std::to_string(f) + "=";
        for (int i = 0; i < 4; i++)
            text += std::string(i ? "," : "") + "Face" + std::to_string(i) + "," + font(4 * f + i);
        text += "\n";
    }
    return text + ".\n";
}

// The FontOutline section's lines, past the header (which names the type
// too), each file joined to the directory of the "//" line as the reader
// joins them.
const char kOutlineSection[] = "$0 == \".\" { if (s) exit; b = 1; next } "
                               "b && !s && substr($0, 1, 2) == \"//\" { d = substr($0, 2) \"/\"; next } "
                               "b && $0 == \"FontOutline\" { s = 1; next } "
                               "s { i = index($0, \"=\"); print substr($0, 1, i) d substr($0, i + 1) }";

} // namespace

int main()
{
    using namespace bench;
    ScratchDirectory scratch("psres");
    const std::string dir = scratch.path();
    const std::string upr = dir + "/PSres.upr";
    WriteFile(upr, DatabaseText());
    const std::string lister = BuiltProgram("listpsres");

    const std::string listed = dir + "/listed.txt", section = dir + "/section.txt";
    MustRun({lister, dir}, listed);
    MustRun({"awk", kOutlineSection, upr}, section);
    std::string text = ReadFile(listed);
    if (text != ReadFile(section) || std::count(text.begin(), text.end(), '\n') != kFonts)
        Fail("listpsres and awk do not list the same 10,000 outlines");
    unlink(listed.c_str());
    unlink(section.c_str());

    Side ours = {"listpsres", [&] { MustRun({lister, dir}); }};
    Comparison cat("PSres.upr of 10,000 fonts listed in a fresh process", ours,
                   {"cat of the file", [&] { MustRun({"cat", upr}); }}, 1.5);
    cat.run(25);
    cat.report("listpsres reads the header, the AFM section it skips and the outlines, and "
               "prints 10,000 lines; cat copies the file's bytes");

    Comparison awk("PSres.upr of 10,000 fonts listed in a fresh process, against awk", ours,
                   {"awk printing the FontOutline section",
                    [&] { MustRun({"awk", kOutlineSection, upr}); }});
    awk.run(25);
    awk.report();

    int count = 0;
    Comparison warm("PSres.upr of 10,000 fonts listed warm in-process",
                    {"ListPSResourceFiles",
                     [&] {
                         char **names, **files;
                         count = ListPSResourceFiles(dir.c_str(), nullptr, PSResFontOutline,
                                                     nullptr, &names, &files);
                         if (count > 0) {
                             PSResFree(names);
                             PSResFree(files);
                         }
                     },
                     [] { FreePSResourceStorage(1); }},
                    {"read into memory", [&] { ReadFile(upr); }});
    warm.run(31, 3);
    FreePSResourceStorage(1);
    if (count != kFonts)
        Fail("listed " + std::to_string(count) + " outlines, not " + std::to_string(kFonts));
    warm.report("the database is emptied before each round, untimed");
    return 0;
}
