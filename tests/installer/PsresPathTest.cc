// PSRESOURCEPATH and the install and legacy path lists, as both programs
// build them at start-up.
#include <gtest/gtest.h>

#include "PsresPath.h"
#include "SettingsFile.h"
#include "ResourcePath.h"
#include "UserContext.h"
#include "ScratchDirectory.h"

#include <X11/Xresource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Checks how a search path with a pair of colons is filled in, how its directories are gathered
// into install and legacy lists, and how an X resource file is rewritten. The table drives
// PsresBuildPath on strings alone, and the PsresPathList tests work on a list by itself. The
// InstallerPaths tests see both results of construct_psresourcepath: the exported variable and the
// lists in the record. That step changes the process environment, so the fixture saves and
// restores it around each test. The SettingsFile tests are independent of these and read their
// file back through Xlib's resource manager.
const char* const legacy = "/usr/openwin/lib/X11";
const char* const annUser = "/home/ann/psres:/usr/share/psres";
const char* const annCatalog = "/home/ann/psres:/usr/psres";

// One call of PsresBuildPath and its result. A null current and an empty one are different cases:
// null is built up as if it were "::", while "" comes back as "".
struct PathCase {
    const char* what;
    const char* current;  // nullptr: the variable is not set
    const char* user;     // the user's or root's directories, expanded
    const char* site;
    const char* legacy;
    const char* expected;
};

// The first "::" takes the user's directories, then the site's, then "::", the legacy directory
// and ":". So "/a/psres::/b" becomes "/a/psres:", the user's directories,
// "::/usr/openwin/lib/X11:" and "/b". In the text after that pair each further pair shrinks to one
// colon: "b::::c" becomes "b::c". A directory list that already ends in a colon gets no second
// one.
const PathCase pathCases[] = {
    {"ordinary user, unset", nullptr, annUser, "", legacy,
     "/home/ann/psres:/usr/share/psres::/usr/openwin/lib/X11:"},
    {"root, unset", nullptr, "/usr/share/psres", "", legacy,
     "/usr/share/psres::/usr/openwin/lib/X11:"},
    {"site directories", nullptr, annUser, "/opt/site/psres", legacy,
     "/home/ann/psres:/usr/share/psres:/opt/site/psres::/usr/openwin/lib/X11:"},
    {"catalog program's defaults", nullptr, annCatalog, "", legacy,
     "/home/ann/psres:/usr/psres::/usr/openwin/lib/X11:"},
    {"no pair of colons", "/a/psres", annUser, "", legacy, "/a/psres"},
    {"pair in the middle", "/a/psres::/b", annUser, "", legacy,
     "/a/psres:/home/ann/psres:/usr/share/psres::/usr/openwin/lib/X11:/b"},
    {"leading pair", "::/b", annUser, "", legacy,
     "/home/ann/psres:/usr/share/psres::/usr/openwin/lib/X11:/b"},
    {"leading lone colon survives", ":/a", annUser, "", legacy, ":/a"},
    {"set but empty", "", annUser, "/opt/site/psres", legacy, ""},
    {"second pair after a run", "a::::b", "/u", "", "/l", "a:/u::/l::b"},
    {"later pairs become one colon", "a::b::::c", "/u", "", "/l", "a:/u::/l:b::c"},
    {"single colons kept", "/a:/b:", "/u", "", "/l", "/a:/b:"},
    {"three colons hold two pairs", "/a:::/b", "/u", "", "/l", "/a:/u::/l::/b"},
    {"trailing pair", "/a:/b::", "/u", "", "/l", "/a:/b:/u::/l:"},
    {"slashes kept in the variable", "/x//y::/x/y", "/x/y", "", legacy,
     "/x//y:/x/y::/usr/openwin/lib/X11:/x/y"},
    {"nothing to insert", nullptr, "", "", "", "::"},
    {"directories ending in a colon", nullptr, "/u:", "/s:", "/l:", "/u:/s::/l:"},
};

TEST(PsresBuildPath, InsertsTheDirectoriesIntoTheFirstPairOfColons)
{
    // EXPECT lets the remaining rows run after a mismatch, and c.what tells which row failed.
    for (const PathCase& c : pathCases)
        EXPECT_EQ(c.expected, PsresBuildPath(c.current, c.user, c.site, c.legacy)) << c.what;
}

