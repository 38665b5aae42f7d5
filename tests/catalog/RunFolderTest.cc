// The catalog program's folder for one run's scratch files: made at start,
// removed with all it holds when the run ends, and, when a run was killed,
// by the next start, which never takes the folder of a run still going.
// Runs that end without cleaning up are forked copies of this test.
#include <gtest/gtest.h>

#include "Harness.h"
#include "RunFolder.h"
#include "ScratchFile.h"
#include "TestFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The names in the directory, sorted.
std::vector<std::string> Names(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A run that makes its folder, puts a scratch file and a folder with a file
// in it, and ends without cleaning up (as a kill leaves it); its folder.
std::string KilledRun(const std::string& parent)
{
    harness::ChildResult run = harness::runForked([&] {
        auto* folder = new RunFolder; // never destroyed, as after a kill
        std::string reason;
        if (!folder->make(parent, &reason))
            return "no folder: " + reason;
        ScratchFile::useDirectory(folder->path());
        auto* copy = new ScratchFile("qen");
        WriteWholeFile(copy->path(), "a preview copy");
        mkdir((folder->path() + "/inner").c_str(), 0700);
        WriteWholeFile(folder->path() + "/inner/file", "x");
        return folder->path();
    });
    EXPECT_TRUE(run.exited) << run.output;
    return run.output;
}

TEST(RunFolder, ScratchFilesGoIntoItAndGoWithIt)
{
    TempDir tmp("runfolder");
    std::string path;
    {
        RunFolder folder;
        std::string reason;
        ASSERT_TRUE(folder.make(tmp.path(), &reason)) << reason;
        path = folder.path();
        EXPECT_EQ(0u, fs::path(path).filename().string().find("qen-run."));
        struct stat st;
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(0700u, st.st_mode & 07777) << "for this user alone";
        ASSERT_TRUE(folder.make(tmp.path(), &reason));
        EXPECT_EQ(path, folder.path()) << "a second call keeps the first folder";

        ScratchFile::useDirectory(path);
        ScratchFile kept("qen"); // like the previewer's copy, never removed by its owner
        ASSERT_TRUE(kept.made());
        EXPECT_EQ(path, fs::path(kept.path()).parent_path().string());
        WriteWholeFile(kept.path(), "the copy");

        // A child forked from the run that ends does not take the folder.
        harness::ChildResult child = harness::runForked([] {
            exit(0); // runs the static destructors a child might run
            return std::string();
        });
        EXPECT_TRUE(fs::exists(path));
        ScratchFile::useDirectory("");
    }
    EXPECT_FALSE(fs::exists(path)) << "the folder goes with the run";
    EXPECT_TRUE(Names(tmp.path()).empty());
}

TEST(RunFolder, TheNextStartRemovesWhatAKilledRunLeft)
{
    TempDir tmp("runfolder");
    const std::string left = KilledRun(tmp.path());
    ASSERT_EQ(0u, left.find(tmp.path())) << left;
    ASSERT_TRUE(fs::exists(left + "/inner/file"));
    // What is not a run folder stays: other files, and a link named like
    // one, whose target is not followed.
    fs::create_directories(tmp / "elsewhere");
    WriteWholeFile(tmp / "elsewhere/keep", "x");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "qen-run.link");
    WriteWholeFile(tmp / "qen-other", "x");

    RunFolder next;
    std::string reason;
    ASSERT_TRUE(next.make(tmp.path(), &reason)) << reason;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(tmp / "elsewhere/keep"));
    std::vector<std::string> expected = {"elsewhere", fs::path(next.path()).filename().string(),
                                         "qen-other", "qen-run.link"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Names(tmp.path()));
}

TEST(RunFolder, TheFolderOfARunStillGoingStays)
{
    TempDir tmp("runfolder");
    int ready[2], finish[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(finish));
    pid_t parent = getpid();
    pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        harness::endWithParent(parent);
        RunFolder folder;
        std::string reason;
        bool made = folder.make(tmp.path(), &reason);
        std::string path = made ? folder.path() : "";
        path += "\n";
        if (write(ready[1], path.data(), path.size()) < 0)
            _exit(1);
        char c;
        if (read(finish[0], &c, 1) < 0)
            _exit(1);
        _exit(0); // no destructor: the folder is left as by a kill
    }
    char buffer[4096];
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    ASSERT_GT(n, 1);
    std::string going(buffer, size_t(n) - 1);

    EXPECT_EQ(0, RemoveEndedRunFolders(tmp.path()));
    EXPECT_TRUE(fs::exists(going));
    {
        RunFolder other;
        std::string reason;
        ASSERT_TRUE(other.make(tmp.path(), &reason)) << reason;
        EXPECT_TRUE(fs::exists(going)) << "another start leaves it";
        EXPECT_NE(going, other.path());
    }

    // Once that run has ended, its folder is over.
    ASSERT_EQ(1, write(finish[1], "x", 1));
    int status = 0;
    ASSERT_EQ(run, waitpid(run, &status, 0));
    EXPECT_EQ(1, RemoveEndedRunFolders(tmp.path()));
    EXPECT_TRUE(Names(tmp.path()).empty());
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        close(fd);
}

} // namespace
