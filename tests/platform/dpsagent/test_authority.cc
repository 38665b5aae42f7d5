// The user's authority file: made once with a secret of the kernel's random
// source, readable by the user alone, shared by every agent that comes
// after, never taken through a link or from another user, made afresh when
// it is the user's own but spoilt.
#include <gtest/gtest.h>

#include "Authority.h"
#include "ScratchDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace dpsagent {
namespace {

// A file that cannot be opened gives an empty string, not a failure, so callers check the text
// with parse before relying on it.
std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat describes a link itself, not its target, which the link case below needs. The structure
// stays zeroed when nothing is at the path.
struct stat statOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

TEST(Authority, IsMadeOnceReadableByTheUserAloneAndSharedByTheAgentsAfter)
{
    harness::ScratchDirectory home("authority");
    const std::string path = home / Authority::kFileName;
    Authority first;
    std::string problem;
    ASSERT_TRUE(first.load(path, &problem)) << problem;
    struct stat info = statOf(path);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string text = contents(path);
    Authority::Secret secret;
    ASSERT_TRUE(Authority::parse(text, &secret)) << text;
    EXPECT_TRUE(first.matches(secret));
    Authority::Secret other = secret;
    // One flipped bit in a single byte must be enough for a mismatch.
    other[15] ^= 1;
    EXPECT_FALSE(first.matches(other));
    // The next agent takes the same secret; no temporary file is left.
    Authority second;
    ASSERT_TRUE(second.load(path, &problem)) << problem;
    EXPECT_TRUE(second.matches(secret));
    EXPECT_EQ(contents(path), text);
    size_t files = 0;
    // The comparison adds 1 for each entry other than the authority file, so a leftover temporary
    // file shows up in the count.
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        files += entry.path() != path;
    EXPECT_EQ(files, 0u);
    // Made afresh by another agent meanwhile: the new one is the secret.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Only the third agent loads the new file. The first is not loaded again, yet is expected to
    // accept the new secret and refuse the old one, so matches has to follow the file as it is
    // now.
    Authority third;
    ASSERT_TRUE(third.load(path, &problem)) << problem;
    Authority::Secret fresh;
    ASSERT_TRUE(Authority::parse(contents(path), &fresh));
    EXPECT_NE(fresh, secret) << "from the random source";
    EXPECT_TRUE(first.matches(fresh));
    EXPECT_FALSE(first.matches(secret));
}

TEST(Authority, IsNeverTakenThroughALinkOrFromAnotherUserAndIsMadeAfreshWhenSpoilt)
{
    // make prepares what lies at the path before the load and returns whether it could.
    struct Case {
        const char* what;
        std::function<bool(const std::string& path, const std::string& dir)> make;
        bool loaded;  // and the file is then a fresh one of the user's
    } cases[] = {
        {"a link to the user's own secret",
         [](const std::string& path, const std::string& dir) {
             // The temporary stream is closed at the end of this statement, so the text is on file
             // before chmod and the link. The target is well-formed and has mode 0600, leaving the
             // link as the only ground for refusal.
             std::ofstream(dir + "/real") << std::string(32, 'a') << "\n";
             return chmod((dir + "/real").c_str(), 0600) == 0 &&
                    symlink((dir + "/real").c_str(), path.c_str()) == 0;
         },
         false},
        {"another user's file",
         [](const std::string& path, const std::string&) {
             std::ofstream(path) << std::string(32, 'a') << "\n";
             // Giving a file away takes root, so for other users this returns false and the case
             // is passed over.
             return geteuid() == 0 && chmod(path.c_str(), 0600) == 0 &&
                    chown(path.c_str(), 65534, 65534) == 0;
         },
         false},
        {"a directory",
         [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700) == 0; },
         false},
        {"the user's, readable by others",
         [](const std::string& path, const std::string&) {
             std::ofstream(path) << std::string(32, 'a') << "\n";
             // The text has the same form as in the cases above; only the mode, which lets others
             // read it, makes it spoilt.
             return chmod(path.c_str(), 0644) == 0;
         },
         true},
        {"the user's, holding no secret",
         [](const std::string& path, const std::string&) {
             std::ofstream(path) << "not a secret\n";
             return chmod(path.c_str(), 0600) == 0;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDirectory home("authority");
        const std::string path = home / Authority::kFileName;
        // A case that cannot be set up is skipped, not failed.
        if (!c.make(path, home.path()))
            continue;
        // Taken before the load, so that the inode shows afterwards whether the entry was
        // replaced.
        struct stat before = statOf(path);
        Authority authority;
        std::string problem;
        EXPECT_EQ(authority.load(path, &problem), c.loaded) << problem;
        struct stat after = statOf(path);
        if (!c.loaded) {
            EXPECT_FALSE(problem.empty());
            // The same inode means a refused entry was not swapped for a new one; for the link it
            // is the link's own inode.
            EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
            EXPECT_FALSE(authority.matches(Authority::Secret{}));
            continue;
        }
        EXPECT_EQ(after.st_mode & 0777, 0600u);
        EXPECT_EQ(after.st_uid, geteuid());
        Authority::Secret secret;
        // Stops here if the new file holds no secret, since the checks below would mean nothing
        // without one.
        ASSERT_TRUE(Authority::parse(contents(path), &secret));
        EXPECT_TRUE(authority.matches(secret));
        // The readable file held 32 times the letter a. Finding a run of them would mean that the
        // secret others could read had been kept under a corrected mode.
        EXPECT_EQ(contents(path).find("aaaa"), std::string::npos);
    }
}

}  // namespace
}  // namespace dpsagent
