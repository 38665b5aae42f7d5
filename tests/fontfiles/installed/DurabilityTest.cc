// What an install keeps survives a crash at any point: every file that
// replaces another is synced under its temporary name before the rename and
// its folder after it (the calls are seen through the linker's --wrap, see
// CallLog.h), a copy that is thrown away is never synced, and a child killed
// before each step of an install leaves every kept file either old and
// whole or new and whole, and nothing that the next run does not clean.
#include <gtest/gtest.h>

#include "CallLog.h"
#include "FontsDirFile.h"
#include "InstallCatalog.h"
#include "InstallProgress.h"
#include "InstalledFixtures.h"
#include "MakepsresRunner.h"
#include "RecordingHost.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kManifest[] =
    "setofsets 0 Test Disc\n"
    "font 101 ns_rg___ NimbusSans-Regular Nimbus Sans Regular\n"
    "archive 201 51 softpk Soft Pack\n"
    "entry 201 stored \\SOFT\\README.TXT pattern:3000\n"
    "entry 201 dir \\SOFT\\DATA\n"
    "entry 201 squeezed \\SOFT\\DATA\\SAMPLE.DAT pattern:6000\n"
    "entry 201 squeezed \\SOFT\\DATA\\STAR.EPS eps:star.ps\n"
    "members 0 101 201\n";

const char kPackage[] = "/fonts/NimbusSans-Regular.font";

class Durability : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetFirstItemPauseSeconds(0);
        SetMakepsresSettleSeconds(0);
        PutMakepsresOnPath();
    }

    void SetUp() override
    {
        WriteWholeFile(dir_ / "star.ps", "%!PS-Adobe-3.0 EPSF-3.0\r\nshowpage\r\n");
        WriteWholeFile(dir_ / "disc.manifest", kManifest);
        int status = -1;
        std::string out = RunCommand(
            Sh(MkdiscPath()) + " " + Sh(dir_ / "disc.manifest") + " " + Sh(disc_), &status);
        ASSERT_EQ(status, 0) << out;
        kept_ = {fonts_ + kPackage + "/NimbusSans-Regular.pfa",
                 fonts_ + kPackage + "/NimbusSans-Regular.afm",
                 fonts_ + "/fonts.dir",
                 fonts_ + "/fonts.alias",
                 fonts_ + "/PSres.upr",
                 software_ + "/readme.txt",
                 software_ + "/data/sample.dat",
                 software_ + "/data/star.eps"};
    }

    // The destinations as an earlier install left them: every kept file
    // there in an old version but the picture, which is new.
    void OldState()
    {
        RunCommand("rm -rf " + Sh(fonts_) + " " + Sh(software_) + " " + Sh(tmp_));
        for (const std::string& dir : {fonts_ + kPackage, software_ + "/data", tmp_})
            RunCommand("mkdir -p " + Sh(dir));
        for (size_t i = 0; i + 1 < kept_.size(); ++i)
            WriteWholeFile(kept_[i], Old(kept_[i]));
    }

    static std::string Old(const std::string& path) { return "old version of " + path + "\n"; }

    // Both items, then PSres.upr and the X font files, as the catalog
    // program runs them: in this process (the caller forks).
    void FullInstall()
    {
        setenv("TMPDIR", tmp_.c_str(), 1);
        CatalogClose();
        int fd = open((disc_ + "/cdr0m.des").c_str(), O_RDONLY);
        if (fd < 0 || CatalogOpen(fd, 0) == CD_NULL)
            _exit(3);
        close(fd);
        set_overwrite_all_flag(1);
        for (uint32_t code : {101u, 201u}) {
            int complete = 0, cancelled = 0, fonts = 0, software = 0;
            char* message = nullptr;
            if (InstallCatalogObject(CatalogNode(code), disc_.c_str(), fonts_.c_str(),
                                     software_.c_str(), &complete, &message, &cancelled, 1,
                                     host_.get(), &fonts, &software) != 1) {
                fprintf(stderr, "%s\n", message ? message : "");
                _exit(4);
            }
        }
        do_makepsres(host_.get(), fonts_.c_str());
        MakeFontsDir(host_.get(), fonts_.c_str());
    }

    // Runs FullInstall in a child killed before step `killAt` (0: never);
    // true when the child was killed, false when it finished first.
    bool RunChild(long killAt)
    {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(120);
            calllog::KillAtStep(killAt);
            FullInstall();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        return false;
    }

    std::map<std::string, std::string> Contents()
    {
        std::map<std::string, std::string> contents;
        for (const std::string& file : kept_)
            contents[file] = Exists(file) ? ReadWholeFile(file) : "(none)";
        return contents;
    }

    std::string Leftovers()
    {
        return RunCommand("find " + Sh(fonts_) + " " + Sh(software_) + " -name '.qen-*'; ls -A " +
                          Sh(tmp_));
    }

    TempDir dir_;
    std::string disc_ = dir_ / "disc";
    std::string fonts_ = dir_ / "psres";
    std::string software_ = dir_ / "software";
    std::string tmp_ = dir_ / "tmp";
    std::vector<std::string> kept_;
    RecordingCatalogHost host_{"", "", nullptr};
};

