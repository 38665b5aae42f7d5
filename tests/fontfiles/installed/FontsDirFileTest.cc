// fonts.dir and fonts.alias of an installed-font directory: written from
// the font packages found, edited when a font goes.
#include "FontsDirFile.h"
#include "RecordingHost.h"
#include "InstalledFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A package whose font text says only what the XLFD needs.
void InstallTextPackage(const std::string& resourceDir, const std::string& fontName,
                        const std::string& keys = "")
{
    mkdir((resourceDir + "/fonts").c_str(), 0755);
    std::string package = resourceDir + "/fonts/" + fontName + ".font";
    mkdir(package.c_str(), 0755);
    WriteWholeFile(package + "/" + fontName + ".pfa",
              "%!FontType1-1.0: " + fontName + "\n/FontName /" + fontName + " def\n" + keys);
}

FontFileEntry Entry(const std::string& fontName)
{
    static std::string name;
    name = fontName;
    return FontFileEntry{nullptr, nullptr, &name[0], 1};
}

class FontsDirFile : public ::testing::Test {
protected:
    void SetUp() override { ClearShown(); }
    InstallHost host_ = RecordingInstallerHost("", "");
    TempDir dir_;
};

TEST_F(FontsDirFile, ListsEveryPackageSortedByWholeLines)
{
    for (const char* font : {"NimbusSans-Bold", "NimbusMonoPS-Regular", "D050000L"})
        InstallUrwPackage(dir_.path(), font);
    InstallTextPackage(dir_.path(), "ab%sc-100%", "/Weight (Bold%d)\n");

    MakeFontsDir(&host_, dir_.path().c_str());

    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"),
              "4\n"
              "fonts/D050000L.font/D050000L.pfa "
              "-vorel-D050000L-Regular-r-normal--0-0-0-0-P-0-adobe-fontspecific\n"
              "fonts/NimbusMonoPS-Regular.font/NimbusMonoPS-Regular.pfa "
              "-vorel-NimbusMonoPS-Regular-r-normal--0-0-0-0-m-0-vorel-fontspecific\n"
              "fonts/NimbusSans-Bold.font/NimbusSans-Bold.pfa "
              "-vorel-NimbusSans-Bold-r-normal--0-0-0-0-P-0-vorel-fontspecific\n"
              "fonts/ab%sc-100%.font/ab%sc-100%.pfa -vorel-ab%sc-Bold%d-r-normal--0-0-0-0-P-0-iso8859-1\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"),
              "D050000L\t"
              "\"-vorel-D050000L-Regular-r-normal--0-0-0-0-P-0-adobe-fontspecific\"\n"
              "NimbusMonoPS-Regular\t\"-vorel-NimbusMonoPS-Regular-r-normal--0-0-0-0-m-0-vorel-fontspecific\"\n"
              "NimbusSans-Bold\t\"-vorel-NimbusSans-Bold-r-normal--0-0-0-0-P-0-vorel-fontspecific\"\n"
              "ab%sc-100%\t\"-vorel-ab%sc-Bold%d-r-normal--0-0-0-0-P-0-iso8859-1\"\n");
    EXPECT_TRUE(ShownMessages().empty());

    struct stat st;
    ASSERT_EQ(stat((dir_ / "fonts.dir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Fonts that would share an X name are told apart by the style of the later
// one's FontName (then by the whole FontName, then a number), whatever order
// the directory lists them in; X compares names without regard to case.
// Each package's font file is opened once, its FontName and the keys of its
// X name read in the same pass; the kernel's notices of every open below
// the packages tell.
TEST_F(FontsDirFile, EachFontFileIsOpenedOnce)
{
    for (const char* font : {"NimbusSans-Bold", "NimbusMonoPS-Regular"})
        InstallUrwPackage(dir_.path(), font);
    InstallTextPackage(dir_.path(), "Abc-Italic", "/Weight (Medium)\n/isFixedPitch true\n");
    // A package whose font has no suffix: X.pfa is looked for first.
    mkdir((dir_ / "fonts/Bare-Bold.font").c_str(), 0755);
    WriteWholeFile(dir_ / "fonts/Bare-Bold.font/Bare-Bold", "%!\n/FontName /Bare-Bold def\n");

    int notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(notices, 0);
    std::map<int, std::string> packages;
    for (const char* font : {"NimbusSans-Bold", "NimbusMonoPS-Regular", "Abc-Italic", "Bare-Bold"}) {
        std::string package = dir_ / (std::string("fonts/") + font + ".font");
        // Closes are noticed too: the kernel merges a notice into an equal
        // one just before it, so that two opens in a row would count once.
        int watch = inotify_add_watch(notices, package.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
        ASSERT_GE(watch, 0) << package;
        packages[watch] = font;
    }

    MakeFontsDir(&host_, dir_.path().c_str());

    std::map<std::string, int> opened;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(notices, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->len > 0 && (event->mask & IN_OPEN))
                opened[packages[event->wd] + "/" + event->name]++;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(notices);
    EXPECT_EQ(opened, (std::map<std::string, int>{{"Abc-Italic/Abc-Italic.pfa", 1},
                                                  {"Bare-Bold/Bare-Bold", 1},
                                                  {"NimbusMonoPS-Regular/NimbusMonoPS-Regular.pfa", 1},
                                                  {"NimbusSans-Bold/NimbusSans-Bold.pfa", 1}}));
    EXPECT_NE(ReadWholeFile(dir_ / "fonts.dir")
                  .find("fonts/Abc-Italic.font/Abc-Italic.pfa -vorel-Abc-Medium-i-normal--0-0-0-0-m-0-iso8859-1\n"),
              std::string::npos)
        << ReadWholeFile(dir_ / "fonts.dir");
    EXPECT_NE(ReadWholeFile(dir_ / "fonts.dir").find("fonts/Bare-Bold.font/Bare-Bold.pfa -vorel-Bare--r-normal--"),
              std::string::npos)
        << ReadWholeFile(dir_ / "fonts.dir");
}

TEST_F(FontsDirFile, NoTwoFontsShareAName)
{
    // Neither file says its weight: all would be "-vorel-Abc--r-normal--...".
    for (const char* font : {"Abc-Heavy", "Abc-Black", "Abc-Hea-vy", "ABC-Black2", "Abc-black"})
        InstallTextPackage(dir_.path(), font);
    // The same FontName a second time, as a package directly in the directory.
    mkdir((dir_ / "Abc-Black.font").c_str(), 0755);
    WriteWholeFile(dir_ / "Abc-Black.font/Abc-Black.pfa", "%!\n/FontName /Abc-Black def\n");

    testing::internal::CaptureStderr();
    MakeFontsDir(&host_, dir_.path().c_str());
    std::string said = testing::internal::GetCapturedStderr();

    const char* tail = "-0-0-0-0-P-0-iso8859-1";
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"),
              std::string("5\n") +
                  "fonts/ABC-Black2.font/ABC-Black2.pfa -vorel-ABC--r-normal-" + tail + "\n" +
                  "fonts/Abc-Black.font/Abc-Black.pfa -vorel-Abc--r-normal-Black" + tail + "\n" +
                  "fonts/Abc-Hea-vy.font/Abc-Hea-vy.pfa -vorel-Abc--r-normal-Heavy" + tail + "\n" +
                  "fonts/Abc-Heavy.font/Abc-Heavy.pfa -vorel-Abc--r-normal-AbcHeavy" + tail + "\n" +
                  "fonts/Abc-black.font/Abc-black.pfa -vorel-Abc--r-normal-Abcblack" + tail + "\n");
    // X takes Abc-black for Abc-Black: only the first of the two is an alias.
    EXPECT_EQ(Lines(ReadWholeFile(dir_ / "fonts.alias")),
              (std::vector<std::string>{
                  std::string("ABC-Black2\t\"-vorel-ABC--r-normal-") + tail + "\"",
                  std::string("Abc-Black\t\"-vorel-Abc--r-normal-Black") + tail + "\"",
                  std::string("Abc-Hea-vy\t\"-vorel-Abc--r-normal-Heavy") + tail + "\"",
                  std::string("Abc-Heavy\t\"-vorel-Abc--r-normal-AbcHeavy") + tail + "\""}));
    EXPECT_NE(said.find("fonts.alias: Abc-black differs from an earlier FontName only in case"),
              std::string::npos)
        << said;
    for (const char* font : {"Abc-Black", "Abc-Hea-vy", "Abc-Heavy", "Abc-black"})
        EXPECT_NE(said.find("the font " + std::string(font) + " would have the X name"),
                  std::string::npos)
            << font << " in: " << said;
    EXPECT_NE(said.find(dir_ / "Abc-Black.font/Abc-Black.pfa is a second package of the font "
                                "Abc-Black; it is not listed"),
              std::string::npos)
        << said;
    EXPECT_TRUE(ShownMessages().empty());

    // The same directory gives the same files again.
    std::string dirText = ReadWholeFile(dir_ / "fonts.dir");
    testing::internal::CaptureStderr();
    MakeFontsDir(&host_, dir_.path().c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), dirText);
}

TEST_F(FontsDirFile, DirectoryWithoutFonts)
{
    MakeFontsDir(&host_, dir_.path().c_str());
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), "0\n");
    EXPECT_TRUE(Exists(dir_ / "fonts.alias"));
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"), "");
}

