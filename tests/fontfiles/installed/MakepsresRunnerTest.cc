// Rebuilding PSres.upr: the reserved room, the command each program runs,
// the filter over what makepsres says, the header and the legacy copy.
#include "FontsDirFile.h"
#include "MakepsresRunner.h"
#include "RecordingHost.h"
#include "InstalledFixtures.h"
#include "UprReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const char kUpr[] = "PS-Resources-1.0\nFontOutline\n.\n";

// A makepsres that logs how it was called, says what the test wants said
// and writes the test's PSres.upr.
const char kFakeTool[] =
    "#!/bin/sh\n"
    "printf '%s|' \"$0\" \"$@\" >> \"$FAKE_LOG\"; echo >> \"$FAKE_LOG\"\n"
    "cat \"$FAKE_SAY\"\n"
    "cp \"$FAKE_UPR\" \"$4\"\n";

class MakepsresRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearShown();
        SetMakepsresSettleSeconds(0);
        PutMakepsresOnPath();
        dest_ = dir_ / "psres it's";
        ASSERT_EQ(mkdir(dest_.c_str(), 0755), 0);
        root_ = dir_ / "root";
        ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
        setenv("FAKE_LOG", (dir_ / "log").c_str(), 1);
        setenv("FAKE_SAY", (dir_ / "say").c_str(), 1);
        setenv("FAKE_UPR", (dir_ / "upr").c_str(), 1);
        WriteWholeFile(dir_ / "say", "");
        WriteWholeFile(dir_ / "upr", kUpr);
    }

    void AddFakeTool(const std::string& name, mode_t mode = 0755)
    {
        mkdir((root_ + "/bin").c_str(), 0755);
        std::string path = root_ + "/bin/" + name;
        WriteWholeFile(path, kFakeTool);
        chmod(path.c_str(), mode);
    }

    std::string Complaint(const std::string& tool, const std::string& file)
    {
        return tool + ":  Could not identify file " + dest_ + "/" + file + ".\n";
    }

    std::string Header(const char* program)
    {
        return std::string("% This UNIX PostScript Resource (UPR) file was created by makepsres which\n"
                           "% was launched from Vorel ") + program +
               ".  It describes PostScript resources\n% (usually fonts) found in " + dest_ + ".\n";
    }

    TempDir dir_;
    std::string dest_, root_;
};

TEST_F(MakepsresRunner, RebuildsTheDatabaseOfAnInstalledDirectory)
{
    const char* fonts[] = {"NimbusSans-Regular", "NimbusSans-Bold", "URWBookman-Light"};
    for (const char* font : fonts)
        InstallUrwPackage(dest_, font);
    InstallHost installer = RecordingInstallerHost(root_, "");
    MakeFontsDir(&installer, dest_.c_str());
    WriteWholeFile(dest_ + "/readme", "fonts installed here\n");
    ASSERT_EQ(create_reserve_file(dest_.c_str(), 3), 1);

    RecordingCatalogHost catalog(root_, "");
    do_makepsres(catalog.get(), dest_.c_str());

    EXPECT_TRUE(ShownMessages().empty()) << ShownMessages()[0].text;
    EXPECT_FALSE(Exists(dest_ + "/.reserve"));
    std::vector<std::string> lines = Lines(ReadWholeFile(dest_ + "/PSres.upr"));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "PS-Resources-1.0");
    EXPECT_EQ(lines[3], "% (usually fonts) found in " + dest_ + ".");
    UprContents upr = ReadUpr(dest_ + "/PSres.upr");
    ASSERT_EQ(upr.entries["FontOutline"].size(), std::size(fonts));
    for (auto& [name, file] : upr.entries["FontOutline"])
        EXPECT_EQ(file, dest_ + "/fonts/" + name + ".font/" + name + ".pfa");

    // Kernwright says where its makepsres comes from when the disc has none.
    do_makepsres(&installer, dest_.c_str());
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].dialog, "info");
    EXPECT_EQ(ShownMessages()[0].text, "Cannot find bin directory.");
    EXPECT_EQ(ReadUpr(dest_ + "/PSres.upr").entries["FontOutline"].size(), std::size(fonts));
}

