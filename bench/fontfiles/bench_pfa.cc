// PFB to PFA over the 35 URW fonts.
// - A process a font: pfbtopfa (the library's converter as a program that
//   links nothing else) against t1ascii, both started the same way.
// - In-process: ConvertPfbToPfa against copying the same PFB bytes from
//   file to file, the least any conversion has to do.
#include "BenchKit.h"
#include "PfaConversion.h"

#include <cstdio>

namespace {

void CopyBytes(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    FILE* out = fopen(to.c_str(), "wb");
    if (!in || !out)
        bench::Fail("cannot copy " + from);
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        if (fwrite(buffer, 1, n, out) != n)
            bench::Fail("cannot write " + to);
    fclose(in);
    if (fclose(out) != 0)
        bench::Fail("cannot write " + to);
}

} // namespace

int main()
{
    using namespace bench;
    ScratchDirectory scratch("pfa");
    const std::string out = scratch.path() + "/out.pfa";
    const std::string converter = BuiltProgram("pfbtopfa");
    const std::vector<std::string>& fonts = UrwFontNames();

    // A run that converted nothing must not pass for a fast conversion.
    const std::string notPfb = scratch.path() + "/not.pfb";
    WriteFile(notPfb, "%!FontType1-1.0: not in PFB form\n");
    if (RunProgram({converter, notPfb, out}))
        Fail("pfbtopfa took a file that is not a PFB for a converted font");

    Comparison processes(
        "PFB to PFA, 35 URW fonts, a process a font",
        {"pfbtopfa", [&] {
             for (const std::string& font : fonts)
                 MustRun({converter, UrwPfbPath(font), out});
         }},
        {"t1ascii", [&] {
             for (const std::string& font : fonts)
                 MustRun({"t1ascii", UrwPfbPath(font), out});
         }},
        0.7);
    processes.run(21);
    processes.report("both programs write the PFA to a file; pfbtopfa links only the font-file "
                     "library and the C library");

    Comparison inProcess(
        "PFB to PFA, 35 URW fonts, in-process",
        {"ConvertPfbToPfa", [&] {
             for (const std::string& font : fonts)
                 if (ConvertPfbToPfa(UrwPfbPath(font).c_str(), out.c_str(), nullptr) != PFA_END_REACHED)
                     Fail("cannot convert " + font);
         }},
        {"copy of the PFB bytes, file to file", [&] {
             for (const std::string& font : fonts)
                 CopyBytes(UrwPfbPath(font), out);
         }});
    inProcess.run(15);
    inProcess.report("the PFA is about twice the PFB's size: every binary byte becomes two hex "
                     "digits");
    return 0;
}
