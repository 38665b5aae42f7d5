// What the benchmarks share: scratch directories, timing, shell commands.
#ifndef BENCH_INSTALL_BENCHFILES_H
#define BENCH_INSTALL_BENCHFILES_H

#include <functional>
#include <string>
#include <vector>

#include "UrwFonts.h"  // the URW fonts by name

// A scratch directory under $TMPDIR, removed at the end of the run.
std::string MakeScratchDirectory(const char* tag);
void RemoveTree(const std::string& path);

std::string Quote(const std::string& word);
int Run(const std::string& command);  // exit status of `sh -c command`

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// The best of `rounds` timings of `work`, in milliseconds; `prepare` runs
// before each round, untimed.
double BestMilliseconds(int rounds, const std::function<void()>& prepare,
                        const std::function<void()>& work);

#endif
