// Start-up and first-run set-up of the catalog program, run in this process
// as qen runs them: the toolkit with qen's command line, start-up's dialogs
// answered from timers, the user's files in a temporary tree.
#include "CatalogTest.h"

#include <Xm/Xm.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "CatalogReader.h"
#include "QenApp.h"
#include "QenWindow.h"

namespace fs = std::filesystem;

namespace {

XtAppContext app()
{
    return theQenApp->appContext();
}

Widget top()
{
    return theQenApp->widget();
}

// The tree of the in-process start-up; it lives as long as the program.
UserTree& sharedTree()
{
    static UserTree tree;
    return tree;
}

// The toolkit as qen starts it, once per process. The command line names a
// mount directory that does not exist; the preferences name the disc.
void startToolkit()
{
    if (theQenApp->widget())
        return;
    static std::string noDisc = sharedTree().path() + "/no-disc-here";
    static std::string disc = SampleDisc();
    static char* argv[] = {const_cast<char*>("qen"), const_cast<char*>("-mountDir"), &noDisc[0],
                           const_cast<char*>("-rootDir"), &disc[0], nullptr};
    int argc = 5;
    theQenApp->initializeToolkit(&argc, argv);
}

const int kIsland = 9;           // rows of the country list, from 1
const int kUnitedKingdom = 21;

// The dialogs of a set-up that goes through: the read-me, the country list
// (the row chosen), the agreement (its text kept).
std::vector<DialogStep> setUpSteps(int country, std::string* agreement)
{
    return {
        {"ScrolledTextDialog", "Quenmark Installation - Read Me", "OK", nullptr},
        {"ScrolledListDialog", "Quenmark Installation - Country", "OK",
         [country](Widget d) { SelectRow(d, country); }},
        {"ScrolledTextDialog", "Quenmark Installation - License Agreement", "OK",
         [agreement](Widget d) {
             if (agreement)
                 *agreement = TextOf(d);
         }},
    };
}

std::string licence(const char* file)
{
    return WithLfLineEnds(ReadWholeFile(SampleDisc() + "/licenses/" + file));
}

int modeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

} // namespace

// ---- The first start from a home without a catalog copy --------------------

class FirstRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        UserTree& tree = sharedTree();
        SetUserContext(tree.context(1000));
        fs::create_directories(tree.home() + "/.QEN");
        WriteWholeFile(tree.home() + "/.QEN/preferences",
                       "*mountDir: " + SampleDisc() + "\n*paymentInfo*vatTf.value: EU-1234\n");
        startToolkit();

        DialogScript script(app(), top(), setUpSteps(kIsland, &agreementShown));
        harness::Watchdog watchdog(60000, "the first start-up");
        theQenApp->startUp();
        answered = script.answered();
        harness::processPending(app());
    }

    static std::string qenDir() { return sharedTree().home() + "/.QEN"; }

    static std::string agreementShown;
    static size_t answered;
};

std::string FirstRun::agreementShown;
size_t FirstRun::answered;

TEST_F(FirstRun, WalksTheSetUpAndShowsTheMainWindow)
{
    EXPECT_EQ(answered, 3u);
    ASSERT_NE(qenwindow->widget(), nullptr);
    EXPECT_TRUE(harness::isShown(qenwindow->widget()));
    EXPECT_NE(CatalogNode(0), CD_NULL) << "the catalog is open";
}

TEST_F(FirstRun, PreferencesLineWinsOverTheCommandLine)
{
    EXPECT_STREQ(theQenApp->mountDirectory(), SampleDisc().c_str());
    EXPECT_STREQ(theQenApp->rootDirectory(), SampleDisc().c_str());
}

TEST_F(FirstRun, IslandShowsTheDanishAgreement)
{
    EXPECT_EQ(agreementShown, licence("denmark.txt"));
}

