// The programs' Display PostScript check on a stock X server, which has no
// extension: it finds Display PostScript through the agent it launches, the
// one installed beside the program before one on the search path, and says
// there is none when no agent can start, or when the agent it reaches never
// answers. In the build each program finds the agent beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AgentProcess.h"
#include "DPSCAP.h"
#include "Harness.h"
#include "ScratchDirectory.h"

namespace {

std::string fromEnvironment(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeScript(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
}

TEST(ProgramCheck, FindsTheLaunchedAgentBesideTheProgramOrOnItsSearchPath)
{
    harness::Watchdog watchdog(150000, "program check");
    const std::string agent = fromEnvironment("DPS_AGENT");
    const std::string probe = fromEnvironment("DPS_CHECK_PROBE");
    ASSERT_FALSE(agent.empty());
    ASSERT_FALSE(probe.empty());
    const std::string agentDir = agent.substr(0, agent.rfind('/'));

    enum Beside { NOTHING, AGENT, BROKEN };
    struct Case {
        const char *what;
        Beside beside;
        bool agentOnPath;
        bool present;
    } cases[] = {
        {"the agent beside the program", AGENT, false, true},
        {"none beside it, one on the search path", NOTHING, true, true},
        {"no agent anywhere", NOTHING, false, false},
        {"a broken agent beside it, a working one on the path", BROKEN, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own, so that no agent of another case advertises on it.
        harness::PrivateXvfb xvfb;
        ASSERT_TRUE(xvfb.started());
        harness::ScratchDirectory scratch("dps-check");
        const std::string dir = scratch.path();
        const std::string program = dir + "/qen-check";
        ASSERT_TRUE(harness::runChild({"cp", probe, program}).exitCode == 0);
        const std::string marker = dir + "/broken-agent-ran";
        if (c.beside == AGENT) {
            ASSERT_EQ(symlink(agent.c_str(), (dir + "/dpsnx.agent").c_str()), 0);
        } else if (c.beside == BROKEN) {
            writeScript(dir + "/dpsnx.agent", "#!/bin/sh\necho \"$@\" >> " + marker + "\nexit 1\n");
        }

        std::string path = "/usr/bin:/bin";
        if (c.agentOnPath)
            path = agentDir + ":" + path;
        const std::string log = dir + "/agent.log";
        harness::ChildResult r = harness::runChild(
            {program},
            {"DISPLAY=" + xvfb.display(), "PATH=" + path, "DPSNXHOST", "DPSNX_AGENT_LOG=" + log},
            60);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitCode, c.present ? 0 : 1) << r.output;
        EXPECT_NE(r.output.find(c.present ? "present\n" : "absent\n"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("Auto-launching DPS NX agent."), std::string::npos) << r.output;
        // The agent that ran is the one the case expects.
        EXPECT_EQ(readFile(log).find("started pid=") != std::string::npos, c.present)
            << readFile(log);
        if (c.beside == BROKEN) {
            EXPECT_EQ(readFile(marker).substr(0, 4), "tcp/");
        }
        if (!c.present) {
            EXPECT_NE(r.output.find("FAILED to auto-launch:\n    "), std::string::npos)
                << r.output;
        }
        agenttest::endLoggedAgents(log);
    }
}

TEST(ProgramCheck, EachProgramsBuildDirectoryHoldsAnAgentThatDraws)
{
    harness::Watchdog watchdog(150000, "program check beside the programs");
    std::string probes = fromEnvironment("DPS_CHECK_BESIDE_PROGRAMS");
    ASSERT_NE(probes.find(':'), std::string::npos);
    for (const std::string &probe :
         {probes.substr(0, probes.find(':')), probes.substr(probes.find(':') + 1)}) {
        SCOPED_TRACE(probe);
        harness::PrivateXvfb xvfb;
        ASSERT_TRUE(xvfb.started());
        harness::ScratchDirectory scratch("dps-check");
        const std::string log = scratch / "agent.log";
        // No agent on the search path: only the one beside the probe can answer.
        harness::ChildResult r = harness::runChild(
            {probe, "draw"},
            {"DISPLAY=" + xvfb.display(), "PATH=/usr/bin:/bin", "DPSNXHOST",
             "DPSNX_AGENT_LOG=" + log},
            60);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("present\ndrew\n"), std::string::npos) << r.output;
        EXPECT_NE(readFile(log).find("started pid="), std::string::npos) << readFile(log);
        agenttest::endLoggedAgents(log);
    }
}

// The program goes on without Display PostScript (so without previews) when
// the agent takes its connection and never answers.
TEST(ProgramCheck, GoesOnWithoutDisplayPostScriptWhenTheAgentNeverAnswers)
{
    harness::Watchdog watchdog(60000, "program check with a silent agent");
    harness::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.started());
    agenttest::AgentProcess silent(harness::freePort(), {"--mute"});
    const std::string spec = "tcp/" + agenttest::hostName() + ":" + std::to_string(silent.port());
    auto start = std::chrono::steady_clock::now();
    harness::ChildResult r = harness::runChild(
        {fromEnvironment("DPS_CHECK_PROBE")}, {"DISPLAY=" + xvfb.display(), "DPSNXHOST=" + spec},
        40);
    double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("absent\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("did not answer within"), std::string::npos) << r.output;
    EXPECT_GE(waited, DPSCAP_REPLY_TIME_LIMIT / 1000.0);
    EXPECT_LT(waited, DPSCAP_REPLY_TIME_LIMIT / 1000.0 + 10);
}

} // namespace
