// The settings files in X resource syntax: every value written as a
// settings line reads back through the resource manager byte for byte, also
// after the file has been read and written again for another line; a file
// is read up to its size bound, a rewrite in place leaves nothing of the old
// text, and the user is told the real reason for what fails.
#include <gtest/gtest.h>

#include "Harness.h"
#include "ReplaceFile.h"
#include "SettingsFile.h"
#include "TestFiles.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string ReadBack(const std::string& path, const char* name, const char* cls)
{
    XrmDatabase database = XrmGetFileDatabase(path.c_str());
    char* type = nullptr;
    XrmValue value{};
    std::string text = "(none)";
    if (database && XrmGetResource(database, name, cls, &type, &value) && value.addr)
        text = std::string(value.addr);
    XrmDestroyDatabase(database);
    return text;
}

const char kName[] = "qen.softwareSetup.destDir.value";
const char kClass[] = "Qen.SoftwareSetup.DestDir.Value";

TEST(SettingsFile, ValuesReadBackByteForByte)
{
    XrmInitialize();
    const std::string values[] = {
        "/x/oct\\101",  "\\n not a newline", "  two leading blanks", "\ta leading tab",
        "back\\slash\\", "a\nnewline",        "trailing blanks  ",     "colon:inside",
        "!bang",        "#hash",             "",                      "/home/ann/psres",
    };
    TempDir dir;
    std::string path = dir / "preferences";
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_EQ(PutSettingsLines(path.c_str(),
                                   {SettingsLine("*softwareSetup*destDir.value", value)}),
                  1);
        EXPECT_EQ(ReadBack(path, kName, kClass), value);
        // Another line later: the file is read and written whole again.
        ASSERT_EQ(PutSettingsLines(path.c_str(), {"*installedVersion:4.1"}), 1);
        EXPECT_EQ(ReadBack(path, kName, kClass), value);
        EXPECT_EQ(ReadBack(path, "qen.installedVersion", "Qen.InstalledVersion"), "4.1");
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file up to the size bound is read, one byte more is refused, and the
// user is told why.
TEST(SettingsFile, IsReadUpToItsSizeBound)
{
    XrmInitialize();
    const std::string first = "*installedVersion:4.1\n";
    struct Case {
        size_t size;
        bool read;
    } cases[] = {
        {kSettingsFileLimit - 1, true},
        {kSettingsFileLimit, true},
        {kSettingsFileLimit + 1, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The first line, then a comment as long as it takes.
        std::string text = first + "!" + std::string(c.size - first.size() - 2, 'x') + "\n";
        ASSERT_EQ(text.size(), c.size);
        std::string path = dir / "preferences";
        WriteWholeFile(path, text);
        errno = 0;
        XrmDatabase database = ReadSettingsDatabase(path.c_str());
        EXPECT_EQ(database != nullptr, c.read);
        if (database) {
            char* type = nullptr;
            XrmValue value{};
            EXPECT_TRUE(XrmGetResource(database, "qen.installedVersion", "Qen.InstalledVersion",
                                       &type, &value));
            XrmDestroyDatabase(database);
        } else {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_EQ(SettingsFileProblem(errno), "it is larger than 1024 KB");
        }
    }
}

// Why a settings file was not read or written, as the user reads it: what is
// no regular file is not read, a folder in the file's place is not written.
TEST(SettingsFile, TheUserIsToldTheRealReason)
{
    XrmInitialize();
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        int error;
        const char* reason;
    } reads[] = {
        {"a folder", dir / "folder", EINVAL, "it is not a regular file"},
        {"a pipe", dir / "pipe", EINVAL, "it is not a regular file"},
        {"a device", "/dev/null", EINVAL, "it is not a regular file"},
        {"nothing", dir / "missing", ENOENT, "No such file or directory"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        errno = 0;
        EXPECT_EQ(ReadSettingsDatabase(c.path.c_str()), nullptr);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(SettingsFileProblem(errno), c.reason);
    }
    XrmDatabase database = nullptr;
    XrmPutLineResource(&database, "*installedVersion:4.1");
    for (SettingsTarget target : {SettingsTarget::Replace, SettingsTarget::WhereRead}) {
        errno = 0;
        EXPECT_EQ(WriteSettingsDatabase((dir / "folder").c_str(), database, target), 0);
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(SettingsFileProblem(errno), "Is a directory");
    }
    XrmDestroyDatabase(database);

    // Files read whole tell a folder from what else is no regular file.
    struct Whole {
        std::string path;
        int error;
    } wholes[] = {{dir / "folder", EISDIR}, {dir / "pipe", EINVAL}, {"/dev/null", EINVAL}};
    for (const Whole& w : wholes) {
        std::string contents;
        errno = 0;
        EXPECT_EQ(ReadFileContents(w.path, &contents), 0) << w.path;
        EXPECT_EQ(errno, w.error) << w.path;
    }
}

// A file in a folder the user may not write is rewritten in place, and then
// holds the new text alone: a shorter text cuts the old one's tail. As root
// (who may write any folder) the rewrite runs as nobody.
TEST(SettingsFile, ARewriteInPlaceHoldsTheNewTextAlone)
{
    XrmInitialize();
    TempDir dir("settings", harness::Reach::Everyone);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    }
    const std::string longer = "*installedVersion:\t4.1\n*softwareSetup*destDir.value:\t" +
                               std::string(200, 'd') + "\n";
    struct Case {
        const char* what;
        std::string old;
        const char* line;
        std::string expected;
    } cases[] = {
        {"shorter", longer, "*installedVersion:5", "*installedVersion:\t5\n"},
        {"longer", "*a:\tb\n", "*installedVersion:4.1", "*installedVersion:\t4.1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = dir / c.what, path = folder + "/preferences";
        harness::ChildResult r = harness::runForked([&]() -> std::string {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return "cannot become nobody";
            if (mkdir(folder.c_str(), 0700) != 0)
                return "mkdir: " + std::string(strerror(errno));
            WriteWholeFile(path, c.old);
            chmod(folder.c_str(), 0500);
            XrmDatabase database = nullptr;
            XrmPutLineResource(&database, c.line);
            int written = WriteSettingsDatabase(path.c_str(), database, SettingsTarget::WhereRead);
            std::string problem = written ? "" : "not written: " + SettingsFileProblem(errno);
            XrmDestroyDatabase(database);
            chmod(folder.c_str(), 0700);
            return problem;
        });
        ASSERT_TRUE(r.exited && r.exitCode == 0) << r.output;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(ReadWholeFile(path), c.expected);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"preferences"});
    }
}

} // namespace