TEST_F(FirstRun, WritesPreferencesKeepingOtherLinesAndCopiesTheCatalog)
{
    std::string home = sharedTree().home();
    std::map<std::string, std::string> expected = {
        {"*ownerInfo*name.value", ""},
        {"*softwareSetup*destDir.value", home + "/psres"},
        {"*softwareSetup*caDestDir.value", home + "/QEN_4.1_Extras"},
        {"*installedVersion", "4.1"},
        {"*mountDir", SampleDisc()},
        {"*paymentInfo*vatTf.value", "EU-1234"},
    };
    EXPECT_EQ(PreferenceLines(qenDir() + "/preferences"), expected);
    EXPECT_EQ(modeOf(qenDir() + "/preferences"), 0600);
    EXPECT_EQ(ReadWholeFile(qenDir() + "/cdrom.des"), ReadWholeFile(SampleDisc() + "/cdr0m.des"));
    EXPECT_FLOAT_EQ(theQenApp->installedVersion(), 4.1f) << "read again after the set-up";
}

TEST_F(FirstRun, ReadsTheOnlySetsFileOfTheDisc)
{
    ASSERT_EQ(theQenApp->onlySetsCount(), 2);
    EXPECT_EQ(theQenApp->onlySets()[0].item, 10304u);
    EXPECT_EQ(theQenApp->onlySets()[0].set, 10300u);
    EXPECT_EQ(theQenApp->onlySets()[1].item, 100u);
    EXPECT_EQ(theQenApp->onlySets()[1].set, 0u);
}

// Each upgrade saves the directory as it was under the next free name, and
// the agreement of a file with CR line ends is shown with LF line breaks.
TEST_F(FirstRun, UpgradeSavesTheDirectoryUnderTheNextFreeName)
{
    for (const char* suffix : {".bak", ".bak1"}) {
        SCOPED_TRACE(suffix);
        std::string before = ReadWholeFile(qenDir() + "/preferences");
        std::string agreement, saved;
        std::vector<DialogStep> steps = setUpSteps(kUnitedKingdom, &agreement);
        steps.insert(steps.begin(), {"QuestionDialog", "Quenmark", "OK", nullptr});
        steps.push_back({"InformationDialog", "Quenmark", "OK",
                         [&saved](Widget d) { saved = MessageOf(d); }});
        DialogScript script(app(), top(), steps);
        harness::Watchdog watchdog(30000, "an upgrade");
        theQenApp->InstallQen(1);

        EXPECT_TRUE(script.finished());
        EXPECT_EQ(agreement, licence("uk.txt"));
        EXPECT_EQ(saved, "Your existing preferences and previous\nand pending orders have been "
                         "saved in:\n\n" + qenDir() + suffix);
        EXPECT_EQ(ReadWholeFile(qenDir() + suffix + "/preferences"), before);
        EXPECT_EQ(PreferenceLines(qenDir() + "/preferences")["*paymentInfo*vatTf.value"],
                  "EU-1234");
    }
}

// Last of the suite: it leaves root's stored directories in the database.
TEST_F(FirstRun, RootAlwaysGetsTheSystemFontDirectory)
{
    UserTree& tree = sharedTree();
    SetUserContext(tree.context(0));
    std::string rootQen = tree.qenDir(0);
    fs::create_directories(rootQen);
    fs::permissions(rootQen, fs::perms(0755));
    WriteWholeFile(rootQen + "/preferences",
                   "*softwareSetup*destDir.value: /home/elsewhere/psres\n"
                   "*softwareSetup*caDestDir.value: /opt/extras\n");
    theQenApp->setUserPaths();
    theQenApp->mergePreferences();

    std::string agreement;
    DialogScript script(app(), top(), setUpSteps(1, &agreement));
    harness::Watchdog watchdog(30000, "root's set-up");
    theQenApp->InstallQen(0);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(agreement, licence("usa.txt"));

    std::map<std::string, std::string> lines = PreferenceLines(rootQen + "/preferences");
    EXPECT_EQ(lines["*softwareSetup*destDir.value"], tree.root() + "/usr/share/psres");
    EXPECT_EQ(lines["*softwareSetup*caDestDir.value"], "/opt/extras");

    SetUserContext(tree.context(1000));
    theQenApp->setUserPaths();
}

// ---- Start-ups that end the program ------------------------------------------

