// The private print service as CUPS's clients see it: lpstat reports its
// queues as they were set up, lp hands jobs to them, each job reaches its
// printer's device whole and in order, and nothing outlives the service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "PrintService.h"

using harness::ChildResult;
using harness::PrivateCups;
using harness::runChild;

namespace fs = std::filesystem;

namespace {

// Returns the file's bytes unchanged, or an empty string if it can't be opened; callers use that
// for /proc entries that may be gone. Reading through the stream buffer needs no file size, which
// /proc doesn't report.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one CUPS command with the environment that points it at this service. LC_ALL=C is added
// last so that messages come in English, as the tests compare their wording.
ChildResult client(const PrivateCups& cups, const std::vector<std::string>& argv,
                   const std::string& input = "")
{
    std::vector<std::string> env = cups.environment();
    env.push_back("LC_ALL=C");
    return runChild(argv, env, 30, input);
}

// The three kinds of queue the tests need: lw accepts jobs and is the default, Alpha takes the
// defaults and so accepts without being the default, zulu rejects jobs.
const std::vector<harness::PrinterSpec> kQueues = {
    {"lw", true, true}, {"Alpha"}, {"zulu", false}};

TEST(PrivateCups, ReportsItsQueuesAsSetUp)
{
    PrivateCups cups(kQueues);
    ASSERT_TRUE(cups.started()) << cups.error();

    std::string accepting = client(cups, {"lpstat", "-a"}).output;
    EXPECT_NE(accepting.find("lw accepting requests"), std::string::npos) << accepting;
    EXPECT_NE(accepting.find("Alpha accepting requests"), std::string::npos) << accepting;
    EXPECT_NE(accepting.find("zulu not accepting requests"), std::string::npos) << accepting;
    EXPECT_EQ(client(cups, {"lpstat", "-d"}).output, "system default destination: lw\n");
    EXPECT_NE(client(cups, {"lpstat", "-v", "lw"}).output.find("capture:" + cups.directory()),
              std::string::npos);
}

TEST(PrivateCups, DeliversEveryJobWholeAndInOrder)
{
    PrivateCups cups(kQueues);
    ASSERT_TRUE(cups.started()) << cups.error();

    std::string binary;
    // 64 rounds of all 256 byte values make 16384 bytes. With NUL, control-D and both line ends
    // among them, a filter or text conversion on the way would change the content.
    for (int round = 0; round < 64; round++)
        for (int byte = 0; byte < 256; byte++)
            binary += static_cast<char>(byte);
    const std::string file = cups.directory() + "/page.ps";
    std::ofstream(file) << "%!PS\nshowpage\n";

    // The three jobs cover standard input to a named queue, a file to a named queue, and standard
    // input with no queue named. The first and third both go to lw, so their order there can be
    // checked.
    ChildResult first = client(cups, {"lp", "-s", "-d", "lw"}, binary);
    ChildResult second = client(cups, {"lp", "-s", "-d", "Alpha", file});
    ChildResult third = client(cups, {"lp", "-s"}, "%!PS\n% to the default printer\n");
    ASSERT_TRUE(first.exited && first.exitCode == 0) << first.output;
    ASSERT_TRUE(second.exited && second.exitCode == 0) << second.output;
    ASSERT_TRUE(third.exited && third.exitCode == 0) << third.output;
    EXPECT_EQ(first.output + second.output + third.output, "");  // -s: nothing said

    ASSERT_TRUE(cups.waitForJobs("lw", 2, 20000)) << cups.log();
    ASSERT_TRUE(cups.waitForJobs("Alpha", 1, 20000)) << cups.log();
    std::vector<std::string> lw = cups.jobFiles("lw");
    ASSERT_EQ(lw.size(), 2u);
    EXPECT_EQ(readFile(lw[0]), binary);
    EXPECT_EQ(readFile(lw[1]), "%!PS\n% to the default printer\n");
    EXPECT_EQ(readFile(cups.jobFiles("Alpha").at(0)), "%!PS\nshowpage\n");
    // The service must be idle before zulu is looked at; otherwise a stray job still under way
    // would be missed.
    EXPECT_TRUE(cups.waitUntilIdle(20000));
    EXPECT_EQ(cups.jobFiles("zulu").size(), 0u);
}

TEST(PrivateCups, RefusesJobsForARejectingQueueAndUnknownPrinters)
{
    PrivateCups cups(kQueues);
    ASSERT_TRUE(cups.started()) << cups.error();

    // One queue exists but rejects jobs, one doesn't exist, and one has a name with a space and an
    // apostrophe.
    for (const char* printer : {"zulu", "nosuch", "my printer's"}) {
        ChildResult refused = client(cups, {"lp", "-s", "-d", printer}, "%!PS\n");
        EXPECT_TRUE(refused.exited && refused.exitCode != 0) << printer;
        EXPECT_NE(refused.output, "") << printer;
    }
    EXPECT_TRUE(cups.waitUntilIdle(20000));
    for (const char* printer : {"lw", "Alpha", "zulu"})
        EXPECT_EQ(cups.jobFiles(printer).size(), 0u) << printer;
}

// The socket inodes a process holds open.
std::set<std::string> socketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code failed;
    // With the error code, a process whose directory can't be opened gives an empty set, and a
    // descriptor closed in the meantime gives an empty target that matches nothing.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failed)) {
        std::string target = fs::read_symlink(fd.path(), failed).string();
        // The prefix is 8 characters and the closing bracket one more: "socket:[12345]" has 14, so
        // 14 - 9 = 5 characters from position 8 give "12345".
        if (target.compare(0, 8, "socket:[") == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

TEST(PrivateCups, ListensOnNothingButItsOwnSocket)
{
    PrivateCups cups(kQueues);
    ASSERT_TRUE(cups.started()) << cups.error();
    std::set<std::string> inodes = socketInodes(cups.pid());
    // An empty set would let each check below pass without proving anything.
    ASSERT_FALSE(inodes.empty());
    // These tables list sockets of other processes too, so rows are matched by inode. A table the
    // kernel doesn't offer reads as empty and is passed over.
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        std::istringstream lines(readFile(std::string("/proc/net/") + table));
        std::string line;
        std::getline(lines, line);  // heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string field;
            // Pairs joined by a colon, such as address and port, count as one field here. After
            // the loop the variable holds the last one read.
            for (int i = 0; i < 10; i++)
                fields >> field;  // the tenth field is the inode
            EXPECT_EQ(inodes.count(field), 0u) << table << ": " << line;
        }
    }
    EXPECT_NE(readFile("/proc/net/unix").find(cups.socketPath()), std::string::npos);
}