TEST_F(MakepsresRunner, EachProgramRunsItsOwnTool)
{
    struct Row {
        const char* what;
        bool catalog;
        const char* binTool;  // nullptr: no bin directory
        mode_t mode;
        std::string expectedTool;  // "" : the stand-in on PATH ran, not a fake
    };
    const Row rows[] = {
        {"catalog: the disc's mkpsres", true, "mkpsres", 0755, "/bin/mkpsres"},
        {"catalog: mkpsres that others may not run", true, "mkpsres", 0750, ""},
        {"catalog: no bin directory", true, nullptr, 0, ""},
        {"installer: the disc's makepsres", false, "makepsres", 0755, "/bin/makepsres"},
        {"installer: no bin directory", false, nullptr, 0, ""},
    };
    for (const Row& row : rows) {
        system(("rm -rf " + Sh(root_ + "/bin") + " " + Sh(dir_ / "log")).c_str());
        if (row.binTool)
            AddFakeTool(row.binTool, row.mode);
        RecordingCatalogHost catalog(root_, "");
        InstallHost installer = RecordingInstallerHost(root_, "");
        do_makepsres(row.catalog ? catalog.get() : &installer, dest_.c_str());
        std::string log = ReadWholeFile(dir_ / "log");
        if (row.expectedTool.empty()) {
            EXPECT_EQ(log, "") << row.what;
            EXPECT_TRUE(ReadUpr(dest_ + "/PSres.upr").valid) << row.what;
        } else {
            EXPECT_EQ(log, root_ + row.expectedTool + "|-nb|-d|-o|" + dest_ + "/PSres.upr|" + dest_ + "|\n")
                << row.what;
        }
    }
}

TEST_F(MakepsresRunner, ShowsOnlyWhatIsNotAnExpectedComplaint)
{
    struct Row {
        const char* what;
        bool catalog;
        std::string said;
        std::string shown;  // "" : no dialog
    };
    std::string expected = Complaint("makepsres", "fonts.dir") + Complaint("makepsres", "fonts.alias") +
                           Complaint("makepsres", "readme");
    std::string other = "makepsres:  Could not identify file " + dest_ + "/notes.txt.\n";
    const Row rows[] = {
        {"only the three complaints", true, expected, ""},
        {"complaints of the disc's mkpsres", true,
         Complaint("mkpsres", "fonts.dir") + Complaint("mkpsres", "readme"), ""},
        {"other lines kept in order", true, "first\n" + expected + other + "last\n",
         "first\n" + other + "last\n"},
        {"the installer runs no mkpsres", false, Complaint("mkpsres", "readme") + expected,
         Complaint("mkpsres", "readme")},
        {"another directory's complaint", false,
         "makepsres:  Could not identify file /elsewhere/fonts.dir.\n",
         "makepsres:  Could not identify file /elsewhere/fonts.dir.\n"},
    };
    AddFakeTool("mkpsres");
    AddFakeTool("makepsres");
    for (const Row& row : rows) {
        ClearShown();
        WriteWholeFile(dir_ / "say", row.said);
        RecordingCatalogHost catalog(root_, "");
        InstallHost installer = RecordingInstallerHost(root_, "");
        do_makepsres(row.catalog ? catalog.get() : &installer, dest_.c_str());
        if (row.shown.empty()) {
            EXPECT_TRUE(ShownMessages().empty()) << row.what;
        } else {
            ASSERT_EQ(ShownMessages().size(), 1u) << row.what;
            EXPECT_EQ(ShownMessages()[0].dialog, "info") << row.what;
            EXPECT_EQ(ShownMessages()[0].text, row.shown) << row.what;
        }
    }
}