// Each case runs in a child process of its own (gtest's death tests), which
// starts the toolkit and then the case: the error is answered with OK, its
// message written to standard error for the test to match.
class StartUpExit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    static std::string treePath(const char* name)
    {
        return std::string(getenv("HOME")) + "/" + name;
    }

    // `before`: the dialogs answered ahead of the error.
    static void runUntilExit(const std::function<void()>& step,
                             std::vector<DialogStep> before = {})
    {
        startToolkit();
        before.push_back({"ErrorDialog", "Quenmark", "OK", [](Widget d) {
                              fprintf(stderr, "%s\n", MessageOf(d).c_str());
                          }});
        DialogScript script(app(), top(), before);
        harness::Watchdog watchdog(30000, "a start-up that ends");
        step();
        fprintf(stderr, "start-up went on\n");
    }
};

TEST_F(StartUpExit, IncompleteDiscEndsAfterItsMessage)
{
    UserTree tree(treePath("incomplete-disc"));
    std::string disc = tree.path() + "/disc";
    fs::create_directories(disc);
    fs::copy_file(SampleDisc() + "/cdr0m.des", disc + "/cdr0m.des");
    fs::copy_file(SampleMacDisc() + "/.onlysets", disc + "/.onlysets");
    fs::create_directories(tree.home() + "/.QEN");
    WriteWholeFile(tree.home() + "/.QEN/preferences", "*mountDir: " + disc + "\n");

    EXPECT_EXIT(runUntilExit([&tree] {
                    SetUserContext(tree.context(1000));
                    theQenApp->startUp();
                }),
                ::testing::ExitedWithCode(1), "CD-ROM is not installed\\. Try again\\.");
}

// A catalog copy that does not open is said, with what is wrong with it,
// and removed: the next start makes it again from the disc.
TEST_F(StartUpExit, ADamagedCatalogCopyIsSaidAndRemoved)
{
    UserTree tree(treePath("damaged-copy"));
    std::string qen = tree.home() + "/.QEN";
    fs::create_directories(qen);
    std::string good = ReadWholeFile(SampleDisc() + "/cdr0m.des");
    WriteWholeFile(qen + "/cdrom.des", good.substr(0, good.size() / 2));
    WriteWholeFile(qen + "/preferences",
                   "*mountDir: " + SampleDisc() + "\n*installedVersion: 4.1\n");

    EXPECT_EXIT(runUntilExit([&tree] {
                    SetUserContext(tree.context(1000));
                    theQenApp->startUp();
                }),
                ::testing::ExitedWithCode(1),
                "The catalog description .*/\\.QEN/cdrom\\.des cannot be used: it ends before "
                "its \"end\" line: the file is cut short");
    EXPECT_FALSE(fs::exists(qen + "/cdrom.des"));
}

// Only a description that opens cleanly replaces the per-user copy: an
// upgrade from a disc whose description is damaged keeps the copy it had.
TEST_F(StartUpExit, ADamagedDiscDescriptionReplacesNoCopy)
{
    UserTree tree(treePath("damaged-disc"));
    std::string disc = tree.path() + "/disc";
    fs::create_directories(disc);
    std::string good = ReadWholeFile(SampleDisc() + "/cdr0m.des");
    WriteWholeFile(disc + "/cdr0m.des", good + "node 5\n");
    fs::copy_file(SampleDisc() + "/onlysets.txt", disc + "/onlysets.txt");
    std::string qen = tree.home() + "/.QEN";
    fs::create_directories(qen);
    WriteWholeFile(qen + "/cdrom.des", good);
    WriteWholeFile(qen + "/preferences", "*mountDir: " + disc + "\n*installedVersion: 4.0\n");

    std::vector<DialogStep> upgrade = setUpSteps(1, nullptr);
    upgrade.insert(upgrade.begin(), {"QuestionDialog", "Quenmark", "OK", nullptr});
    upgrade.push_back({"InformationDialog", "Quenmark", "OK", nullptr});
    EXPECT_EXIT(runUntilExit(
                    [&tree] {
                        SetUserContext(tree.context(1000));
                        theQenApp->startUp();
                    },
                    upgrade),
                ::testing::ExitedWithCode(1),
                "The catalog description .*/disc/cdr0m\\.des cannot be used: line [0-9]+: "
                "nothing may follow the \"end\" line");
    EXPECT_EQ(ReadWholeFile(qen + "/cdrom.des"), good);
}

