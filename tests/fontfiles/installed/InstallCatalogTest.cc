// Installing catalog items from a sample disc into private font and
// software directories; the questions are answered and the progress read
// back through the host's recording dialogs. (The catalog program's real
// dialogs on this walk: tests/fontfilesui.)
#include <gtest/gtest.h>

#include "InstallCatalog.h"
#include "InstallProgress.h"
#include "InstalledFixtures.h"
#include "RecordingHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string BuildDir()
{
    const char* dir = getenv("QEN_BINARY_DIR");
    return dir ? dir : ".";
}

std::string SourceDir()
{
    const char* dir = getenv("QEN_SOURCE_DIR");
    return dir ? dir : ".";
}

bool OpenCatalog(const std::string& disc)
{
    CatalogClose();
    int fd = open((disc + "/cdr0m.des").c_str(), O_RDONLY);
    bool ok = fd >= 0 && CatalogOpen(fd, 0) != CD_NULL;
    if (fd >= 0)
        close(fd);
    return ok;
}

struct Result {
    int ok = 0, complete = 0, cancelled = 0, fonts = 0, software = 0;
    std::string message;
};

class InstallCatalog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetFirstItemPauseSeconds(0); }

    void SetUp() override
    {
        ClearShown();
        fonts_ = dir_ / "psres";
        software_ = dir_ / "software";
        mkdir(fonts_.c_str(), 0755);
        ASSERT_TRUE(OpenCatalog(disc_));
        set_count(0);
        set_total(0);
        set_overwrite_all_flag(0);
    }

    Result Install(uint32_t code, const std::string& disc = "")
    {
        Result r;
        char* message = nullptr;
        uint16_t node = CatalogNode(code);
        EXPECT_NE(node, CD_NULL) << code;
        r.ok = InstallCatalogObject(node, (disc.empty() ? disc_ : disc).c_str(), fonts_.c_str(),
                                    software_.c_str(), &r.complete, &message, &r.cancelled, 1,
                                    host_.get(), &r.fonts, &r.software);
        if (message)
            r.message = message;
        free(message);
        return r;
    }

    std::string Package(const std::string& font, const char* suffix)
    {
        return fonts_ + "/fonts/" + font + ".font/" + font + suffix;
    }

    TempDir dir_;
    std::string disc_ = BuildDir() + "/disc";
    std::string fonts_, software_;
    DialogScript script_;
    RecordingCatalogHost host_{"", "", &script_};
};