// Copies the strings, so the result stays valid after PsresPathListClear. An empty list gives an
// empty vector.
std::vector<std::string> contents(const PsresPathList& list)
{
    return std::vector<std::string>(list.paths, list.paths + list.count);
}

using Paths = std::vector<std::string>;

TEST(PsresPathList, KeepsFirstOccurrencesWithSlashesCollapsed)
{
    // The list has to start zeroed, because adding extends what it already holds.
    PsresPathList list = {};
    // Null, an empty string and bare colons hold no directory, so none of them leaves an entry.
    PsresPathListAdd(&list, nullptr);
    PsresPathListAdd(&list, "");
    PsresPathListAdd(&list, ":::");
    EXPECT_EQ(0, list.count);

    // "/a//b" is stored as "/a/b", so the plain "/a/b" after it is a duplicate. Empty stretches
    // between colons are skipped.
    PsresPathListAdd(&list, "::/a//b:/a/b:::/c:");
    // "//c" collapses to the "/c" already there. "/a/b/" is kept beside "/a/b", since a single
    // trailing slash is not stripped before comparing.
    PsresPathListAdd(&list, "//c:/a/b/:/");
    EXPECT_EQ((Paths{"/a/b", "/c", "/a/b/", "/"}), contents(list));
    // Clearing resets both the count and the pointer, leaving the list as it was when zeroed.
    PsresPathListClear(&list);
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(nullptr, list.paths);
}

TEST(PsresPathList, PutFirstExchangesRatherThanMoves)
{
    PsresPathList list = {};
    PsresPathListAdd(&list, "/a:/b:/c");
    // "/c" and "/a" change places and "/b" stays in the middle. Moving "/c" forward would have
    // given "/c", "/a", "/b".
    PsresPathListPutFirst(&list, "/c");
    EXPECT_EQ((Paths{"/c", "/b", "/a"}), contents(list));
    // A path that is already first, or not in the list at all, changes nothing; in particular, an
    // absent path is not added.
    PsresPathListPutFirst(&list, "/c");
    PsresPathListPutFirst(&list, "/absent");
    EXPECT_EQ((Paths{"/c", "/b", "/a"}), contents(list));
    PsresPathListClear(&list);
}

// The installer's start-up step, in a test user context.
class InstallerPaths : public ::testing::Test {
protected:
    // Sets up an ordinary user, ann, in both the user context and the record. HOME must agree with
    // them, because dpsDefaults is written with $HOME and expanded during the step.
    void SetUp() override
    {
        savedPath = getenv("PSRESOURCEPATH") ? getenv("PSRESOURCEPATH") : "";
        // Kept apart from the saved text, since an unset variable and an empty one lead to
        // different results and savedPath is "" for both.
        hadPath = getenv("PSRESOURCEPATH") != nullptr;
        savedHome = getenv("HOME");
        setenv("HOME", "/home/ann", 1);
        UserContext context = GetUserContext();
        context.euid = 1000;
        context.home = "/home/ann";
        context.sharePsres = "/usr/share/psres";
        SetUserContext(context);
        // The record's fields are plain char pointers, but these are string literals and must not
        // be written through.
        record.dpsDefaults = const_cast<char*>("$HOME/psres:/usr/share/psres");
        record.dpsRootDefaults = const_cast<char*>("/usr/share/psres");
        record.legacyDirectory = const_cast<char*>(legacy);
        record.euid = 1000;
        record.messages.outOfMemory = const_cast<char*>("Out of memory");
    }
    // Runs after a failed assertion in the test body too, so a failure does not leak its
    // environment into the next test. Clearing is harmless for lists the test never filled.
    void TearDown() override
    {
        PsresPathListClear(&record.installPaths);
        PsresPathListClear(&record.legacyPaths);
        if (hadPath)
            setenv("PSRESOURCEPATH", savedPath.c_str(), 1);
        else
            unsetenv("PSRESOURCEPATH");
        setenv("HOME", savedHome.c_str(), 1);
        ResetUserContext();
    }
    // Returns a marker for a missing variable, so that a test expecting "" cannot pass when
    // nothing was exported.
    std::string exported()
    {
        const char* value = getenv("PSRESOURCEPATH");
        return value ? value : "(unset)";
    }

    // Zeroed, so both lists start empty and siteDefaults is null, which adds no site directories.
    // Each test gets a fresh fixture and with it a fresh record.
    InstallerData record = {};
    std::string savedPath, savedHome;
    bool hadPath = false;
};

