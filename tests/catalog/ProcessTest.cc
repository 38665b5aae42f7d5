// The qen program as a user starts it, on an X server of the test's own:
// its dialogs answered with the keyboard through the server (Return is the
// default button, Escape Cancel), its exit status and the files it leaves.
#include "CatalogTest.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kReadMe = "Quenmark Installation - Read Me";
const char* const kCountry = "Quenmark Installation - Country";
const char* const kAgreement = "Quenmark Installation - License Agreement";
const char* const kQuestionOrError = "Quenmark";
const char* const kMainWindow = "Vorel Vezavuzez";

struct Answer {
    const char* title;
    const char* key;
};

// The set-up answered as a user who reads and accepts: the first country.
const std::vector<Answer> kAcceptAll = {
    {kReadMe, "Return"}, {kCountry, "Return"}, {kAgreement, "Return"}};

std::vector<std::string> discArgs(const std::string& mount, const std::string& root)
{
    return {"-mountDir", mount, "-rootDir", root};
}

// A home whose catalog copy exists, with the given preferences.
void installedHome(const UserTree& tree, const std::string& preferences)
{
    std::string qen = tree.qenDir(1000);
    fs::create_directories(qen);
    fs::copy_file(SampleDisc() + "/cdr0m.des", qen + "/cdrom.des");
    WriteWholeFile(qen + "/preferences", preferences);
}

} // namespace

class QenProcess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server = new harness::PrivateXvfb(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->started()); }

    // Starts qen and answers each dialog as it comes up.
    std::unique_ptr<QenProgram> run(const UserTree& tree, const std::vector<std::string>& args,
                                    const std::vector<Answer>& answers)
    {
        auto qen = std::make_unique<QenProgram>(server->display(), args, tree.environment(1000));
        for (const Answer& answer : answers) {
            EXPECT_TRUE(qen->waitForWindow(answer.title)) << answer.title << "\n" << qen->output();
            EXPECT_TRUE(qen->answer(answer.title, {answer.key})) << answer.title << "\n"
                                                               << qen->output();
        }
        return qen;
    }

    static harness::PrivateXvfb* server;
};

harness::PrivateXvfb* QenProcess::server;

