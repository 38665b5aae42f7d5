// PSRESOURCEPATH as the install run reads and extends it, and the byte sums
// of the readme.
#include <gtest/gtest.h>

#include "InstallerData.h"
#include "Readme.h"
#include "ResourcePathEnv.h"
#include "TestFiles.h"

#include <cstdlib>
#include <string>

namespace {

// An element counts only as a whole path. Doubled slashes and a trailing one make no difference on
// either side, so "/a//psres/" equals "/a/psres", while "/a/psres2" and "/a/psres/fonts" merely
// start alike. Empty elements do not stop the search.
TEST(ResourcePathEnv, MembershipComparesWholeElements)
{
    const struct {
        const char* value;
        const char* directory;
        bool has;
    } cases[] = {
        {"/a/psres:/b", "/a/psres", true},
        {"/b::/a/psres:", "/a/psres", true},
        {"/a//psres/", "/a/psres", true},
        {"/a/psres", "/a//psres/", true},
        {"/a/psres2:/b", "/a/psres", false},
        {"/x/a/psres", "/a/psres", false},
        {"/a/psres/fonts", "/a/psres", false},
        {"/a", "/a/psres", false},
        {"", "/a/psres", false},
        {nullptr, "/a/psres", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.has, PsResourcePathHas(c.value, c.directory))
            << (c.value ? c.value : "(unset)") << " / " << c.directory;
}

TEST(ResourcePathEnv, AppendingAddsOneElementAndChildrenInheritIt)
{
    InstallerData record = {};
    // An unset variable becomes the bare directory. A set one gets a separating colon unless it
    // ends in one, then the directory and a closing colon: "/a" gives "/a:/p:". The empty string
    // counts as set, hence ":/p:".
    const struct {
        const char* before;  // null: unset
        const char* after;
    } cases[] = {
        {nullptr, "/p"},
        {"/a::/l:", "/a::/l:/p:"},
        {"/a", "/a:/p:"},
        {"", ":/p:"},
    };
    for (const auto& c : cases) {
        if (c.before)
            setenv("PSRESOURCEPATH", c.before, 1);
        else
            unsetenv("PSRESOURCEPATH");
        AppendToPsResourcePath(&record, "/p");
        ASSERT_NE(nullptr, GetPsResourcePath());
        EXPECT_STREQ(c.after, GetPsResourcePath()) << (c.before ? c.before : "(unset)");
        // A child process reads the environment it inherited, which shows that the value really
        // went there. printenv adds the line break expected below.
        FILE* child = popen("printenv PSRESOURCEPATH", "r");
        char line[256] = "";
        ASSERT_NE(nullptr, fgets(line, sizeof line, child));
        pclose(child);
        EXPECT_EQ(std::string(c.after) + "\n", line);
    }
    // Later tests in this process must not inherit the last case's value.
    unsetenv("PSRESOURCEPATH");
}

TEST(Readme, SumsKeepEightBitsOfTheBytes)
{
    EXPECT_EQ(0, CheckSum(""));
    EXPECT_EQ(('a' + 'b') & 0xFF, CheckSum("ab"));
    // 300 bytes of value 1 add up to 300, of which 44 is left.
    std::string many(300, '\x01');
    EXPECT_EQ(300 % 256, CheckSum(many.c_str()));
    // 255 + 2 = 257, which leaves 1.
    EXPECT_EQ(CheckSum("\xff\x02"), 1);

    TempDir dir;
    // The explicit length 5 keeps the NUL and what follows it: 97 + 98 + 0 + 99 + 100 = 394, which
    // leaves 138.
    WriteWholeFile(dir / "text", std::string("ab\0cd", 5));
    EXPECT_EQ(('a' + 'b' + 'c' + 'd') & 0xFF, FileCheckSum((dir / "text").c_str()))
        << "the whole file counts, past a NUL";
    // A file that cannot be read sums to 0, the same as an empty text.
    EXPECT_EQ(0, FileCheckSum((dir / "missing").c_str()));
}

} // namespace