TEST_F(InstallCatalog, SetOfTwoFontsBecomesTwoPackages)
{
    set_total(2);
    Result r = Install(10900);  // Symbol and Dingbat Fonts
    EXPECT_EQ(r.ok, 1) << r.message;
    EXPECT_EQ(r.fonts, 1);
    EXPECT_EQ(r.software, 0);
    EXPECT_EQ(ShownIn("create"),
              std::vector<std::string>{"\"" + fonts_ + "/fonts\" doesn't exist. Create it?"});
    for (const char* font : {"StandardSymbolsPS", "D050000L"}) {
        std::string pfa = ReadWholeFile(Package(font, ".pfa"));
        EXPECT_EQ(pfa.compare(0, 2, "%!"), 0) << font;
        EXPECT_NE(pfa.find(std::string("/FontName /") + font), std::string::npos) << font;
        EXPECT_EQ(ReadWholeFile(Package(font, ".afm")), ReadWholeFile(UrwAfm(font))) << font;
    }
    // The room for PSres.upr, held since the directory was made.
    EXPECT_EQ(ReadWholeFile(fonts_ + "/.reserve").size(), 10240u + 160u * 2);

    EXPECT_EQ(ShownIn("progress"),
              (std::vector<std::string>{
                  "Installing Standard Symbols PS in " + fonts_ + "\n\n1 of 2\n",
                  "Installing D050000L Dingbats in " + fonts_ + "\n\n2 of 2\n"}));
    EXPECT_EQ(script_.polls, 2);  // Cancel is looked for after each item

    // Installed items are skipped for the rest of the process.
    struct stat before, after;
    stat(Package("D050000L", ".pfa").c_str(), &before);
    Result again = Install(10900);
    EXPECT_EQ(again.ok, 1);
    EXPECT_EQ(again.fonts, 0);
    stat(Package("D050000L", ".pfa").c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(install_count(), 2);
}

TEST_F(InstallCatalog, YesAllAsksNoMore)
{
    mkdir((fonts_ + "/fonts").c_str(), 0755);
    for (const char* font : {"NimbusSans-Regular", "NimbusSans-Italic", "NimbusSans-Bold"}) {
        mkdir((fonts_ + "/fonts/" + font + ".font").c_str(), 0755);
        WriteWholeFile(Package(font, ".pfa"), "old");
    }
    script_.overwrite = {2};  // Yes. All
    Result r = Install(10200);  // Nimbus Sans, four fonts
    EXPECT_EQ(r.ok, 1) << r.message;
    ASSERT_EQ(ShownIn("overwrite").size(), 1u);
    EXPECT_EQ(ShownIn("overwrite")[0].rfind("Font \"NimbusSans-", 0), 0u) << ShownIn("overwrite")[0];
    EXPECT_EQ(overwrite_all_flag(), 1);
    for (const char* font : {"NimbusSans-Regular", "NimbusSans-Italic", "NimbusSans-Bold",
                             "NimbusSans-BoldItalic"})
        EXPECT_EQ(ReadWholeFile(Package(font, ".pfa")).compare(0, 2, "%!"), 0) << font;
}

TEST_F(InstallCatalog, OverwriteAnswersKeepOrReplaceEachFont)
{
    mkdir((fonts_ + "/fonts").c_str(), 0755);
    for (const char* font : {"NimbusSans-Regular", "NimbusSans-Italic"}) {
        mkdir((fonts_ + "/fonts/" + font + ".font").c_str(), 0755);
        WriteWholeFile(Package(font, ".pfa"), "old");
    }
    script_.overwrite = {3, 1};  // No, then Yes. This One Only
    Result r = Install(10200);
    EXPECT_EQ(r.ok, 1) << r.message;
    EXPECT_EQ(overwrite_all_flag(), 0);
    std::vector<std::string> asked = ShownIn("overwrite");
    ASSERT_EQ(asked.size(), 2u);
    for (const char* font : {"NimbusSans-Regular", "NimbusSans-Italic"}) {
        std::string question =
            "Font \"" + std::string(font) + "\" already exists in " + fonts_ + "/fonts. Overwrite?";
        bool askedFirst = asked[0] == question;
        EXPECT_TRUE(askedFirst || asked[1] == question) << font;
        // The first is kept (No), the second replaced.
        EXPECT_EQ(ReadWholeFile(Package(font, ".pfa")) == "old", askedFirst) << font;
    }
}

TEST_F(InstallCatalog, NoAtTheCreateQuestionInstallsNothing)
{
    script_.create = 0;
    Result r = Install(10100);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.complete, 1);
    EXPECT_EQ(r.message, "No Fonts Installed");
    EXPECT_EQ(ShownIn("create").size(), 1u);
    EXPECT_TRUE(ShownIn("progress").empty());
    EXPECT_FALSE(Exists(fonts_ + "/fonts"));
    EXPECT_FALSE(Exists(fonts_ + "/.reserve"));
    EXPECT_EQ(install_count(), 0);
}

TEST_F(InstallCatalog, ArchivesUnpackIntoTheSoftwareDirectory)
{
    Result r = Install(30000);
    EXPECT_EQ(r.ok, 1) << r.message;
    EXPECT_EQ(r.software, 1);
    EXPECT_EQ(r.fonts, 0);
    EXPECT_EQ(ShownIn("create"),
              std::vector<std::string>{"\"" + software_ + "\" doesn't exist. Create it?"});

    std::string sample = SourceDir() + "/platform/disc/sample/";
    // Stored files go straight into S, squeezed ones into the last directory.
    EXPECT_EQ(ReadWholeFile(software_ + "/fntutil.txt"), ReadWholeFile(sample + "utilities-readme.txt"));
    EXPECT_EQ(ReadWholeFile(software_ + "/license.txt"), ReadWholeFile(sample + "clipart-license.txt"));
    EXPECT_EQ(ReadWholeFile(software_ + "/nr_it.afm"), ReadWholeFile(UrwAfm("NimbusRoman-Italic")));
    EXPECT_EQ(ReadWholeFile(software_ + "/data/ns_rg.afm"), ReadWholeFile(UrwAfm("NimbusSans-Regular")));
    EXPECT_EQ(ReadWholeFile(software_ + "/afm/nr_bd.afm"), ReadWholeFile(UrwAfm("NimbusRoman-Bold")));
    EXPECT_EQ(ReadWholeFile(software_ + "/data/sample.dat").size(), 6000u);
    // The DOS EPS picture yields its PostScript alone, its CR LF lines as LF.
    EXPECT_EQ(ReadWholeFile(software_ + "/shapes/star.eps"), ReadWholeFile(sample + "star.ps"));
    EXPECT_EQ(RunCommand("ls -A " + Sh(software_) + "/shapes"), "star.eps\n");
}

