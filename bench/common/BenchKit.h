// What every benchmark shares: paired timings of ours against an anchor,
// their report, programs run to their end and scratch directories.
//
// A comparison runs ours and the anchor in turn, round by round, and takes
// the ratio ours / anchor pair by pair (below 1 is faster), so that a drift
// in the machine's speed during the run moves both sides of a pair alike.
// Its report is a block on standard output and, when BENCH_TABLE names a
// file, one tab-separated row appended to it for the table `make bench`
// prints.
#ifndef BENCH_COMMON_BENCHKIT_H
#define BENCH_COMMON_BENCHKIT_H

#include "UrwFonts.h"  // the 35 URW fonts by name

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start);

struct Figures {
    double min, median, max;
};
Figures FiguresOf(std::vector<double> values);

// Runs the two sides of a round one after the other, ours first on even
// rounds (negative ones too) and the anchor first on odd ones, so that
// neither always meets the other's leftovers; what each gave back, ours first.
template <typename Ours, typename Anchor>
auto InTurn(int round, Ours&& ours, Anchor&& anchor) -> std::pair<decltype(ours()), decltype(anchor())>
{
    if (round % 2 == 0) {
        auto first = ours();
        return {first, anchor()};
    }
    auto first = anchor();
    return {ours(), first};
}

// One side of a comparison: `prepare` runs before each timed `work`, untimed.
struct Side {
    std::string name;
    std::function<void()> work = nullptr;  // unset for pairs measured elsewhere
    std::function<void()> prepare = [] {};
};

class Comparison {
  public:
    // `goal`, when above 0, is the ratio the task must stay at or below; it
    // is shown beside the figures and never changes the exit status. `unit`
    // names what the figures measure: milliseconds unless told otherwise
    // (say "MB" for pairs of peak memory measured elsewhere).
    Comparison(std::string task, Side ours, Side anchor, double goal = 0,
               std::string unit = "ms");

    // `warmups` uncounted pairs, then `rounds` counted ones; the side that
    // goes first alternates from round to round.
    void run(int rounds, int warmups = 1);
    // Pairs measured elsewhere (in the comparison's unit).
    void add(double oursMs, double anchorMs);

    // The block on standard output and the table row; `note` says what the
    // figures include or leave out.
    void report(const std::string& note = "") const;

  private:
    std::string _task;
    Side _ours, _anchor;
    double _goal;
    std::string _unit;
    std::vector<double> _oursMs, _anchorMs, _ratios;
};

// Runs argv[0] (searched in PATH when it holds no '/') with its standard
// input, output and error on /dev/null, or its output into `outputPath`.
// False unless it exits 0.
bool RunProgram(const std::vector<std::string>& argv, const std::string& outputPath = "");
// The same, ending the benchmark with a message when the program fails.
void MustRun(const std::vector<std::string>& argv, const std::string& outputPath = "");

// For a child just forked from `parent`: it is ended should the benchmark
// end first (through Fail, say), or ends at once if the benchmark already has.
void EndWithParent(pid_t parent);

// A program the build made beside the benchmarks (in <build>/bench).
std::string BuiltProgram(const char* name);
// The sample disc the build made (<build>/disc).
std::string SampleDisc();

// A directory of its own under $TMPDIR (else /tmp), removed with all it
// holds when the object goes.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const char* tag);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return _path; }
    // A subdirectory, made empty: what was in it is removed first.
    std::string freshSubdirectory(const std::string& name) const;

  private:
    std::string _path;
};

// Removes every ScratchDirectory still alive: for a benchmark that ends
// with _exit, which runs neither destructors nor atexit handlers.
void RemoveScratchDirectories();

// Removes a tree; symbolic links are removed, never followed.
void RemoveTree(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// Ends the benchmark: the message on standard error, exit status 1.
[[noreturn]] void Fail(const std::string& message);

} // namespace bench

#endif