TEST_F(MakepsresRunner, StampsTheHeaderAfterTheFirstLine)
{
    struct Row {
        std::string written;
        std::string stamped;
    };
    AddFakeTool("mkpsres");
    const Row rows[] = {
        {kUpr, "PS-Resources-1.0\n" + Header("Quenmark") + "FontOutline\n.\n"},
        {"PS-Resources-1.0\n", "PS-Resources-1.0\n"},
        {"PS-Resources-1.0", "PS-Resources-1.0"},
        {"", ""},
    };
    for (const Row& row : rows) {
        WriteWholeFile(dir_ / "upr", row.written);
        RecordingCatalogHost catalog(root_, "");
        do_makepsres(catalog.get(), dest_.c_str());
        EXPECT_EQ(ReadWholeFile(dest_ + "/PSres.upr"), row.stamped) << row.written;
    }
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(MakepsresRunner, HeaderFromResourcesIsNeverAFormat)
{
    struct Row {
        const char* uprMsg;
        std::string header;
    };
    const Row rows[] = {
        {nullptr, Header("Kernwright")},
        {"%% Made for %s, 100%%\n", "% Made for " + dest_ + ", 100%\n"},
        {"%% Made for %s by %s\n", Header("Kernwright")},
        {"%% Made for %d\n", Header("Kernwright")},
        {"%% no directory\n", Header("Kernwright")},
        {"%% trailing %", Header("Kernwright")},
    };
    for (const Row& row : rows) {
        InstallHost installer = RecordingInstallerHost(root_, "", row.uprMsg);
        EXPECT_EQ(FormatUprHeader(&installer, dest_.c_str()), row.header)
            << (row.uprMsg ? row.uprMsg : "built in");
    }
}

TEST_F(MakepsresRunner, FailedStampKeepsTheBuiltDatabase)
{
    AddFakeTool("mkpsres");
    std::string legacy = dir_ / "legacy";
    mkdir(legacy.c_str(), 0755);
    RecordingCatalogHost catalog(root_, legacy);
    setenv("FAKE_LOG", "/dev/null", 1);
    {
        FileSizeLimit small(100);  // room for what makepsres writes, not for the header
        do_makepsres(catalog.get(), dest_.c_str());
    }

    EXPECT_EQ(ReadWholeFile(dest_ + "/PSres.upr"), kUpr);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, dest_ + "/PSres.upr: File too large");
    EXPECT_EQ(RunCommand("ls -A " + Sh(dest_)), "PSres.upr\n");
    EXPECT_EQ(RunCommand("ls -A " + Sh(legacy)), "");
}

TEST_F(MakepsresRunner, CopiesIntoTheLegacyDirectory)
{
    EXPECT_EQ(LegacyUprName("/usr/share/psres"), "_usr_share_psres_PSres.upr");

    AddFakeTool("mkpsres");
    std::string legacy = dir_ / "legacy";
    mkdir(legacy.c_str(), 0755);
    RecordingCatalogHost catalog(root_, legacy);
    do_makepsres(catalog.get(), dest_.c_str());
    std::string copy = legacy + "/" + LegacyUprName(dest_.c_str());
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(dest_ + "/PSres.upr"));
    EXPECT_NE(ReadWholeFile(copy).find("found in " + dest_), std::string::npos);

    // A legacy directory that is not there gets nothing and says nothing.
    RecordingCatalogHost missing(root_, dir_ / "no-such-dir");
    do_makepsres(missing.get(), dest_.c_str());
    EXPECT_TRUE(ShownMessages().empty());
}

TEST(ReserveFile, HoldsRoomForTheItems)
{
    TempDir dir;
    for (int items : {0, 20}) {
        ASSERT_EQ(create_reserve_file(dir.path().c_str(), items), 1);
        std::string bytes = ReadWholeFile(dir / ".reserve");
        EXPECT_EQ(bytes.size(), 10240u + 160u * static_cast<unsigned>(items));
        EXPECT_EQ(bytes.find_first_not_of('r'), std::string::npos);
    }
    EXPECT_EQ(create_reserve_file((dir / "missing").c_str(), 1), 0);
    EXPECT_FALSE(Exists(dir / "missing/.reserve"));
}

} // namespace
