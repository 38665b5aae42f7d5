// The makepsres stand-in, run as the child process the installers start,
// and its PSres.upr read back the way the resource library reads it.
#include "InstalledFixtures.h"
#include "UprReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Two fonts share the family Nimbus Sans, which tests grouping; the other two stand alone.
// D050000L has no style suffix, so its family must come out under its own name with the face
// Regular.
const char* const kFonts[] = {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusMonoPS-Italic",
                              "D050000L"};

// Gives each test a fresh resource directory holding four font packages and three files that are
// not fonts. The space and apostrophe in its name make every run prove that the path survives
// shell quoting and comes back unchanged from the database.
class MakepsresTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dest_ = dir_ / "psres it's";
        ASSERT_EQ(mkdir(dest_.c_str(), 0755), 0);
        for (const char* font : kFonts)
            InstallUrwPackage(dest_, font);
        WriteWholeFile(dest_ + "/fonts.dir", "0\n");
        WriteWholeFile(dest_ + "/fonts.alias", "");
        WriteWholeFile(dest_ + "/readme", "installed fonts\n");
    }

    std::string Run(const std::string& tool, int* status)
    {
        // The database is written into the directory being scanned.
        return RunCommand(Sh(MakepsresBinDir() + "/" + tool) + " -nb -d -o " +
                              Sh(dest_ + "/PSres.upr") + " " + Sh(dest_),
                          status);
    }

    TempDir dir_;
    std::string dest_;
};

TEST_F(MakepsresTool, ListsEveryInstalledOutlineAndMetricsFile)
{
    int status = -1;
    std::string output = Run("makepsres", &status);
    EXPECT_EQ(status, 0);
    // The complaints are expected in name order, although SetUp writes fonts.dir first. Comparing
    // the whole output also proves that nothing else is printed, on either stream.
    EXPECT_EQ(output, "makepsres:  Could not identify file " + dest_ + "/fonts.alias.\n" +
                          "makepsres:  Could not identify file " + dest_ + "/fonts.dir.\n" +
                          "makepsres:  Could not identify file " + dest_ + "/readme.\n");

    UprContents upr = ReadUpr(dest_ + "/PSres.upr");
    ASSERT_TRUE(upr.valid);
    for (const char* type : {"FontOutline", "FontAFM"}) {
        // The map folds repeated names, so the size check counts distinct fonts. It has to come
        // before the lookups, because operator[] adds an empty entry for a missing font; that
        // entry then fails the path comparison.
        std::map<std::string, std::string> files(upr.entries[type].begin(), upr.entries[type].end());
        EXPECT_EQ(files.size(), std::size(kFonts)) << type;
        for (const char* font : kFonts) {
            std::string suffix = std::string(type) == "FontAFM" ? ".afm" : ".pfa";
            std::string expected = dest_ + "/fonts/" + font + ".font/" + font + suffix;
            EXPECT_EQ(files[font], expected) << type;
            EXPECT_TRUE(Exists(files[font])) << files[font];
        }
    }

    std::map<std::string, std::vector<std::string>> families;
    // A family value alternates face and font name, so "Bold,NimbusSans-Bold" splits into two
    // strings that make one pair.
    for (auto& [family, value] : upr.entries["FontFamily"])
        families[family] = SplitFamilyValue(value);
    EXPECT_EQ(families["Nimbus Sans"],
              (std::vector<std::string>{"Bold", "NimbusSans-Bold", "Regular", "NimbusSans-Regular"}));
    EXPECT_EQ(families["Nimbus Mono PS"], (std::vector<std::string>{"Italic", "NimbusMonoPS-Italic"}));
    EXPECT_EQ(families["D050000L"], (std::vector<std::string>{"Regular", "D050000L"}));
}

TEST_F(MakepsresTool, CopiedDatabaseStillNamesTheInstalledFiles)
{
    int status = -1;
    Run("makepsres", &status);
    ASSERT_EQ(status, 0);
    // The legacy copy lives in another directory under another name.
    std::string copy = dir_ / "_elsewhere_PSres.upr";
    // The text is copied byte for byte. An entry relative to the database's own directory would
    // now resolve under dir_ and fail the Exists checks.
    WriteWholeFile(copy, ReadWholeFile(dest_ + "/PSres.upr"));
    UprContents upr = ReadUpr(copy);
    // Without this count an empty list would skip the loop and pass.
    ASSERT_EQ(upr.entries["FontOutline"].size(), std::size(kFonts));
    for (auto& [name, file] : upr.entries["FontOutline"])
        EXPECT_TRUE(Exists(file)) << file;
}

TEST_F(MakepsresTool, ComplainsUnderTheNameItWasStartedAs)
{
    int status = -1;
    std::string output = Run("mkpsres", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("mkpsres:  Could not identify file " + dest_ + "/readme.\n"),
              std::string::npos)
        << output;
    // Neither tool name contains the other, so finding one cannot hide the other.
    EXPECT_EQ(output.find("makepsres:"), std::string::npos) << output;
}

TEST_F(MakepsresTool, PackageWithoutSuffixAndEmptyDirectory)
{
    // The installer's NEXT layout: the font without suffix in its package.
    std::string package = dest_ + "/fonts/Z003-MediumItalic.font";
    // SetUp has already made the fonts directory through InstallUrwPackage, so one level is enough
    // here.
    ASSERT_EQ(mkdir(package.c_str(), 0755), 0);
    WriteUrwPfa("Z003-MediumItalic", package + "/Z003-MediumItalic");
    int status = -1;
    Run("makepsres", &status);
    ASSERT_EQ(status, 0);
    UprContents upr = ReadUpr(dest_ + "/PSres.upr");
    std::map<std::string, std::string> files(upr.entries["FontOutline"].begin(),
                                             upr.entries["FontOutline"].end());
    EXPECT_EQ(files["Z003-MediumItalic"], package + "/Z003-MediumItalic");

    TempDir empty;
    std::string out = RunCommand(Sh(MakepsresBinDir() + "/makepsres") + " -nb -d -o " +
                                     Sh(empty / "PSres.upr") + " " + Sh(empty.path()),
                                 &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    UprContents none = ReadUpr(empty / "PSres.upr");
    EXPECT_TRUE(none.valid);
    // Either no resource types at all or a FontOutline type with no files is accepted.
    EXPECT_TRUE(none.entries.empty() || none.entries["FontOutline"].empty());
}

TEST(MakepsresToolUsage, RefusesWhatItDoesNotKnow)
{
    // Starts at 0, the value that fails the first check, because RunCommand leaves status alone
    // when popen fails. Tests that expect success start at -1 for the same reason.
    int status = 0;
    RunCommand(MakepsresBinDir() + "/makepsres -x /tmp", &status);
    EXPECT_NE(status, 0);
    RunCommand(MakepsresBinDir() + "/makepsres -nb -d -o", &status);
    EXPECT_NE(status, 0);
    TempDir dir;
    // The parent directories of the output file do not exist, so it cannot be created.
    RunCommand(MakepsresBinDir() + "/makepsres -o " + (dir / "no/such/x.upr") + " " + dir.path(),
               &status);
    EXPECT_NE(status, 0);
}

} // namespace
