// scripts/install-deps as users meet it: root, a plain user with sudo, one
// without. It runs against stand-ins for dpkg-query, id, sudo and apt-get
// that a test folder puts alone on the search path, so that what it would
// install, and how, is recorded instead of done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScratchDirectory.h"

namespace {

void writeScript(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// The stand-ins: dpkg-query reports the packages in FAKE_MISSING as not
// installed, id gives FAKE_UID, apt-get notes its command line, who it runs
// as and DEBIAN_FRONTEND in FAKE_LOG, and fails when FAKE_APT_FAILS is set;
// sudo (only made when asked for) notes that it ran, or refuses when
// FAKE_SUDO_REFUSES is set.
class InstallDeps : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bin = scratch / "bin";
        log = scratch / "log";
        mkdir(bin.c_str(), 0755);
        writeScript(bin + "/dpkg-query",
                    "for p; do :; done\n"
                    "case \" $FAKE_MISSING \" in *\" $p \"*) exit 1 ;; esac\n"
                    "echo 'install ok installed'\n");
        writeScript(bin + "/id", "echo \"$FAKE_UID\"\n");
        writeScript(bin + "/apt-get",
                    "echo \"apt-get $* as $(id -u) ($DEBIAN_FRONTEND)\" >>\"$FAKE_LOG\"\n"
                    "[ -z \"$FAKE_APT_FAILS\" ] || { echo 'E: Unable to fetch' >&2; exit 100; }\n");
        for (const char* tool : {"grep", "cat", "env"})
            symlink((std::string("/usr/bin/") + tool).c_str(), (bin + "/" + tool).c_str());
    }

    void giveSudo()
    {
        writeScript(bin + "/sudo",
                    "[ -z \"$FAKE_SUDO_REFUSES\" ] || "
                    "{ echo 'sudo: a password is required' >&2; exit 1; }\n"
                    "echo sudo >>\"$FAKE_LOG\"\n"
                    // As sudo does, with an environment of its own.
                    "exec env -i PATH=\"$PATH\" FAKE_LOG=\"$FAKE_LOG\" FAKE_UID=0 \"$@\"\n");
    }

    harness::ChildResult run(const std::vector<std::string>& env)
    {
        std::vector<std::string> all = {"PATH=" + bin, "FAKE_LOG=" + log, "FAKE_APT_FAILS",
                                        "FAKE_SUDO_REFUSES", "DEBIAN_FRONTEND"};
        all.insert(all.end(), env.begin(), env.end());
        return harness::runChild({"/bin/sh", getenv("INSTALL_DEPS")}, all, 60);
    }

    std::string logged() const
    {
        std::string text;
        for (const std::string& line : harness::fileLines(log))
            text += line + "\n";
        return text;
    }

    harness::ScratchDirectory scratch{"install-deps"};
    std::string bin, log;
};

// apt-get as root, told that nobody answers its questions.
const char kUpdate[] = "apt-get update -qq as 0 (noninteractive)\n";
const char kInstall[] = "apt-get install -y -qq --no-install-recommends twm xpdf as 0 (noninteractive)\n";

TEST_F(InstallDeps, DoesNothingWhenEveryPackageIsThere)
{
    harness::ChildResult r = run({"FAKE_UID=1000", "FAKE_MISSING="});
    EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(logged(), "");
}

TEST_F(InstallDeps, InstallsWhatIsMissingAsRootOrThroughSudo)
{
    giveSudo();
    struct Case {
        const char* what;
        const char* uid;
        std::string logged;
    } cases[] = {
        {"root", "FAKE_UID=0", std::string(kUpdate) + kInstall},
        {"a plain user with sudo", "FAKE_UID=1000",
         std::string("sudo\n") + kUpdate + "sudo\n" + kInstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(log.c_str());
        harness::ChildResult r = run({c.uid, "FAKE_MISSING=xpdf twm"});
        EXPECT_TRUE(r.exited && r.exitCode == 0) << r.output;
        EXPECT_NE(r.output.find("install-deps: installing twm xpdf"), std::string::npos) << r.output;
        EXPECT_EQ(logged(), c.logged);
    }
}

// Whatever stops the install, the user reads which packages are missing,
// that installing them needs root, and the command that does it.
TEST_F(InstallDeps, SaysWhatIsMissingAndHowToInstallItWhenItCannot)
{
    struct Case {
        const char* what;
        bool sudo;
        std::vector<std::string> env;
        const char* why;
    } cases[] = {
        {"a plain user without sudo", false, {"FAKE_UID=1000"}, "this machine has no sudo"},
        {"a plain user whom sudo refuses", true, {"FAKE_UID=1000", "FAKE_SUDO_REFUSES=1"},
         "apt-get update failed"},
        {"root, when apt-get fails", false, {"FAKE_UID=0", "FAKE_APT_FAILS=1"},
         "apt-get update failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((bin + "/sudo").c_str());
        if (c.sudo)
            giveSudo();
        std::vector<std::string> env = c.env;
        env.push_back("FAKE_MISSING=xpdf twm");
        harness::ChildResult r = run(env);
        EXPECT_TRUE(r.exited && r.exitCode == 1) << r.output;
        for (const char* said :
             {"install-deps: these Debian packages are missing: twm xpdf\n", c.why,
              "Installing them needs root.",
              "    apt-get update && apt-get install --no-install-recommends twm xpdf\n"})
            EXPECT_NE(r.output.find(said), std::string::npos) << said << "\nin:\n" << r.output;
    }
}

}  // namespace