TEST(PrivateCups, LeavesNothingBehind)
{
    const char* before = getenv("CUPS_SERVER");
    // Copied at once, since later setenv calls may invalidate the pointer from getenv. Unset is
    // kept as an empty string, and the check at the end treats it the same way.
    std::string outer = before ? before : "";
    // Gives useForThisProcess a PRINTER to hide and the destructor one to put back.
    setenv("PRINTER", "outer-printer", 1);
    std::string directory, socket;
    pid_t pid;
    {
        // The inner block ends the service's life, so the checks after it see what the destructor
        // left.
        PrivateCups cups(kQueues);
        ASSERT_TRUE(cups.started()) << cups.error();
        directory = cups.directory();
        socket = cups.socketPath();
        pid = cups.pid();
        cups.useForThisProcess();
        EXPECT_EQ(std::string(getenv("CUPS_SERVER")), socket);
        EXPECT_EQ(getenv("PRINTER"), nullptr);
    }
    EXPECT_FALSE(fs::exists(directory));
    // Signal 0 only asks whether the process exists. A zombie still does, so this holds only once
    // the scheduler has been waited for.
    EXPECT_NE(kill(pid, 0), 0);  // ended and reaped
    EXPECT_EQ(std::string(getenv("PRINTER") ? getenv("PRINTER") : ""), "outer-printer");
    EXPECT_EQ(std::string(getenv("CUPS_SERVER") ? getenv("CUPS_SERVER") : ""), outer);
    unsetenv("PRINTER");
}

TEST(PrivateCups, StopsWhenTheTestProgramDies)
{
    // The service is started in a forked child, which reports the scheduler's pid and the
    // directory as one line of text. A pid of 0 means that it didn't start.
    ChildResult child = harness::runForked([] {
        // Never destroyed: the program ends without stopping its scheduler.
        auto* cups = new PrivateCups(kQueues);
        return std::to_string(cups->started() ? cups->pid() : 0) + " " + cups->directory();
    });
    std::string report = child.output;
    std::istringstream fields(report);
    pid_t scheduler = 0;
    std::string directory;
    fields >> scheduler >> directory;
    ASSERT_GT(scheduler, 0) << report;
    bool gone = false;
    // Up to 500 looks, 10 ms apart, give the scheduler about five seconds to notice.
    for (int i = 0; i < 500 && !gone; i++) {
        // The orphan is the reaper's to collect; until then /proc shows a zombie.
        std::string status = readFile("/proc/" + std::to_string(scheduler) + "/status");
        gone = status.empty() || status.find("State:\tZ") != std::string::npos;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone);
    // Even when the test fails, no scheduler stays running. The directory is removed here because
    // no destructor ran to do it.
    if (!gone)
        kill(scheduler, SIGKILL);
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

}  // namespace