TEST_F(FontsDirFile, FailedRewriteKeepsTheOldFiles)
{
    InstallUrwPackage(dir_.path(), "NimbusSans-Bold");
    InstallUrwPackage(dir_.path(), "NimbusSans-Regular");
    WriteWholeFile(dir_ / "fonts.dir", "1\nold line\n");
    WriteWholeFile(dir_ / "fonts.alias", "old\talias\n");
    {
        FileSizeLimit limit(64);
        MakeFontsDir(&host_, dir_.path().c_str());
    }
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), "1\nold line\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"), "old\talias\n");
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].dialog, "error");
    EXPECT_EQ(ShownMessages()[0].text, "Error processing " + (dir_ / "fonts.dir") + ": File too large");
    // and no temporary file is left behind
    EXPECT_EQ(RunCommand("ls " + Sh(dir_.path())), "fonts\nfonts.alias\nfonts.dir\n");
}

TEST_F(FontsDirFile, RemovalKeepsAPrefixSiblingAndEndsWithNoFiles)
{
    InstallTextPackage(dir_.path(), "Abc");
    InstallTextPackage(dir_.path(), "Abc-Bold", "/Weight (Bold)\n");
    MakeFontsDir(&host_, dir_.path().c_str());

    FontFileEntry abc = Entry("Abc");
    RemoveXLFDEntry(&host_, &abc, dir_.path().c_str());
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"),
              "1\nfonts/Abc-Bold.font/Abc-Bold.pfa -vorel-Abc-Bold-r-normal--0-0-0-0-P-0-iso8859-1\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"),
              "Abc-Bold\t\"-vorel-Abc-Bold-r-normal--0-0-0-0-P-0-iso8859-1\"\n");

    FontFileEntry bold = Entry("Abc-Bold");
    RemoveXLFDEntry(&host_, &bold, dir_.path().c_str());
    EXPECT_FALSE(Exists(dir_ / "fonts.dir"));
    EXPECT_FALSE(Exists(dir_ / "fonts.alias"));
    EXPECT_TRUE(ShownMessages().empty());

    // Nothing to edit is nothing to report.
    RemoveXLFDEntry(&host_, &bold, dir_.path().c_str());
    EXPECT_TRUE(ShownMessages().empty());
}

