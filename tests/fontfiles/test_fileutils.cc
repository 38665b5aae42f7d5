// The file and path utilities: pure functions as tables, file tests on a
// real temporary tree, GetPath against the shell's expansion rules.
#include "FileUtils.h"
#include "ReplaceFile.h"
#include "TestFiles.h"
#include "UserContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Takes over a malloc'd result and gives back a copy. The owner frees the original only after the
// returned string has been built from it. A null becomes "(null)", so that a missing result shows
// as a plain mismatch, since a std::string may not be built from a null pointer.
std::string freed(char* s)
{
    std::unique_ptr<char, decltype(&free)> owner(s, &free);
    return s ? s : "(null)";
}

// Runs an editing function on a writable copy, because literals may not be written to. Returning
// s.c_str() and not s matters: f shortens the text by moving its NUL, while s keeps its old size.
// For "a//b" s still counts 4 bytes after the text has become "a/b".
std::string inPlace(void (*f)(char*), const char* input)
{
    std::string s = input;
    f(s.data());
    return s.c_str();
}

TEST(PathStrings, PathHasExtension)
{
    // The suffix must end the name, match in case and have something before it: ".pfa" alone is a
    // name without an extension.
    struct { const char* string; const char* suffix; int expected; } cases[] = {
        {"a.pfa", ".pfa", 1}, {".pfa", ".pfa", 0}, {"A.PFA", ".pfa", 0},
        {"a.pfa.bak", ".pfa", 0}, {"", ".pfa", 0}, {"x.font", ".font", 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(PathHasExtension(c.string, c.suffix), c.expected) << c.string << " " << c.suffix;
}

TEST(PathStrings, RemoveDoubleSlashAndLowerCase)
{
    struct { const char* input; const char* expected; } slashes[] = {
        {"//a///b//", "/a/b/"}, {"/a/b", "/a/b"}, {"", ""}, {"////", "/"}, {"a//b", "a/b"},
    };
    for (auto& c : slashes)
        EXPECT_EQ(inPlace(remove_double_slash, c.input), c.expected) << c.input;
    // NormalisedPath differs from remove_double_slash in dropping a trailing slash as well:
    // "//a///b//" gives "/a/b" here and "/a/b/" above. The root keeps its one slash in both.
    struct { const char* input; const char* expected; } normalised[] = {
        {"//a///b//", "/a/b"}, {"/a/b", "/a/b"}, {"", ""}, {"////", "/"}, {"a//b/", "a/b"},
    };
    for (auto& c : normalised)
        EXPECT_EQ(NormalisedPath(c.input), c.expected) << c.input;
    // The last byte lies outside ASCII and must come through unchanged.
    EXPECT_EQ(inPlace(string2lower, "/DATA/Fonts/NR_RG___.PF_\xC9"), "/data/fonts/nr_rg___.pf_\xC9");
}

TEST(PathStrings, GetParentDirectory)
{
    // The cut is at the last slash, whatever follows it. "/a/b/" therefore loses only its final
    // slash, and "/a" leaves an empty string and not "/". The root itself and a name without a
    // slash come back whole.
    struct { const char* input; const char* expected; } cases[] = {
        {"/", "/"}, {"/a", ""}, {"name", "name"}, {"/a/b", "/a"}, {"/a/b/", "/a/b"},
        {"./qen", "."},
    };
    for (auto& c : cases)
        EXPECT_EQ(freed(GetParentDirectory(c.input)), c.expected) << c.input;
}

TEST(PathStrings, FontPackageNames)
{
    // IsFontPackage asks about a file inside a .font directory, IsFontPackageDirectory about the
    // directory itself. Both want a path with a slash ahead of the package name, and the second
    // refuses a trailing slash.
    EXPECT_EQ(IsFontPackage("/r/fonts/Abc.font/Abc.pfa"), 1);
    EXPECT_EQ(IsFontPackage("/r/fonts/Abc/Abc.pfa"), 0);
    EXPECT_EQ(IsFontPackage("Abc.font"), 0);
    EXPECT_EQ(IsFontPackageDirectory("/r/fonts/Abc.font"), 1);
    EXPECT_EQ(IsFontPackageDirectory("Abc.font"), 0);
    EXPECT_EQ(IsFontPackageDirectory("/r/fonts/Abc.font/"), 0);
}

TEST(ByteOrder, SwapsAndDiscFields)
{
    EXPECT_EQ(swap_bytes_of_ushort(0x1234), 0x3412);
    EXPECT_EQ(swap_bytes_of_ulong(0x12345678u), 0x78563412u);
    // The first byte is the lowest in little-endian order: the 16-bit read takes 0x78 and 0x56 and
    // gives 0x5678, leaving the other two bytes alone.
    const unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(LittleEndian16(bytes), 0x5678);
    EXPECT_EQ(LittleEndian32(bytes), 0x12345678u);
    EXPECT_EQ(BigEndian32(bytes), 0x78563412u);
    // Each byte here has its top bit set, so a reader that went through signed char would smear
    // ones over the higher bytes. Right is 0xFC at the top, then 0xFD, 0xFE and 0xFF.
    const unsigned char high[] = {0xFF, 0xFE, 0xFD, 0xFC};
    EXPECT_EQ(LittleEndian32(high), 0xFCFDFEFFu);
}

// Googletest builds a new fixture object for each test, so each one starts with a tree of its own,
// and no test sees files another has made. Names given to path() and touch() are relative to that
// tree.
class FileTree : public testing::Test {
protected:
    std::string path(const std::string& name) const { return tmp_ / name; }
    void touch(const std::string& name, const std::string& data = "x") const
    {
        WriteWholeFile(path(name), data);
    }
    TempDir tmp_;
};

// The file type in st_mode is a number and not a set of flags. On Linux a socket is 0140000, which
// holds the bits of both a regular file (0100000) and a directory (0040000). Testing single bits
// would take the socket for either, so the type must be compared as a whole.
TEST_F(FileTree, FileTypesFollowTheModeNotItsBits)
{
    touch("file");
    mkdir(path("dir").c_str(), 0755);
    // The target is relative and is resolved from the directory that holds the link, so it reaches
    // the "dir" made just above.
    symlink("dir", path("link").c_str());
    mkfifo(path("fifo").c_str(), 0644);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = path("sock");
    // sun_path is a short fixed array, and a long temporary path would run past its end in the
    // strcpy. The strict less-than leaves room for the NUL.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    strcpy(addr.sun_path, sockPath.c_str());
    // bind alone creates the socket's entry in the file system. No listen is needed, and the entry
    // would outlive the descriptor.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // The link answers 1 both as a directory and as a link: IsDirectory follows it, IsSymLink
    // looks at the link itself. The fifo and the socket exist without being a file or a directory.
    struct { const char* name; int dir, file, link, exists; } cases[] = {
        {"file", 0, 1, 0, 1}, {"dir", 1, 0, 0, 1}, {"link", 1, 0, 1, 1},
        {"fifo", 0, 0, 0, 1}, {"sock", 0, 0, 0, 1}, {"none", 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDirectory(path(c.name).c_str()), c.dir);
        EXPECT_EQ(IsFile(path(c.name).c_str()), c.file);
        EXPECT_EQ(IsSymLink(path(c.name).c_str()), c.link);
        EXPECT_EQ(FileExists(path(c.name).c_str()), c.exists);
    }
    close(sock);
}

TEST_F(FileTree, ExecutableNeedsReadAndExecuteForEveryone)
{
    touch("open");
    touch("group");
    // The modes differ only in the bits for others. The owner could run "group" just as well, so a
    // check of the caller's own access would wrongly give 1 for it.
    chmod(path("open").c_str(), 0755);
    chmod(path("group").c_str(), 0750);
    EXPECT_EQ(ExecutableFileExists(path("open").c_str()), 1);
    EXPECT_EQ(ExecutableFileExists(path("group").c_str()), 0);
    EXPECT_EQ(ExecutableFileExists(path("none").c_str()), 0);
}

TEST_F(FileTree, WritableDirectoryLeavesNothingBehind)
{
    EXPECT_EQ(WritableDirectory(tmp_.path().c_str()), 1);
    // Whatever the probe does to learn the answer, no file of this name may stay in the directory.
    EXPECT_FALSE(FileExists(path(".KWR.Test").c_str()));
    EXPECT_EQ(WritableDirectory(path("none").c_str()), 0);
    // None of the three parts exists, so the answer comes from the nearest existing ancestor, the
    // temporary directory, which is writable.
    EXPECT_EQ(IsDestinationWritable(path("none/deeper/still").c_str()), 1);
    // Root may write to a directory whatever its mode says, so the 0555 cases hold only for other
    // users.
    if (geteuid() != 0) {
        mkdir(path("locked").c_str(), 0555);
        EXPECT_EQ(WritableDirectory(path("locked").c_str()), 0);
        EXPECT_EQ(IsDestinationWritable(path("locked/new").c_str()), 0);
    }
}

TEST_F(FileTree, GetRootPathFindsTheNearestExistingAncestor)
{
    mkdir(path("a").c_str(), 0755);
    // A path that exists is its own answer, and otherwise parts are dropped until one exists:
    // "a/b/c" ends at "a". When no part of a relative path exists the result is "/", a case the
    // next test feeds to MakeIntermediateDirectories.
    struct { std::string input; std::string expected; } cases[] = {
        {"/", "/"},
        {path("x/y/"), tmp_.path()},
        {path("a"), path("a")},
        {path("a/b/c"), path("a")},
        {"/no-such-top-level-dir", "/"},
        {"no-such-relative/x", "/"},
    };
    for (auto& c : cases)
        EXPECT_EQ(GetRootPath(c.input.c_str()), c.expected) << c.input;
}

TEST_F(FileTree, MakeIntermediateDirectoriesEndsOnEveryInput)
{
    MakeIntermediateDirectories(tmp_.path().c_str(), path("a/b/c").c_str());
    EXPECT_TRUE(IsDirectory(path("a/b/c").c_str()));
    // The trailing slash must not produce an empty last part or keep the function from ending.
    MakeIntermediateDirectories(GetRootPath(path("t/u/").c_str()), path("t/u/").c_str());
    EXPECT_TRUE(IsDirectory(path("t/u").c_str()));
    // A prefix that is not a leading part of the path: the whole path is made.
    MakeIntermediateDirectories("/elsewhere", path("p/q").c_str());
    EXPECT_TRUE(IsDirectory(path("p/q").c_str()));
    // Prefix and path are equal, so there is nothing to make. The call has only to return.
    MakeIntermediateDirectories(path("a").c_str(), path("a").c_str());

    // Relative paths, from a prefix of their own or from "/" as GetRootPath
    // gives it for a relative path none of whose parts exists.
    char* cwd = getcwd(nullptr, 0);
    // The working directory belongs to the whole process. It is moved into the tree so that
    // relative paths land there, and put back before the checks so that later tests are not
    // affected.
    ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
    MakeIntermediateDirectories("", "r/s");
    MakeIntermediateDirectories("/", "v/w");
    // "r" exists since the first of these calls, so here the prefix is a true leading part and
    // only "t" is new.
    MakeIntermediateDirectories("r", "r/s/t");
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    EXPECT_TRUE(IsDirectory(path("r/s/t").c_str()));
    EXPECT_TRUE(IsDirectory(path("v/w").c_str()));
    // The prefix "/" must not turn the relative "v/w" into an absolute path.
    EXPECT_FALSE(IsDirectory("/v/w"));
}

TEST_F(FileTree, FontsDirectoryWithPackages)
{
    mkdir(path("fonts").c_str(), 0755);
    EXPECT_EQ(IsFontsDirectoryContainingFontPackages(path("fonts").c_str()), 0);
    touch("fonts/Plain.font");  // a file, not a package
    EXPECT_EQ(IsFontsDirectoryContainingFontPackages(path("fonts").c_str()), 0);
    mkdir(path("fonts/Abc.font").c_str(), 0755);
    EXPECT_EQ(IsFontsDirectoryContainingFontPackages(path("fonts").c_str()), 1);
    EXPECT_EQ(IsFontsDirectoryContainingFontPackages("fonts"), 0);
    mkdir(path("other").c_str(), 0755);
    mkdir(path("other/Abc.font").c_str(), 0755);
    // A package inside is not enough: the directory must itself be named "fonts".
    EXPECT_EQ(IsFontsDirectoryContainingFontPackages(path("other").c_str()), 0);
}

// Shorter text over a longer file leaves the text alone, nothing of the
// old ending.
TEST_F(FileTree, WriteFileReplacesTheWholeFileAndFileSizeReadsIt)
{
    // Ten bytes come first and three replace them. Without truncation the file would read
    // "abc3456789" and have size 10.
    touch("f", "0123456789");
    EXPECT_EQ(WriteFile(path("f").c_str(), "abc"), 1);
    EXPECT_EQ(ReadWholeFile(path("f")), "abc");
    EXPECT_EQ(FileSize(path("f").c_str()), 3);
    // A missing file gives -1, which keeps it apart from an empty one of size 0. WriteFile below
    // makes no missing parent directory and reports 0.
    EXPECT_EQ(FileSize(path("none").c_str()), -1);
    EXPECT_EQ(WriteFile(path("none/f").c_str(), "abc"), 0);
}

TEST_F(FileTree, BackupNamesTakeTheFirstFreeNumber)
{
    std::string f = path("f");
    EXPECT_EQ(getBackupString(f.c_str()), f + ".bak");
    // The plain ".bak" is tried first and numbering starts at 1, so with both names taken the next
    // is ".bak2".
    touch("f.bak");
    touch("f.bak1");
    EXPECT_EQ(getBackupString(f.c_str()), f + ".bak2");
    // A check that follows links would find nothing here and offer the name, and the backup would
    // then be written through the link.
    symlink("nowhere", path("f.bak2").c_str());  // a dangling link is a taken name
    EXPECT_EQ(getBackupString(f.c_str()), f + ".bak3");
}

TEST_F(FileTree, GetPathExpandsButRunsNothing)
{
    const std::string home = getenv("HOME");
    touch("a.pfa");
    touch("b.pfa");
    // Unquoted blanks in the spec split words, which are joined again with one blank: "a  b"
    // becomes "a b". Single quotes and a backslash keep the $ literal, as does a $ with no name
    // after it. An unset variable leaves nothing. Matches of a pattern come sorted, and a pattern
    // without a match stays as written.
    struct { std::string spec; std::string expected; } cases[] = {
        {"$HOME/psres", home + "/psres"},
        {"~/x", home + "/x"},
        {"$HOME/psres:/usr/psres", home + "/psres:/usr/psres"},
        {"${HOME}/a  b", home + "/a b"},
        {"'$HOME'", "$HOME"},
        {"$QEN_NO_SUCH_VARIABLE/x", "/x"},
        {"cost$/x$", "cost$/x$"},
        {"\\$HOME", "$HOME"},
        {"", ""},
        {path("*.pfa"), path("a.pfa") + " " + path("b.pfa")},
        {path("*.none"), path("*.none")},
    };
    for (auto& c : cases)
        EXPECT_EQ(freed(GetPath(c.spec.c_str())), c.expected) << c.spec;
    EXPECT_EQ(GetPath(nullptr), nullptr);

    // Run by a shell, the specs that name the canary would create it, so its absence shows that
    // nothing was run. The remaining specs use expansions beyond a plain variable. All of them are
    // refused with null and not handed back as literal text.
    std::string canary = path("canary");
    for (std::string spec : {"$(touch " + canary + ")", "`touch " + canary + "`",
                             "x; touch " + canary, "x | touch " + canary,
                             "\"$(touch " + canary + ")\"", "x && touch " + canary,
                             std::string("${QEN_NO_SUCH_VARIABLE?}"), std::string("$1"),
                             std::string("${QEN_NO_SUCH_VARIABLE:-x}"),
                             std::string("$((1+2))"), std::string("\"$#\"")}) {
        EXPECT_EQ(GetPath(spec.c_str()), nullptr) << spec;
        EXPECT_FALSE(FileExists(canary.c_str())) << spec;
    }
}

// A variable or ~ stands for exactly its bytes: a home directory whose name
// holds blanks, a tab, a newline, quotes or pattern characters comes back as
// it is, never split into words, joined again or matched against files.
TEST_F(FileTree, GetPathKeepsAHomeDirectoryByteForByte)
{
    const char* old = getenv("HOME");
    // Copied before the first setenv, because the pointer from getenv need not stay valid once the
    // variable changes.
    std::string saved = old ? old : "";
    // "glob*[x]?" matches "globAx1" with * as A, [x] as x and ? as 1. Since a pattern without a
    // match comes back unchanged, the directory and its psres file must exist, or wrongly matching
    // the home directory would go unnoticed.
    mkdir(path("globAx1").c_str(), 0755);  // what "glob*[x]?" would match
    touch("globAx1/psres");
    // One name also holds a $ and a backslash, so expanding the value a second time would show.
    // The homes need not exist, as only their text counts.
    for (std::string name : {"two  blanks", "a\ttab", "a\nnewline", "glob*[x]?", "quote'\"$x\\",
                             "  leading", "trailing "}) {
        std::string home = path(name);
        SCOPED_TRACE(home);
        setenv("HOME", home.c_str(), 1);
        EXPECT_EQ(freed(GetPath("$HOME/psres")), home + "/psres");
        EXPECT_EQ(freed(GetPath("~/x")), home + "/x");
        EXPECT_EQ(freed(GetPath("~")), home);
        EXPECT_EQ(freed(GetPath("${HOME}/psres:/usr/psres")), home + "/psres:/usr/psres");
        EXPECT_EQ(freed(GetPath("\"$HOME\"/y")), home + "/y");
        EXPECT_EQ(freed(GetPath("'$HOME'")), "$HOME");
    }
    setenv("HOME", saved.c_str(), 1);
}

// Whom the program runs as and where the system directories are come from
// the system alone: the variables that once redirected them change nothing.
TEST(UserContextOfAProgram, ComesFromTheSystemAlone)
{
    setenv("VOREL_TEST_ROOT", "/elsewhere", 1);
    setenv("VOREL_TEST_EUID", "4242", 1);
    // The reset comes after the variables are set, so that a context obtained by an earlier test
    // cannot answer in place of a new one. The result is held by value and outlasts the second
    // reset.
    ResetUserContext();
    UserContext context = GetUserContext();
    unsetenv("VOREL_TEST_ROOT");
    unsetenv("VOREL_TEST_EUID");
    ResetUserContext();
    EXPECT_EQ(context.euid, geteuid());
    EXPECT_EQ(context.sharePsres, "/usr/share/psres");
    EXPECT_EQ(context.usrPsres, "/usr/psres");
    EXPECT_EQ(context.rootPerUserBase, "/var/tmp");
    // A user id need not have a passwd entry, and getpwuid then gives null. The home directory is
    // compared only when there is one.
    if (struct passwd* pw = getpwuid(geteuid())) {
        EXPECT_EQ(context.home, pw->pw_dir);
    }
}

// Installs running side by side share $TMPDIR and may share a fonts
// folder; each clears leftovers of killed runs from there as it starts.
// None may take another's fresh temporary for a leftover.
TEST(Temporaries, WritersSharingAFolderNeverRemoveEachOthers)
{
    TempDir dir;
    const std::string shared = dir.path();
    // That makes 900 rounds of creating, replacing and removing in one folder, enough for the
    // writers to overlap many times.
    const int kWriters = 6, kRounds = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        // The child leaves only through _exit, which runs no destructors: otherwise its copy of
        // dir could remove the folder while the others still work in it. Googletest checks made in
        // a child would not reach the parent, so the exit code names the failure: 10 for no
        // staging directory, 11 for a failed replacement, 12 for a staging directory that
        // vanished.
        if (pid == 0) {
            // A child that hangs is killed by SIGALRM after a minute, so the parent's waitpid
            // returns and the test fails.
            alarm(60);
            std::string file = shared + "/file" + std::to_string(w);
            for (int round = 0; round < kRounds; ++round) {
                int fd = -1;
                std::string staging = MakeTemporaryDirectory(shared, &fd);
                if (staging.empty())
                    _exit(10);
                bool kept = ReplaceFileContents(file, std::to_string(round), 0644) == 1;
                struct stat st;
                // Looked up after the replacement and before this writer's own removal, so a
                // missing directory can only have been taken by another writer.
                bool stagingThere = stat(staging.c_str(), &st) == 0;
                RemoveTemporaryDirectory(staging, fd);
                if (!kept)
                    _exit(11);
                if (!stagingThere)
                    _exit(12);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        // If waitpid fails, -1 stays in place, and on Linux WIFEXITED does not take that for a
        // normal exit.
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(ReadWholeFile(shared + "/file" + std::to_string(w)), std::to_string(kRounds - 1));
}

// Settings files a user names: only a regular file of bounded size is read,
// a pipe in its place never waited on.
TEST(UserFiles, OnlyARegularFileOfBoundedSizeIsRead)
{
    TempDir dir;
    WriteWholeFile(dir / "plain", "*a: 1\n");
    // One byte over the limit of 100 passed below.
    WriteWholeFile(dir / "large", std::string(101, 'x'));
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("plain", (dir / "link").c_str()), 0);
    struct Case {
        const char* name;
        int read;
        int error;
        const char* contents;
    } cases[] = {
        {"plain", 1, 0, "*a: 1\n"},   {"link", 1, 0, "*a: 1\n"},
        {"pipe", 0, EINVAL, ""},       {".", 0, EINVAL, ""},
        {"large", 0, EFBIG, ""},       {"missing", 0, ENOENT, ""},
    };
    for (const Case& c : cases) {
        std::string contents;
        // Cleared so that an error left by an earlier call cannot pass for the expected one.
        errno = 0;
        EXPECT_EQ(ReadSettingsText(dir / c.name, 100, &contents), c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(errno, c.error) << c.name;
        }
        // A refused file leaves the string empty, the large one too: no first part of it is handed
        // out.
        EXPECT_EQ(contents, c.contents) << c.name;
    }
}

// A rewrite goes to the end of a chain of links, relative ones too, and
// makes the file a dangling link names; a loop of links is refused.
TEST(UserFiles, ARewriteGoesWhereTheLinksLead)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0700), 0);
    WriteWholeFile(dir / "real/settings", "old\n");
    ASSERT_EQ(symlink("real/settings", (dir / "first").c_str()), 0);
    // "second" leads through an absolute link to "first", whose relative target counts from the
    // directory holding "first". "real/made" does not exist yet, but its directory does.
    ASSERT_EQ(symlink((dir / "first").c_str(), (dir / "second").c_str()), 0);
    ASSERT_EQ(symlink("real/made", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    struct Case {
        const char* name;
        int written;
        const char* target;
    } cases[] = {
        {"second", 1, "real/settings"},
        {"dangling", 1, "real/made"},
        {"loop", 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RewriteUserFile(dir / c.name, "new\n", 0600, ReplaceMode::Set), c.written)
            << c.name;
        // lstat looks at the link itself. If the rewrite had put a new file in the link's place,
        // this would find a regular file. It also works on the loop, where stat would fail.
        struct stat st;
        ASSERT_EQ(lstat((dir / c.name).c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
        if (c.target) {
            EXPECT_EQ(ReadWholeFile(dir / c.target), "new\n") << c.name;
        }
    }
}

} // namespace