TEST_F(InstallCatalog, CancelBetweenItemsStopsTheInstall)
{
    const uint32_t items[] = {10401, 10402, 10403};  // Nimbus Mono PS, item by item

    // Cancel pressed while the second item installs: the caller sees it
    // after that item and installs no more.
    Result first = Install(items[0]);
    ASSERT_EQ(first.ok, 1) << first.message;
    script_.cancelAtPoll = script_.polls + 1;
    int installed = 1;
    for (size_t i = 1; i < std::size(items); ++i) {
        Result r = Install(items[i]);
        ASSERT_EQ(r.ok, 1) << r.message;
        ++installed;
        if (r.cancelled)
            break;
    }
    EXPECT_EQ(installed, 2);
    EXPECT_TRUE(Exists(Package("NimbusMonoPS-Italic", ".pfa")));
    EXPECT_FALSE(Exists(Package("NimbusMonoPS-Bold", ".font")));

    // Within a set the walk stops after the member being installed.
    script_.cancelAtPoll = script_.polls + 1;
    Result set = Install(10100);
    EXPECT_EQ(set.ok, 0);
    EXPECT_EQ(set.cancelled, 1);
    EXPECT_EQ(set.message, "");
    EXPECT_TRUE(Exists(Package("NimbusRoman-Regular", ".pfa")));
    EXPECT_FALSE(Exists(Package("NimbusRoman-Italic", ".font")));
}

// A PFB whose clear text names the font `fontName`.
std::string TinyPfb(const std::string& fontName)
{
    std::string text = "%!FontType1-1.0: x\n/FontName /" + fontName + " def\n";
    std::string pfb = "\x80\x01";
    for (int shift = 0; shift < 32; shift += 8)
        pfb += static_cast<char>((text.size() >> shift) & 0xFF);
    return pfb + text + "\x80\x03";
}

TEST_F(InstallCatalog, HostileDiscWritesNothingOutsideTheDestinations)
{
    TempDir sources;
    WriteWholeFile(sources / "evil.pfb", TinyPfb("../x"));
    WriteWholeFile(sources / "evil.afm", "StartFontMetrics 2.0\nFontName ../x\nEndFontMetrics\n");
    WriteWholeFile(sources / "text.txt", "escaped\n");
    WriteWholeFile(sources / "hostile.manifest",
                   "setofsets 0 Hostile\n"
                   "font 40001 evil_ evil Evil Font\n"
                   "archive 40002 51 evil2 Evil Stored\n"
                   "entry 40002 stored \\SOFT\\../x file:text.txt\n"
                   "archive 40003 51 evil3 Evil Squeezed\n"
                   "entry 40003 dir \\SOFT\\..\n"
                   "archive 40004 51 evil4 Evil Squeezed Below\n"
                   "entry 40004 squeezed \\SOFT\\../x file:text.txt\n"
                   "members 0 40001 40002 40003 40004\n");
    std::string disc = sources / "disc";
    int status = -1;
    std::string out = RunCommand(Sh(getenv("MKDISC")) + " --fonts " + Sh(sources.path()) + " --afm " +
                                     Sh(sources.path()) + " " + Sh(sources / "hostile.manifest") +
                                     " " + Sh(disc),
                                 &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(OpenCatalog(disc));
    mkdir((fonts_ + "/fonts").c_str(), 0755);
    mkdir(software_.c_str(), 0755);
    std::string before = RunCommand("cd " + Sh(dir_.path()) + " && find . | sort");

    Result font = Install(40001, disc);
    EXPECT_EQ(font.ok, 0);
    EXPECT_EQ(font.complete, 1);
    EXPECT_EQ(font.message.rfind("Error reading Font Name from ", 0), 0u) << font.message;
    for (uint32_t code : {40002u, 40003u, 40004u}) {
        Result archive = Install(code, disc);
        EXPECT_EQ(archive.ok, 0) << code;
        EXPECT_EQ(archive.complete, 1) << code;
        EXPECT_NE(archive.message.find("\" would leave the folder it goes into"),
                  std::string::npos)
            << archive.message;
    }
    EXPECT_EQ(RunCommand("cd " + Sh(dir_.path()) + " && find . | sort"), before);
    EXPECT_FALSE(Exists(dir_ / "x"));
    EXPECT_FALSE(Exists(fonts_ + "/x"));
}

} // namespace
