# The commands of the README. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: run test bench build deps configure clean sanitize fuzz-smoke

deps:
	@./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	@./$(BUILD_DIR)/tessik-notes

# Every test executable once (scripts/test-all.sh), core tests included,
# under the sanitisers in the instrumented tree, the journeys' driver there
# against the optimised build's application; then a short run of every fuzz
# target (docs/engineering.md). Test executables run whole,
# in shards (scripts/run-tests.sh; `ctest` in the build folder runs one
# process per test). SANITIZE=0 runs every executable on the optimised build
# and neither the instrumented tree nor the fuzz targets.
SANITIZE ?= 1
test: configure
	@SANITIZE=$(SANITIZE) ./scripts/test-all.sh $(BUILD_DIR) $(JOBS)

# Every benchmark of the optimised build, one after another (scripts/bench.sh);
# `make test` builds them but does not run them. BENCH="name ..." picks executables
# (bench/<name>.cpp), BENCH_ARGS passes Google Benchmark options, e.g.
# BENCH_ARGS=--benchmark_filter=BM_Open.
BENCH ?=
BENCH_ARGS ?=
bench: configure
	@BENCH="$(BENCH)" ./scripts/bench.sh $(BUILD_DIR) $(JOBS) $(BENCH_ARGS)

sanitize:
	@./scripts/sanitize.sh $(JOBS)

fuzz-smoke:
	@FUZZ_JOBS=$(JOBS) ./scripts/fuzz.sh 10

clean:
	@rm -rf $(BUILD_DIR)
