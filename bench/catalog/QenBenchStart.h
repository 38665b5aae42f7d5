// qen started inside a benchmark's own process, as the benchmarks of the
// catalog program drive it through its widgets.
#ifndef BENCH_CATALOG_QENBENCHSTART_H
#define BENCH_CATALOG_QENBENCHSTART_H

#include <string>

// Starts qen on the disc at `disc` for a user whose home and system
// directories lie under `scratch` and who has run qen on that disc before,
// so that no first-run question stops it; the splash screen is taken down.
// Ends the process with a message when the disc cannot be read.
void StartQenForBench(const std::string& scratch, const std::string& disc, char* program);

#endif