TEST_F(InstallerPaths, UnsetVariableGetsTheUsersDirectories)
{
    unsetenv("PSRESOURCEPATH");
    construct_psresourcepath(&record);
    EXPECT_EQ("/home/ann/psres:/usr/share/psres::/usr/openwin/lib/X11:", exported());
    // The directories before the pair of colons are for installing, and those after it are the
    // legacy ones.
    EXPECT_EQ((Paths{"/home/ann/psres", "/usr/share/psres"}), contents(record.installPaths));
    EXPECT_EQ((Paths{"/usr/openwin/lib/X11"}), contents(record.legacyPaths));
}

TEST_F(InstallerPaths, RootTakesTheRootDirectories)
{
    unsetenv("PSRESOURCEPATH");
    // Changing the record's euid alone is enough to select dpsRootDefaults; the user context still
    // says 1000.
    record.euid = 0;
    record.siteDefaults = const_cast<char*>("/opt/site//psres");
    construct_psresourcepath(&record);
    // The doubled slash stays in the exported text and collapses only in the list.
    EXPECT_EQ("/usr/share/psres:/opt/site//psres::/usr/openwin/lib/X11:", exported());
    EXPECT_EQ((Paths{"/usr/share/psres", "/opt/site/psres"}), contents(record.installPaths));
}

TEST_F(InstallerPaths, ValueWithoutPairIsExportedUnchanged)
{
    setenv("PSRESOURCEPATH", "/a/psres", 1);
    construct_psresourcepath(&record);
    EXPECT_EQ("/a/psres", exported());
    // The user's own directory is put first by exchange with /a/psres.
    EXPECT_EQ((Paths{"/home/ann/psres", "/a/psres", "/usr/share/psres"}),
              contents(record.installPaths));
}

TEST_F(InstallerPaths, SetButEmptyStaysEmpty)
{
    setenv("PSRESOURCEPATH", "", 1);
    construct_psresourcepath(&record);
    EXPECT_EQ("", exported());
    // The install list gets the default directories even though nothing was inserted into the
    // variable.
    EXPECT_EQ((Paths{"/home/ann/psres", "/usr/share/psres"}), contents(record.installPaths));
}

TEST_F(InstallerPaths, DoubledSlashesStayInTheVariableButNotInTheList)
{
    setenv("PSRESOURCEPATH", "/x//y::/x/y", 1);
    record.dpsDefaults = const_cast<char*>("/x/y");
    construct_psresourcepath(&record);
    EXPECT_EQ("/x//y:/x/y::/usr/openwin/lib/X11:/x/y", exported());
    // "/x//y", the inserted "/x/y" and the trailing "/x/y" are one directory once slashes
    // collapse.
    EXPECT_EQ((Paths{"/x/y"}), contents(record.installPaths));
}

TEST_F(InstallerPaths, UnexpandableSpecificationCountsAsEmpty)
{
    unsetenv("PSRESOURCEPATH");
    // A command substitution expands to no directories here, so the pair of colons comes first and
    // the install list stays empty.
    record.dpsDefaults = const_cast<char*>("$(touch canary)");
    construct_psresourcepath(&record);
    EXPECT_EQ("::/usr/openwin/lib/X11:", exported());
    EXPECT_EQ(0, record.installPaths.count);
}

TEST_F(InstallerPaths, SecondRunInsertsAgainButTheListStaysUnique)
{
    // The catalog program started from the installer runs the step again.
    unsetenv("PSRESOURCEPATH");
    // The first run leaves the user's directories, "::", the legacy directory and ":". The second
    // run inserts into that same pair, so both parts appear twice.
    construct_psresourcepath(&record);
    construct_psresourcepath(&record);
    EXPECT_EQ("/home/ann/psres:/usr/share/psres:/home/ann/psres:/usr/share/psres::"
              "/usr/openwin/lib/X11:/usr/openwin/lib/X11:",
              exported());
    // The legacy directory is now part of the variable's incoming value, and so it joins the
    // install list as an ordinary entry.
    EXPECT_EQ((Paths{"/home/ann/psres", "/usr/share/psres", "/usr/openwin/lib/X11"}),
              contents(record.installPaths));
}