TEST_F(QenProcess, FirstRunFromAFreshHomeEndsInTheMainWindow)
{
    UserTree tree;
    auto qen = run(tree, discArgs(SampleDisc(), SampleDisc()), kAcceptAll);
    ASSERT_TRUE(qen->waitForWindow(kMainWindow)) << qen->output();

    std::string qenDir = tree.qenDir(1000);
    std::map<std::string, std::string> expected = {
        {"*ownerInfo*name.value", ""},
        {"*softwareSetup*destDir.value", tree.home() + "/psres"},
        {"*softwareSetup*caDestDir.value", tree.home() + "/QEN_4.1_Extras"},
        {"*installedVersion", "4.1"},
    };
    EXPECT_EQ(PreferenceLines(qenDir + "/preferences"), expected);
    struct stat status;
    ASSERT_EQ(stat((qenDir + "/preferences").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadWholeFile(qenDir + "/cdrom.des"), ReadWholeFile(SampleDisc() + "/cdr0m.des"));
    EXPECT_EQ(qen->output().find("runtime error"), std::string::npos) << qen->output();
}

// The first complete set of catalog files decides the layout, which shows in
// the catalog description the set-up copies.
TEST_F(QenProcess, MountDirectoryDecidesTheLayout)
{
    TempDir both;
    for (const char* file : {"cdr0m.des", "onlysets.txt"})
        fs::copy_file(SampleDisc() + "/" + file, both / file);
    for (const char* file : {".cdrom.des", ".onlysets"})
        fs::copy_file(SampleMacDisc() + "/" + file, both / file);

    struct Case {
        const char* name;
        std::string mount;
        std::string description;
    } cases[] = {
        {"PFB layout", SampleDisc(), SampleDisc() + "/cdr0m.des"},
        {"Macintosh layout", SampleMacDisc(), SampleMacDisc() + "/.cdrom.des"},
        {"both", both.path(), SampleDisc() + "/cdr0m.des"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTree tree;
        auto qen = run(tree, discArgs(c.mount, SampleDisc()), kAcceptAll);
        ASSERT_TRUE(qen->waitForWindow(kMainWindow)) << qen->output();
        EXPECT_EQ(ReadWholeFile(tree.qenDir(1000) + "/cdrom.des"), ReadWholeFile(c.description));
    }
}

TEST_F(QenProcess, ExitStatusOfEveryWayOutOfStartUp)
{
    TempDir incomplete;
    fs::copy_file(SampleDisc() + "/cdr0m.des", incomplete / "cdr0m.des");

    struct Case {
        const char* name;
        bool installed;  // a catalog copy of installed version 4.0 is there
        std::string mount;
        std::vector<Answer> answers;
        int status;
    } cases[] = {
        {"Cancel at the upgrade question", true, SampleDisc(), {{kQuestionOrError, "Escape"}}, 0},
        {"Exit at the read-me", false, SampleDisc(), {{kReadMe, "Escape"}}, 1},
        {"Exit at the country list", false, SampleDisc(),
         {{kReadMe, "Return"}, {kCountry, "Escape"}}, 1},
        {"Decline the agreement", false, SampleDisc(),
         {{kReadMe, "Return"}, {kCountry, "Return"}, {kAgreement, "Escape"}}, 1},
        {"OK at the incomplete disc", false, incomplete.path(), {{kQuestionOrError, "Return"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTree tree;
        if (c.installed)
            installedHome(tree, "*installedVersion: 4.0\n");
        std::string before = ReadWholeFile(tree.qenDir(1000) + "/preferences");
        auto qen = run(tree, discArgs(c.mount, SampleDisc()), c.answers);
        EXPECT_EQ(qen->waitForExit(), c.status) << qen->output();
        EXPECT_EQ(ReadWholeFile(tree.qenDir(1000) + "/preferences"), before)
            << "nothing written before the set-up is complete";
    }
}

// A catalog copy that does not open is said in a dialog and the program
// ends; the next start makes the copy again from the disc and goes on.
TEST_F(QenProcess, ADamagedCatalogCopyIsSaidAndTheNextStartWorks)
{
    UserTree tree;
    installedHome(tree, "*installedVersion: 4.1\n");
    std::string copy = tree.qenDir(1000) + "/cdrom.des";
    std::string good = ReadWholeFile(copy);
    WriteWholeFile(copy, good.substr(0, good.size() / 2));

    auto qen = run(tree, discArgs(SampleDisc(), SampleDisc()), {{kQuestionOrError, "Return"}});
    EXPECT_EQ(qen->waitForExit(), 1) << qen->output();

    auto again = run(tree, discArgs(SampleDisc(), SampleDisc()), kAcceptAll);
    ASSERT_TRUE(again->waitForWindow(kMainWindow)) << again->output();
    EXPECT_EQ(ReadWholeFile(copy), good);
}

// A disc whose list of items sold only as sets is a named pipe: start-up
// says it does not use it, rather than wait on it for good.
TEST_F(QenProcess, APipeOnTheDiscIsRefusedNotWaitedOn)
{
    TempDir disc;
    fs::copy_file(SampleDisc() + "/cdr0m.des", disc / "cdr0m.des");
    ASSERT_EQ(mkfifo((disc / "onlysets.txt").c_str(), 0644), 0);
    UserTree tree;
    installedHome(tree, "*installedVersion: 4.1\n");
    auto qen = run(tree, discArgs(disc.path(), SampleDisc()), {{kQuestionOrError, "Return"}});
    EXPECT_TRUE(qen->waitForWindow(kMainWindow)) << qen->output();
}

// The programs users run take whom they run as and where the system
// directories are from the system alone: no variable of the tests changes
// them. (The tests run the test builds, which read them.)
TEST(ProgramFiles, ReadNoVariableOfTheTests)
{
    for (const char* program : {"catalog/qen", "installer/kernwright"}) {
        SCOPED_TRACE(program);
        std::string bytes = ReadWholeFile(BuildDir() + "/" + program);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find("VOREL_TEST"), std::string::npos);
    }
    EXPECT_NE(ReadWholeFile(BuildDir() + "/tests/harness/qen-sandboxed").find("VOREL_TEST_ROOT"),
              std::string::npos);
}

// The set-up runs when the catalog copy is missing or the installed version
// is not 4.1.
TEST_F(QenProcess, FirstRunTriggerFollowsTheInstalledVersion)
{
    struct Case {
        const char* name;
        const char* preferences;
        bool setUp;
    } cases[] = {
        {"4.1", "*installedVersion: 4.1\n", false},
        {"4.0", "*installedVersion: 4.0\n", true},
        {"no line", "*ownerInfo*name.value: Ann\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTree tree;
        installedHome(tree, c.preferences);
        QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()),
                       tree.environment(1000));
        if (c.setUp) {
            EXPECT_TRUE(qen.waitForWindow(kQuestionOrError)) << qen.output();
            EXPECT_FALSE(qen.windowShown(kMainWindow));
        } else {
            EXPECT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
            EXPECT_FALSE(qen.windowShown(kQuestionOrError));
        }
    }
}

// File > Exit writes the request list and the next start shows it again, so
// its Exit writes the same items. The window manager's close ends nothing.
// After File > New, Exit leaves no file.
TEST_F(QenProcess, ExitKeepsTheRequestListForTheNextStart)
{
    UserTree tree;
    installedHome(tree, "*installedVersion: 4.1\n");
    std::string curorder = tree.qenDir(1000) + "/curorder";
    WriteWholeFile(curorder, "851234567\n\n  10500\n  10101\n");
    const std::vector<std::string> fileExit = {"F10", "Down", "x"};

    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE(run);
        long started = static_cast<long>(time(nullptr));
        QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()),
                       tree.environment(1000));
        ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
        if (run == 1) {
            EXPECT_TRUE(qen.close(kMainWindow));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_TRUE(qen.windowShown(kMainWindow)) << qen.output();
        }
        EXPECT_TRUE(qen.answer(kMainWindow, fileExit));
        EXPECT_EQ(qen.waitForExit(), 0) << qen.output();
        std::string text = ReadWholeFile(curorder);
        size_t end = text.find('\n');
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_GE(std::stol(text.substr(0, end)), started);
        EXPECT_EQ(text.substr(end), "\n\n  10101\n  10500\n");
    }

    QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()),
                   tree.environment(1000));
    ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
    qen.type(kMainWindow, "ctrl+n");
    EXPECT_TRUE(qen.answer(kMainWindow, fileExit));
    EXPECT_EQ(qen.waitForExit(), 0) << qen.output();
    EXPECT_FALSE(fs::exists(curorder));
}

