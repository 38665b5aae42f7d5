// Converting the 35 URW PFB fonts to PFA: ours against t1ascii in the same
// run. t1ascii is a program, so ours is timed both as a program (pfbtopfa,
// started the same way, one process a font) and in-process.
#include "PfaConversion.h"
#include "UrwFonts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string& program, const std::string& in, const std::string& out)
{
    pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main()
{
    std::vector<std::string> fonts;
    for (const std::string& name : UrwFontNames())
        fonts.push_back(UrwPfbPath(name));
    char dir[] = "/tmp/bench-pfa-XXXXXX";
    if (fonts.empty() || !mkdtemp(dir)) {
        fprintf(stderr, "bench_fontfiles_pfa: no fonts or no temporary directory\n");
        return 1;
    }
    std::string out = std::string(dir) + "/out.pfa";
    std::string helper = (fs::read_symlink("/proc/self/exe").parent_path() / "pfbtopfa").string();
    const std::string t1ascii = "/usr/bin/t1ascii";

    const int rounds = 15;
    std::vector<double> oursInProcess, oursProgram, theirs;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (const std::string& font : fonts)
            if (ConvertPfbToPfa(font.c_str(), out.c_str(), nullptr) != PFA_END_REACHED)
                return 1;
        oursInProcess.push_back(secondsSince(start));

        start = Clock::now();
        for (const std::string& font : fonts)
            if (!run(helper, font, out))
                return 1;
        oursProgram.push_back(secondsSince(start));

        start = Clock::now();
        for (const std::string& font : fonts)
            if (!run(t1ascii, font, out))
                return 1;
        theirs.push_back(secondsSince(start));
    }
    fs::remove_all(dir);

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2] * 1000.0;
    };
    double a = median(oursInProcess), b = median(oursProgram), c = median(theirs);
    printf("35 URW fonts to PFA, median of %d rounds:\n", rounds);
    printf("  t1ascii (one process a font):   %7.2f ms\n", c);
    printf("  pfbtopfa (one process a font):  %7.2f ms   ratio t1ascii/ours %.2f\n", b, c / b);
    printf("  ConvertPfbToPfa in-process:     %7.2f ms   ratio t1ascii/ours %.2f\n", a, c / a);
    return 0;
}