// Whichever entry goes, the count and every other entry stay right.
TEST_F(FontsDirFile, RemovalFromAnyPlaceOfTheList)
{
    const std::string a = "fonts/A.font/A.pfa -a", b = "fonts/B.font/B.pfa -b",
                      c = "fonts/C.font/C.pfa -c";
    const struct {
        const char* font;
        std::string before, after;
    } cases[] = {
        {"A", "2\n" + a + "\n" + b + "\n", "1\n" + b + "\n"},
        {"B", "2\n" + a + "\n" + b + "\n", "1\n" + a + "\n"},
        {"A", "3\n" + a + "\n" + b + "\n" + c + "\n", "2\n" + b + "\n" + c + "\n"},
        {"B", "3\n" + a + "\n" + b + "\n" + c + "\n", "2\n" + a + "\n" + c + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " from " + c.before);
        WriteWholeFile(dir_ / "fonts.dir", c.before);
        WriteWholeFile(dir_ / "fonts.alias", "A\t\"-a\"\nB\t\"-b\"\nC\t\"-c\"\n");
        FontFileEntry entry = Entry(c.font);
        RemoveXLFDEntry(&host_, &entry, dir_.path().c_str());
        EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), c.after);
        std::string alias = ReadWholeFile(dir_ / "fonts.alias");
        EXPECT_EQ(alias.find(std::string(c.font) + "\t"), std::string::npos) << alias;
        EXPECT_EQ(Lines(alias).size(), 2u) << alias;
    }
    EXPECT_TRUE(ShownMessages().empty());
}

