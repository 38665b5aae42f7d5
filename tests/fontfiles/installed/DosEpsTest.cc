// The PostScript section of DOS EPS pictures, as the archive installer
// takes it out of a squeezed entry.
#include "ArchiveWriter.h"
#include "InstallCatalog.h"
#include "InstalledFixtures.h"

#include <gtest/gtest.h>

namespace {

// Runs the recogniser and the extractor over one table of small files, each written to disk first,
// and compares their results with the row. The output text is compared only in rows where
// extraction should succeed. A path with no file behind it must count as not being a DOS EPS file.
std::string Text(const DiscBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(DosEps, KeepsThePostScriptSectionWithoutCarriageReturns)
{
    struct Row {
        const char* what;
        std::string file;
        int isEps;
        int result;
        std::string output;  // when extracted
    };
    std::string eps = Text(DosEpsFile("%!PS\r\nnewpath\r\n\r\nfill\r\n", DiscBytes(40, 0x0D)));
    std::string shortened = eps;
    // Offset 8 holds the low byte of the section's length: the 23 bytes of text are now declared
    // as 200.
    shortened[8] = static_cast<char>(200);  // the section now runs past the file
    const Row rows[] = {
        {"picture with a preview after it", eps, 1, 1, "%!PS\nnewpath\n\nfill\n"},
        {"empty section", Text(DosEpsFile("", DiscBytes{})), 1, 1, ""},
        {"section past the end of the file", shortened, 1, 0, ""},
        {"header cut short", eps.substr(0, 20), 1, 0, ""},
        {"plain PostScript", "%!PS\nshowpage\n", 0, 0, ""},
    };
    TempDir dir;
    for (const Row& row : rows) {
        std::string in = dir / "in.eps", out = dir / "out.ps";
        // Output left by an earlier row must not pass for this row's.
        unlink(out.c_str());
        WriteWholeFile(in, row.file);
        EXPECT_EQ(IsDosEpsFile(in.c_str()), row.isEps) << row.what;
        EXPECT_EQ(ExtractDosEpsPostScript(in.c_str(), out.c_str()), row.result) << row.what;
        if (row.result == 1) {
            EXPECT_EQ(ReadWholeFile(out), row.output) << row.what;
        }
    }
    EXPECT_EQ(IsDosEpsFile((dir / "missing").c_str()), 0);
}

} // namespace
