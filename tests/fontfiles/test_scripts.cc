// Finding the scripts directory in both programs' forms, and running a
// printer script's command line with its failure kept for the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptDirectory.h"
#include "ShellCommand.h"
#include "ShellQuote.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::string found(const char* directory)
{
    return directory ? directory : "(none)";
}

// The installer's message procedure, standing in for its error dialog.
void recordMessage(void* closure, const char* message)
{
    static_cast<std::vector<std::string>*>(closure)->push_back(message);
}

const char kCantFindScripts[] = "Cannot find scripts directory. Check installation";

TEST(ScriptDirectory, FoundBelowTheRootOrSaidToBeMissing)
{
    TempDir temp;
    fs::create_directories(temp / "disc/scripts");
    fs::create_directories(temp / "empty");
    const std::string withScripts = temp / "disc";
    const std::string without = temp / "empty";
    struct Case {
        const char* what;
        const char* root;
        std::string directory;
    } cases[] = {
        {"a root with scripts", withScripts.c_str(), withScripts + "/scripts"},
        {"a root without", without.c_str(), "(none)"},
        {"a root that is not there", "/nonexistent/vorel", "(none)"},
        {"an empty root", "", "(none)"},
        {"no root", nullptr, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(found(FindScriptDirectory(c.root)), c.directory);

        std::vector<std::string> shown;
        EXPECT_EQ(found(FindScriptDirectory(c.root, kCantFindScripts, recordMessage, &shown)),
                  c.directory);
        std::vector<std::string> expected;
        if (c.directory == "(none)")
            expected.push_back(kCantFindScripts);
        EXPECT_EQ(shown, expected) << "the installer's form says it once, only when missing";
    }
}

TEST(ShellCommand, ExitStatusAndStandardErrorTellWhatWentWrong)
{
    TempDir temp;
    struct Case {
        const char* what;
        std::string command;
        bool succeeded;
        std::string reason;
    } cases[] = {
        {"success", "echo printed; echo noted >&2; exit 0", true, ""},
        {"a failure with its reason", "echo 'qenprt.scr: printer \"x\" is gone' >&2; exit 1",
         false, "qenprt.scr: printer \"x\" is gone"},
        {"a failure without words", "exit 3", false, "ended with exit status 3"},
        {"a command that is not there", "/nonexistent/qenprt.scr 2>/dev/null", false,
         "ended with exit status 127"},
        {"killed", "kill -TERM $$", false, "ended by signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellCommandResult ran = RunShellCommand(c.command);
        EXPECT_TRUE(ran.started);
        EXPECT_EQ(ran.succeeded(), c.succeeded);
        EXPECT_EQ(ran.reason(), c.reason);
    }

    // A value quoted for the shell arrives as one argument, whatever it holds.
    const std::string odd = temp / "it's $(touch canary) `x` \"y\" *";
    ShellCommandResult quoted =
        RunShellCommand("printf %s " + ShellQuote(odd) + " > " + ShellQuote(temp / "arg"));
    EXPECT_TRUE(quoted.succeeded()) << quoted.reason();
    EXPECT_EQ(ReadWholeFile(temp / "arg"), odd);
    EXPECT_FALSE(fs::exists("canary"));
    EXPECT_FALSE(fs::exists(temp / "canary"));
}

// A command that says a lot on standard error is read to its end (it never
// blocks on a full pipe); the first 64 KiB are kept.
TEST(ShellCommand, LongErrorOutputNeitherBlocksNorGrowsWithoutBound)
{
    ShellCommandResult ran =
        RunShellCommand("head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 2");
    EXPECT_FALSE(ran.succeeded());
    EXPECT_EQ(ran.errors, std::string(64 * 1024, 'x'));
}

}  // namespace
