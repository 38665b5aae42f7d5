// Ghostscript as an independent reader of binary object sequences: it must
// decode every system-name index to the name our tables give, and it must
// see the same objects in a sequence and in our conversions of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CaptureClient.h"
#include "GhostscriptClient.h"
#include "SeqBuilder.h"
#include "ScratchDirectory.h"

namespace {

// Runs Ghostscript on a program held in a temporary file; its standard output.
std::string runGhostscript(const std::string &gs, const std::string &program)
{
    std::string dir = harness::temporaryPattern("dps-gs");
    if (!mkdtemp(&dir[0]))
        return "mkdtemp failed";
    std::string file = std::string(dir) + "/program.ps";
    FILE *f = fopen(file.c_str(), "wb");
    fwrite(program.data(), 1, program.size(), f);
    fclose(f);

    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(gs.c_str(), "gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dSAFER",
              file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        output.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(file.c_str());
    rmdir(dir.c_str());
    return output;
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class GhostscriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gs = gsclient::ghostscript();
        if (gs.empty())
            GTEST_SKIP() << "Ghostscript (gs) is not installed";
        DPSInitialize();
    }
    std::string gs;
};

TEST_F(GhostscriptTest, DecodesEverySystemNameIndexToOurName)
{
    std::string program;
    std::vector<int> indices;
    for (int i = 0; i <= 477; i++) {
        if (i > 225 && i < 256)
            continue;
        indices.push_back(i);
        std::string sequence = seq::build({seq::systemName(uint32_t(i), false)}, 1);
        program += "(" + std::to_string(i) + " ) print { <" + hexOf(sequence) +
                   "> token pop exch pop 0 get = } stopped { (?) = } if\n";
    }
    std::istringstream lines(runGhostscript(gs, program));
    std::string line;
    size_t k = 0;
    while (std::getline(lines, line) && k < indices.size()) {
        int index = indices[k++];
        SCOPED_TRACE(index);
        std::string expected = std::to_string(index) + " " + DPSSystemNameText(index);
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(k, indices.size());
}

// Ghostscript executes a sequence of literal objects and our two
// conversions of it; each leaves the same operand stack. (Reals with no
// fraction are left out: the text form writes them with %g, as integers.)
TEST_F(GhostscriptTest, ConversionsLeaveTheSameObjectsAsTheSequence)
{
    using namespace seq;
    const std::string sequence =
        build({integer(5), integer(-300), integer(70000), real(0.375f), boolean(true),
               string("a(b)\\c\n\xC8"), systemName(107, false), systemName(300, false),
               textName("Helvetica", false), array(13, 3), array(16, 2, true), mark(true),
               array(18, 2), integer(1), integer(2), integer(40000), integer(7),
               systemName(1, true), real(1.5f), real(-2.25f)},
              13);

    static std::string converted;
    DPSContext ctx = DPSCreateTextContext(
        [](DPSContext, const char *buf, unsigned int count) { converted.append(buf, count); },
        nullptr);
    converted.clear();
    DPSWritePostScript(ctx, sequence.data(), unsigned(sequence.size()));
    const std::string asText = converted;
    ctx->programEncoding = DPS_ENCODING_TOKENS;
    converted.clear();
    DPSWritePostScript(ctx, sequence.data(), unsigned(sequence.size()));
    const std::string asTokens = converted;
    DPSDestroyContext(ctx);

    auto stack = [&](const std::string &input) {
        return runGhostscript(gs, input + "\npstack\n");
    };
    const std::string expected = stack(sequence);
    ASSERT_NE(expected, "");
    EXPECT_NE(expected.find("/moveto"), std::string::npos);
    EXPECT_EQ(stack(asText), expected) << asText;
    EXPECT_EQ(stack(asTokens), expected);
}

} // namespace