TEST_F(InstallerPaths, OrderingSwapsTheOwnDirectoryToTheFront)
{
    add_paths_to_installpaths("/a/psres:/home/ann/psres:/usr/share/psres", &record);
    order_installpaths(&record);
    EXPECT_EQ((Paths{"/home/ann/psres", "/a/psres", "/usr/share/psres"}),
              contents(record.installPaths));

    // As root the shared directory is wanted first. It trades places with ann's, which therefore
    // drops to the end.
    record.euid = 0;
    order_installpaths(&record);
    EXPECT_EQ((Paths{"/usr/share/psres", "/a/psres", "/home/ann/psres"}),
              contents(record.installPaths));

    // A null list is accepted and adds nothing.
    add_paths_to_legacypaths(nullptr, &record);
    add_paths_to_legacypaths("/l1://l2", &record);
    EXPECT_EQ((Paths{"/l1", "/l2"}), contents(record.legacyPaths));
}

TEST_F(InstallerPaths, ChildStartedAfterwardsSeesTheNewValue)
{
    setenv("PSRESOURCEPATH", "/a::/b", 1);
    construct_psresourcepath(&record);
    // The shell inherits the environment, so this shows the value really reached it. printf
    // without a newline keeps the output comparable byte for byte.
    FILE* child = popen("printf '%s' \"$PSRESOURCEPATH\"", "r");
    ASSERT_NE(nullptr, child);
    char buffer[512] = {};
    size_t length = fread(buffer, 1, sizeof buffer - 1, child);
    EXPECT_EQ(0, pclose(child));
    EXPECT_EQ("/a:/home/ann/psres:/usr/share/psres::/usr/openwin/lib/X11:/b",
              std::string(buffer, length));
}

// ---------------------------------------------------------------------------
// The settings line

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the end of the pattern in place, so it needs a writable buffer, and
        // folder is taken only after the call. The settings file itself is not created here.
        std::string pattern = harness::temporaryPattern("psres-settings");
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        folder = pattern;
        path = folder + "/.kwrrc";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Looks the name up as a program would, so wildcards and escapes in the file are interpreted.
    // The text is copied before the database is destroyed, because value.addr points into it.
    std::string value(const char* name)
    {
        XrmDatabase database = XrmGetFileDatabase(path.c_str());
        char* type = nullptr;
        XrmValue value = {};
        std::string result = "(missing)";
        if (XrmGetResource(database, name, name, &type, &value))
            result = std::string(value.addr);
        XrmDestroyDatabase(database);
        return result;
    }
    std::string folder, path;
};

TEST_F(SettingsFile, MissingFileStartsEmpty)
{
    ASSERT_EQ(1, PutSettingsLines(path.c_str(), {"*promptToMigrate:false"}));
    EXPECT_EQ("false", value("kernwright.promptToMigrate"));
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    // A newly created settings file is readable and writable by its owner only.
    EXPECT_EQ(0600u, status.st_mode & 0777);
}

TEST_F(SettingsFile, OtherLinesSurviveTheRewrite)
{
    {
        // The inner block closes the stream, so the text is on disk before the rewrite reads it.
        std::ofstream out(path);
        out << "Kernwright.dpsDefaults: /a:/b\n"
               "! a comment\n"
               "*promptToMigrate: true\n"
               "*odd: \\  two leading blanks, a back\\\\slash\\nand a second line\n";
    }
    ASSERT_EQ(1, PutSettingsLines(path.c_str(), {"*promptToMigrate:false"}));
    EXPECT_EQ("false", value("kernwright.promptToMigrate"));
    EXPECT_EQ("/a:/b", value("Kernwright.dpsDefaults"));
    // In the file a backslash before a blank protects leading blanks, a doubled backslash is one,
    // and backslash-n is a line break. All three must still decode the same after the rewrite.
    // "*odd" matches under any first component, hence the x.
    EXPECT_EQ("  two leading blanks, a back\\slash\nand a second line", value("x.odd"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(0, std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 1").c_str()));
}

TEST_F(SettingsFile, FailureLeavesNothingBehind)
{
    std::string missingFolder = folder + "/absent/.kwrrc";
    // Zero reports failure. The missing parent folder is not created, as the count at the end
    // shows.
    EXPECT_EQ(0, PutSettingsLines(missingFolder.c_str(), {"*promptToMigrate:false"}));
    EXPECT_EQ(0, PutSettingsLines(nullptr, {"*promptToMigrate:false"}));
    // A directory in the file's place is not replaced.
    ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    EXPECT_EQ(0, PutSettingsLines(path.c_str(), {"*promptToMigrate:false"}));
    // The one entry is the directory made above; no temporary file remains next to it.
    EXPECT_EQ(0, std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 1").c_str()));
}

} // namespace