// What the X server reads specially in these files never comes from a font
// as it stands: X name fields keep only what a field may hold, and the
// alias escapes what the server's reader would take for syntax. Removal
// finds the escaped alias again.
TEST_F(FontsDirFile, FontTextReachesTheFilesOnlyInAFormTheServerReadsBack)
{
    InstallTextPackage(dir_.path(), "Say\"Hi\\-Bold", "/Weight (Bo\"l\\d)\n");
    InstallTextPackage(dir_.path(), "!Wild*,-x", "/Weight (A-b*c?d,e\x01\x7f\xe9)\n");
    MakeFontsDir(&host_, dir_.path().c_str());
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"),
              "2\n"
              "fonts/!Wild*,-x.font/!Wild*,-x.pfa -vorel-!Wild-Abcde\xe9-r-normal--0-0-0-0-P-0-iso8859-1\n"
              "fonts/Say\"Hi\\-Bold.font/Say\"Hi\\-Bold.pfa -vorel-SayHi-Bold-r-normal--0-0-0-0-P-0-iso8859-1\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"),
              "Say\\\"Hi\\\\-Bold\t\"-vorel-SayHi-Bold-r-normal--0-0-0-0-P-0-iso8859-1\"\n"
              "\\!Wild*,-x\t\"-vorel-!Wild-Abcde\xe9-r-normal--0-0-0-0-P-0-iso8859-1\"\n");

    FontFileEntry quoted = Entry("Say\"Hi\\-Bold");
    RemoveXLFDEntry(&host_, &quoted, dir_.path().c_str());
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"),
              "\\!Wild*,-x\t\"-vorel-!Wild-Abcde\xe9-r-normal--0-0-0-0-P-0-iso8859-1\"\n");
    EXPECT_EQ(Lines(ReadWholeFile(dir_ / "fonts.dir")).size(), 2u);
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(FontsDirFile, RemovingAnUnlistedFontRecountsTheEntries)
{
    WriteWholeFile(dir_ / "fonts.dir", "7\nfonts/A.font/A.pfa -a\nfonts/B.font/B.pfa -b\n");
    WriteWholeFile(dir_ / "fonts.alias", "A\t\"-a\"\nB\t\"-b\"\n");
    FontFileEntry other = Entry("C");
    RemoveXLFDEntry(&host_, &other, dir_.path().c_str());
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), "2\nfonts/A.font/A.pfa -a\nfonts/B.font/B.pfa -b\n");
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.alias"), "A\t\"-a\"\nB\t\"-b\"\n");
}

TEST_F(FontsDirFile, FailedRemovalKeepsTheOldFile)
{
    std::string old = "2\nfonts/A.font/A.pfa " + std::string(100, 'a') + "\nfonts/B.font/B.pfa -b\n";
    WriteWholeFile(dir_ / "fonts.dir", old);
    FontFileEntry b = Entry("B");
    {
        FileSizeLimit limit(16);
        RemoveXLFDEntry(&host_, &b, dir_.path().c_str());
    }
    EXPECT_EQ(ReadWholeFile(dir_ / "fonts.dir"), old);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].text, "Error processing " + (dir_ / "fonts.dir") + ": File too large");
}

} // namespace