// Files of the disc that are links to a private file elsewhere are read
// from nowhere: the agreement is not shown (the set-up goes on), and the
// catalog description is refused, with no copy made.
TEST_F(StartUpExit, DiscFilesLinkedOutsideTheDiscAreRefused)
{
    UserTree tree(treePath("linked-disc"));
    std::string disc = tree.path() + "/disc";
    std::string secret = tree.path() + "/private";
    WriteWholeFile(secret, "secret bytes of another user\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(disc + "/licenses");
    fs::create_symlink(secret, disc + "/cdr0m.des");
    fs::create_symlink(secret, disc + "/licenses/usa.txt");
    fs::copy_file(SampleDisc() + "/onlysets.txt", disc + "/onlysets.txt");
    fs::create_directories(tree.home() + "/.QEN");
    WriteWholeFile(tree.home() + "/.QEN/preferences",
                   "*mountDir: " + disc + "\n*rootDirectory: " + disc + "\n");

    std::vector<DialogStep> setUp = {
        {"ScrolledTextDialog", "Quenmark Installation - Read Me", "OK", nullptr},
        {"ScrolledListDialog", "Quenmark Installation - Country", "OK",
         [](Widget d) { SelectRow(d, 1); }},
        {"ErrorDialog", "Quenmark", "OK",
         [](Widget d) { fprintf(stderr, "%s\n", MessageOf(d).c_str()); }},
    };
    EXPECT_EXIT(runUntilExit(
                    [&tree] {
                        SetUserContext(tree.context(1000));
                        theQenApp->startUp();
                    },
                    setUp),
                ::testing::ExitedWithCode(1),
                "Error displaying license file: .*/disc/licenses/usa\\.txt leads outside the "
                "disc(.|\n)*Unable to open .*/disc/cdr0m\\.des: leads outside the disc");
    EXPECT_FALSE(fs::exists(tree.home() + "/.QEN/cdrom.des"));
}

// Root's directory lies where anyone may write; only a real directory of
// root's own that nobody else can change is used.
TEST_F(StartUpExit, RootRefusesADirectoryOthersCouldHavePlaced)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& qenDir, const std::string& elsewhere)> make;
    } cases[] = {
        {"link", [](const std::string& q, const std::string& e) { fs::create_directory_symlink(e, q); }},
        {"group-writable", [](const std::string& q, const std::string&) {
             fs::create_directory(q);
             fs::permissions(q, fs::perms(0775));
         }},
        {"file", [](const std::string& q, const std::string&) { WriteWholeFile(q, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTree tree(treePath("root-directory"));
        std::string elsewhere = tree.path() + "/elsewhere";
        fs::create_directories(elsewhere);
        c.make(tree.qenDir(0), elsewhere);
        EXPECT_EXIT(runUntilExit([&tree] {
                        SetUserContext(tree.context(0));
                        theQenApp->setUserPaths();
                    }),
                    ::testing::ExitedWithCode(1), "is not a directory that only root can change");
        EXPECT_FALSE(fs::exists(elsewhere + "/preferences"));
    }
}

// ---- The only-sets file ----------------------------------------------------

TEST(OnlySets, ReadsItemAndSetCodesFromFixedPositions)
{
    struct Case {
        const char* text;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
    } cases[] = {
        {"01234:05678\n", {{1234, 5678}}},
        {"01234:00000\n", {{1234, 0}}},
        {"01234:05678\r\n10304:10300\n", {{1234, 5678}, {10304, 10300}}},
        {"01234:05678", {{1234, 5678}}},
        {"1234:5678\n", {}},
        {"012345:678\n", {}},
        {"01234-05678\n", {}},
        {"\n\n01234:\n", {{1234, 0}}},
        {"", {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteWholeFile(dir / "onlysets.txt", c.text);
        int count = -1;
        QenOnlySet* sets = QenApp::readOnlySets((dir / "onlysets.txt").c_str(), &count);
        ASSERT_NE(sets, nullptr);
        std::vector<std::pair<uint32_t, uint32_t>> read;
        for (int i = 0; i < count; i++)
            read.emplace_back(sets[i].item, sets[i].set);
        EXPECT_EQ(read, c.pairs);
        delete[] sets;
    }
    int count = -1;
    EXPECT_EQ(QenApp::readOnlySets((dir / "missing").c_str(), &count), nullptr);
    EXPECT_EQ(count, 0);
}