// PSres.upr as makepsres writes it: without the three lines of the header
// comment stamped after its first line.
std::string Unstamped(const std::string& stamped)
{
    std::vector<std::string> lines = Lines(stamped);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i < 1 || i > 3)
            text += lines[i] + "\n";
    }
    return text;
}

std::string Folder(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

TEST_F(Durability, EveryReplacingFileIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    OldState();
    std::vector<LoggedCall> calls;
    pid_t pid = fork();
    if (pid == 0) {
        // The log goes back to the test through a file.
        calllog::Start();
        FullInstall();
        std::string text;
        for (const LoggedCall& call : calllog::Stop())
            text += call.op + "\t" + call.path + "\t" + call.to + "\n";
        WriteWholeFile(dir_ / "calls", text);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const std::string& line : Lines(ReadWholeFile(dir_ / "calls"))) {
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        calls.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }

    std::map<std::string, int> folderSyncs;
    for (const LoggedCall& call : calls) {
        if (call.op == "fsync")
            ++folderSyncs[call.path];
        EXPECT_FALSE(call.op == "fsync" && call.path.rfind(tmp_, 0) == 0)
            << "a staged copy was synced: " << call.path;
    }
    for (const std::string& file : kept_) {
        SCOPED_TRACE(file);
        auto rename = std::find_if(calls.begin(), calls.end(), [&](const LoggedCall& c) {
            return c.op == "rename" && c.to == file;
        });
        ASSERT_NE(rename, calls.end()) << "replaced by a rename";
        auto fileSync = std::find_if(calls.begin(), rename, [&](const LoggedCall& c) {
            return c.op == "fsync" && c.path == rename->path;
        });
        EXPECT_NE(fileSync, rename) << "its temporary file is synced before the rename";
        auto folderSync = std::find_if(rename, calls.end(), [&](const LoggedCall& c) {
            return c.op == "fsync" && c.path == Folder(file);
        });
        EXPECT_NE(folderSync, calls.end()) << "its folder is synced after the rename";
    }
    // Once per folder and item, however many files went into it; a package's
    // new names last before fonts.dir names them.
    EXPECT_EQ(folderSyncs[fonts_ + kPackage], 1);
    auto packageSync = std::find_if(calls.begin(), calls.end(), [&](const LoggedCall& c) {
        return c.op == "fsync" && c.path == fonts_ + kPackage;
    });
    auto fontsDir = std::find_if(calls.begin(), calls.end(), [&](const LoggedCall& c) {
        return c.op == "rename" && c.to == fonts_ + "/fonts.dir";
    });
    EXPECT_TRUE(packageSync < fontsDir) << "the package is synced after fonts.dir names it";
    EXPECT_EQ(folderSyncs[software_], 1);
    EXPECT_EQ(folderSyncs[software_ + "/data"], 1);
}

TEST_F(Durability, AnInstallKilledAtEachStepLeavesEveryKeptFileWhole)
{
    OldState();
    ASSERT_FALSE(RunChild(0));
    std::map<std::string, std::string> fresh = Contents();
    for (const std::string& file : kept_)
        ASSERT_NE(fresh[file], Old(file)) << file;
    EXPECT_EQ(Leftovers(), "");

    long step = 1;
    for (; step < 5000; ++step) {
        OldState();
        if (!RunChild(step))
            break;
        SCOPED_TRACE("killed before step " + std::to_string(step));
        for (const auto& [file, contents] : Contents()) {
            bool old = contents == (file == kept_.back() ? "(none)" : Old(file));
            // makepsres writes PSres.upr whole itself; the header is stamped after.
            bool unstamped = file == fonts_ + "/PSres.upr" && contents == Unstamped(fresh[file]);
            EXPECT_TRUE(old || unstamped || contents == fresh[file])
                << file << " is neither old nor new";
        }
        // The next run finishes the work and clears what the killed one left.
        ASSERT_FALSE(RunChild(0));
        EXPECT_EQ(Contents(), fresh);
        EXPECT_EQ(Leftovers(), "");
        if (HasFailure())
            break;
    }
    EXPECT_GT(step, 50) << "the install has fewer steps than it should";
}

} // namespace
