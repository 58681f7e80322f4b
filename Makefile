# The two commands of the README. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure clean sanitize fuzz-smoke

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

# The normal suite (each test executable whole, in shards: scripts/run-tests.sh;
# `ctest` in the build folder runs one process per test), then the sanitiser suite and a short run of every fuzz
# target (docs/engineering.md). SANITIZE=0 leaves the last two out. The core
# tests stay out of this sanitiser run: with them a clean run on two cores
# passes an hour; `make sanitize` runs them too.
SANITIZE ?= 1
SANITIZE_SKIP ?= tests_core
test: build
	@./scripts/run-tests.sh $(BUILD_DIR) $(JOBS)
	@if [ "$(SANITIZE)" != 0 ]; then SANITIZE_SKIP="$(SANITIZE_SKIP)" ./scripts/sanitize.sh $(JOBS) && FUZZ_JOBS=$(JOBS) ./scripts/fuzz.sh 10; fi

sanitize:
	@./scripts/sanitize.sh $(JOBS)

fuzz-smoke:
	@FUZZ_JOBS=$(JOBS) ./scripts/fuzz.sh 10

clean:
	@rm -rf $(BUILD_DIR)
