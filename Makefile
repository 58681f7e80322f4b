# The two commands of the README. Each installs what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure clean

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

# The normal suite, then the sanitiser build's suite, then a short run of
# every fuzz target (docs/engineering.md).
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 900
	@./scripts/sanitize.sh $(JOBS)
	@FUZZ_JOBS=$(JOBS) ./scripts/fuzz.sh 10

clean:
	@rm -rf $(BUILD_DIR)
