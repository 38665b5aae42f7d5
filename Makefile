# make demo  - build, then run the main job on the bundled sample disc
#              (make demo DEMO=kernwright shows the font installer instead)
# make check - build the optimised configuration with warnings as errors, build
#              with the sanitizers, compile the fuzz targets with clang (no
#              fuzzing), then run every test under a private Xvfb
# make fuzz  - build the libFuzzer targets with clang (build/fuzz)
# make bench - build, then run the benchmarks and print their table of ratios
#              ours / anchor (also written to build/bench/results.txt)
# JOBS=N       how many jobs builds and tests run at once (default: one per core)

JOBS ?= $(shell nproc)
BUILD := build
CHECK := build/check
OPTIMISED := build/optimised
FUZZ := build/fuzz
FUZZCHECK := build/fuzz-check

.PHONY: all deps build demo check check-build check-optimised check-fuzz-build fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

DEMO ?= qen

demo: build
	scripts/demo $(BUILD) $(DEMO)

check-build: deps
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=Debug -DQEN_SANITIZE=ON -DQEN_WERROR=ON -DQEN_BENCH=OFF
	cmake --build $(CHECK) -j $(JOBS)

# What `make build` makes (and the benchmarks), free of warnings.
check-optimised: deps
	cmake -S . -B $(OPTIMISED) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_TESTS=OFF -DQEN_WERROR=ON
	cmake --build $(OPTIMISED) -j $(JOBS)

# The fuzz targets and what they link, compiled with clang as `make fuzz`
# compiles them (optimised, so that what only release builds leave unused
# is seen) with warnings as errors, but not run: clang refuses some code
# that GCC takes, and warns of some that GCC does not.
check-fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZCHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_FUZZ=ON -DQEN_TESTS=OFF -DQEN_BENCH=OFF -DQEN_WERROR=ON
	cmake --build $(FUZZCHECK) -j $(JOBS) --target fuzz-targets

check: check-optimised check-build check-fuzz-build
	scripts/with-xvfb ctest --test-dir $(CHECK) --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_FUZZ=ON -DQEN_TESTS=OFF -DQEN_BENCH=OFF -DQEN_WERROR=ON
	cmake --build $(FUZZ) -j $(JOBS)

bench: build
	scripts/run-bench $(BUILD)

clean:
	rm -rf build
