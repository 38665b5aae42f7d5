/*
 * Times pairs of actions, reports them, and supplies the process, file and scratch directory
 * helpers the benchmarks stand on. Comparison::run passes each counted pair to add, and report
 * reduces the collected values to figures for standard output and the optional table. Helpers that
 * read, write or create files end the process through Fail, while RunProgram hands failure back as
 * false. Since Fail leaves by exit, scratch directories are also kept in one process-wide list,
 * which an exit handler walks to remove them from disk.
 */
#include "BenchKit.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace bench {

namespace {

std::string ExecutableDirectory()
{
    char self[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the length it returns.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        Fail("cannot find this program's own path");
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Fields of a table row hold no tab or line end.
std::string Cell(std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A nonzero result stops the nftw walk, so the first entry that cannot be removed leaves the
    // rest of the tree in place.
    return remove(path) == 0 ? 0 : -1;
}

// Scratch directories still there when a benchmark ends through Fail,
// which skips the destructors.
std::vector<std::string>& LiveScratch()
{
    static std::vector<std::string> paths;
    return paths;
}

void RemoveLiveScratch()
{
    for (const std::string& path : LiveScratch())
        RemoveTree(path);
}

} // namespace

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures FiguresOf(std::vector<double> values)
{
    // A report without pairs prints zeros; front and back need at least one value.
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Sorted 1, 3, 4 has n / 2 = 1 and gives 3; sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

Comparison::Comparison(std::string task, Side ours, Side anchor, double goal, std::string unit)
    : _task(std::move(task)), _ours(std::move(ours)), _anchor(std::move(anchor)), _goal(goal),
      _unit(std::move(unit))
{
}

void Comparison::run(int rounds, int warmups)
{
    auto timed = [](const Side& side) {
        side.prepare();
        Clock::time_point start = Clock::now();
        side.work();
        return MillisecondsSince(start);
    };
    // With 9 rounds and 1 warmup this makes ten pairs, 0 to 9, and drops pair 0. The first counted
    // pair is then number 1, in which the anchor goes first.
    for (int round = 0; round < warmups + rounds; ++round) {
        auto [ours, anchor] = InTurn(round, [&] { return timed(_ours); }, [&] { return timed(_anchor); });
        if (round >= warmups)
            add(ours, anchor);
    }
}

void Comparison::add(double oursMs, double anchorMs)
{
    // The three vectors grow together: one index is one pair in all of them.
    _oursMs.push_back(oursMs);
    _anchorMs.push_back(anchorMs);
    _ratios.push_back(oursMs / anchorMs);
}

void Comparison::report(const std::string& note) const
{
    // The median ratio is not the ratio of the medians. Pairs 2/1, 3/3 and 10/4 have ratios 2, 1
    // and 2.5, median 2, though both sides have the median 3.
    Figures o = FiguresOf(_oursMs), a = FiguresOf(_anchorMs), r = FiguresOf(_ratios);
    // to_string writes six decimals, so 1.5 becomes "1.500000" and is cut to "1.50". Without a
    // goal the text is empty and so is its column in the table row.
    std::string goal = _goal > 0 ? std::to_string(_goal).substr(0, 4) : "";
    printf("%s (%zu rounds)\n", _task.c_str(), _ratios.size());
    printf("  ours    %-44s min %9.3f  median %9.3f  max %9.3f %s\n", _ours.name.c_str(), o.min,
           o.median, o.max, _unit.c_str());
    printf("  anchor  %-44s min %9.3f  median %9.3f  max %9.3f %s\n", _anchor.name.c_str(), a.min,
           a.median, a.max, _unit.c_str());
    printf("  ours/anchor, pair by pair: min %.2f  median %.2f  max %.2f", r.min, r.median, r.max);
    // The unrounded median is compared: 1.504 prints as 1.50 yet misses a goal of 1.50.
    if (_goal > 0)
        printf("   goal: at most %s, %s", goal.c_str(), r.median <= _goal ? "met" : "MISSED");
    printf("\n");
    if (!note.empty())
        printf("  %s\n", note.c_str());
    // Written out now, the block survives a benchmark that later ends with _exit, which flushes no
    // stdio buffers.
    fflush(stdout);

    const char* table = getenv("BENCH_TABLE");
    if (!table || !*table)
        return;
    FILE* rows = fopen(table, "a");
    if (!rows)
        Fail(std::string("cannot append to ") + table);
    fprintf(rows, "%s\t%s\t%.3f\t%s\t%.3f\t%.2f\t%.2f\t%.2f\t%s\t%s\n", Cell(_task).c_str(),
            Cell(_ours.name).c_str(), o.median, Cell(_anchor.name).c_str(), a.median, r.min,
            r.median, r.max, goal.c_str(), Cell(_unit).c_str());
    // Buffered output may reach the disk only here, so a full disk can first show as a failed
    // fclose.
    if (fclose(rows) != 0)
        Fail(std::string("cannot append to ") + table);
}

bool RunProgram(const std::vector<std::string>& argv, const std::string& outputPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The list must end in a null pointer. Its other entries point into argv's strings, which
    // outlive the call.
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawnp returns the error number itself, so the test below is against 0, not -1.
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status;
    // A signal handled during the wait interrupts it without the child having ended, so the wait
    // is resumed.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A program killed by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MustRun(const std::vector<std::string>& argv, const std::string& outputPath)
{
    if (!RunProgram(argv, outputPath)) {
        std::string line;
        // Long commands are cut to four words: gs -q -dNOPAUSE -dBATCH -dSAFER is reported as "gs
        // -q -dNOPAUSE -dBATCH ... failed".
        for (size_t i = 0; i < argv.size() && i < 4; ++i)
            line += (i ? " " : "") + argv[i];
        Fail(line + (argv.size() > 4 ? " ..." : "") + " failed");
    }
}

void EndWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Checked after prctl, because a parent that died before the request sends no signal; the
    // child then has another parent. _exit keeps the child from running the exit handler it
    // inherited, which would remove the benchmark's scratch directories.
    if (getppid() != parent)
        _exit(1);
}

std::string BuiltProgram(const char* name)
{
    return ExecutableDirectory() + "/" + name;
}

std::string SampleDisc()
{
    std::string disc = ExecutableDirectory() + "/../disc";
    struct stat st;
    if (stat((disc + "/cdr0m.des").c_str(), &st) != 0)
        Fail("no sample disc at " + disc + " (the build makes it)");
    return disc;
}

ScratchDirectory::ScratchDirectory(const char* tag)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-" + tag + ".XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(&pattern[0]))
        Fail("cannot make a directory like " + pattern);
    _path = pattern;
    // This call also builds the static list before the handler is registered, so at exit the
    // handler runs before the list is destroyed. A list that emptied registers the handler again;
    // the extra run finds nothing to remove.
    if (LiveScratch().empty())
        atexit(RemoveLiveScratch);
    LiveScratch().push_back(_path);
}

void RemoveScratchDirectories()
{
    RemoveLiveScratch();
    LiveScratch().clear();
}

ScratchDirectory::~ScratchDirectory()
{
    RemoveTree(_path);
    auto& live = LiveScratch();
    live.erase(std::remove(live.begin(), live.end(), _path), live.end());
}

std::string ScratchDirectory::freshSubdirectory(const std::string& name) const
{
    std::string path = _path + "/" + name;
    // mkdir fails on a path that exists, so the old tree has to go first.
    RemoveTree(path);
    if (mkdir(path.c_str(), 0755) != 0)
        Fail("cannot make " + path);
    return path;
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    // FTW_DEPTH visits a directory after its contents, as remove takes only empty ones. A path
    // that does not exist is passed over silently.
    if (lstat(path.c_str(), &st) == 0)
        nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        Fail("cannot read " + path);
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

void WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    // The order matters: fclose comes last so that it also reports writes that failed while
    // buffered.
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
        Fail("cannot write " + path);
}

void Fail(const std::string& message)
{
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    // exit, unlike _exit, runs the handler that removes the scratch directories.
    exit(1);
}

} // namespace bench