// The run folders in a temporary directory.
std::vector<std::string> runFolders(const std::string& tmp)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(tmp))
        if (entry.path().filename().string().rfind("qen-run.", 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// Every scratch file of a run lies in a folder of the run's own in TMPDIR:
// File > Exit removes it with all it holds; what a kill leaves is removed
// by the next start.
TEST_F(QenProcess, TheRunsScratchFolderGoesWhenItEndsOrAtTheNextStart)
{
    UserTree tree;
    installedHome(tree, "*installedVersion: 4.1\n");
    TempDir tmp("qen-tmp");
    std::vector<std::string> env = tree.environment(1000);
    env.push_back("TMPDIR=" + tmp.path());
    const std::vector<std::string> fileExit = {"F10", "Down", "x"};

    {
        QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()), env);
        ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
        std::vector<std::string> folders = runFolders(tmp.path());
        ASSERT_EQ(1u, folders.size());
        WriteWholeFile(folders[0] + "/qenXXXXXX", "a preview copy the run never removed");
        EXPECT_TRUE(qen.answer(kMainWindow, fileExit));
        EXPECT_EQ(qen.waitForExit(), 0) << qen.output();
        EXPECT_TRUE(runFolders(tmp.path()).empty());
    }

    std::string killed;
    {
        QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()), env);
        ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
        std::vector<std::string> folders = runFolders(tmp.path());
        ASSERT_EQ(1u, folders.size());
        killed = folders[0];
        WriteWholeFile(killed + "/qenXXXXXX", "a conversion under way");
        qen.killNow();
        EXPECT_TRUE(fs::exists(killed + "/qenXXXXXX"));
    }

    QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()), env);
    ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
    std::vector<std::string> folders = runFolders(tmp.path());
    EXPECT_EQ(1u, folders.size());
    EXPECT_FALSE(fs::exists(killed)) << "the killed run's folder";
    EXPECT_TRUE(qen.answer(kMainWindow, fileExit));
    EXPECT_EQ(qen.waitForExit(), 0) << qen.output();
    EXPECT_TRUE(runFolders(tmp.path()).empty());
}

// Ended by a signal that asks a program to end (kill, a closed terminal,
// Ctrl-C), a run removes its folder as File > Exit does, says nothing, and
// its status tells the signal as a shell tells it.
TEST_F(QenProcess, TheRunsScratchFolderGoesWhenASignalEndsIt)
{
    UserTree tree;
    installedHome(tree, "*installedVersion: 4.1\n");
    TempDir tmp("qen-tmp");
    std::vector<std::string> env = tree.environment(1000);
    env.push_back("TMPDIR=" + tmp.path());
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        QenProgram qen(server->display(), discArgs(SampleDisc(), SampleDisc()), env);
        ASSERT_TRUE(qen.waitForWindow(kMainWindow)) << qen.output();
        std::vector<std::string> folders = runFolders(tmp.path());
        ASSERT_EQ(1u, folders.size());
        WriteWholeFile(folders[0] + "/qenXXXXXX", "a preview copy the run never removed");
        qen.sendSignal(signal);
        EXPECT_EQ(qen.waitForExit(), 128 + signal) << qen.output();
        EXPECT_TRUE(runFolders(tmp.path()).empty());
        EXPECT_EQ(WithoutLibraryWarnings(qen.errors()), "") << qen.errors();
    }
}

// A start on a stock X server (its own fonts only) and File > Exit: the
// resources, fonts and widgets ask the toolkit for nothing it lacks, so
// nothing reaches standard error but the library's word about launching its
// agent, and nothing standard output. The first run says nothing either.
TEST_F(QenProcess, StartsAndExitsWithNothingOnStandardError)
{
    for (bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run" : "installed");
        UserTree tree;
        if (!firstRun)
            installedHome(tree, "*installedVersion: 4.1\n");
        auto qen = run(tree, discArgs(SampleDisc(), SampleDisc()),
                       firstRun ? kAcceptAll : std::vector<Answer>{});
        ASSERT_TRUE(qen->waitForWindow(kMainWindow)) << qen->output();
        EXPECT_TRUE(qen->answer(kMainWindow, {"F10", "Down", "x"}));
        EXPECT_EQ(qen->waitForExit(), 0) << qen->output();
        EXPECT_EQ(WithoutLibraryWarnings(qen->errors()), "") << qen->errors();
        EXPECT_NE(qen->errors().find("Auto-launching DPS NX agent."), std::string::npos)
            << qen->errors();
        EXPECT_EQ(qen->standardOutput(), "");
    }
}
