// The one rule by which every library finds a home directory and names a
// file's owner, and its users: GetPath's "~" and the Display PostScript
// library's home, each of which once had a rule of its own for an empty HOME.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "DPSCAP.h"
#include "FileUtils.h"
#include "Harness.h"
#include "UserLookup.h"

namespace {

// A user id that no password entry has.
uid_t unknownUser()
{
    uid_t id = 4000000;
    while (getpwuid(id))
        id++;
    return id;
}

std::string passwordHome(uid_t uid)
{
    struct passwd* entry = getpwuid(uid);
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(HomeDirectory, HOMEWhenNotEmptyElseThePasswordEntryOfUSERElseOfTheUser)
{
    struct passwd* root = getpwuid(0);
    ASSERT_NE(root, nullptr);
    const std::string rootHome = root->pw_dir, rootName = root->pw_name;
    const uid_t nobody = unknownUser();
    struct Case {
        const char* what;
        const char* home;
        const char* user;
        uid_t uid;
        std::string expected;
    } cases[] = {
        {"HOME wins", "/h", rootName.c_str(), nobody, "/h"},
        {"an empty HOME is looked up", "", rootName.c_str(), nobody, rootHome},
        {"an empty HOME and USER: the user's entry", "", "", 0, rootHome},
        {"no HOME: USER's entry", nullptr, rootName.c_str(), nobody, rootHome},
        {"USER unknown: the user's entry", nullptr, "no-such-user-here", 0, rootHome},
        {"nothing set", nullptr, nullptr, 0, rootHome},
        {"nobody knows", "", "no-such-user-here", nobody, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookUpHomeDirectory(c.home, c.user, c.uid), c.expected) << c.what;
    EXPECT_EQ(PasswordHomeDirectory(0), rootHome);
    EXPECT_EQ(PasswordHomeDirectory(nobody), "");
}

TEST(HomeDirectory, OwnerIsTheLoginNameElseTheNumber)
{
    struct passwd* root = getpwuid(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(LoginNameOf(0), root->pw_name);
    const uid_t nobody = unknownUser();
    EXPECT_EQ(LoginNameOf(nobody), std::to_string(nobody));
}

// With HOME set but empty, a "~" and the library's home are the user's
// password entry's, as they are with HOME unset; each case in a process of
// its own, as the library looks its home up once.
TEST(HomeDirectory, AnEmptyHOMEIsLookedUpEverywhere)
{
    const std::string home = passwordHome(getuid());
    ASSERT_FALSE(home.empty());
    struct Case {
        const char* what;
        std::function<std::string()> lookUp;
        std::string expected;
    } cases[] = {
        {"GetPath's ~",
         [] {
             char* path = GetPath("~/psres");
             std::string text = path ? path : "(null)";
             free(path);
             return text;
         },
         home + "/psres"},
        {"the Display PostScript library's home", [] { return std::string(DPSHomeDirectory()); },
         home},
    };
    for (const Case& c : cases) {
        for (const char* homeVariable : {"", static_cast<const char*>(nullptr)}) {
            harness::ChildResult child = harness::runForked([&] {
                if (homeVariable)
                    setenv("HOME", homeVariable, 1);
                else
                    unsetenv("HOME");
                unsetenv("USER");
                return c.lookUp();
            });
            ASSERT_TRUE(child.exited && child.exitCode == 0) << child.output;
            EXPECT_EQ(child.output, c.expected) << c.what << (homeVariable ? ", HOME empty" : ", HOME unset");
        }
    }
}

}  // namespace
