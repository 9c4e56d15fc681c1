# The two commands for a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?=

.PHONY: all deps configure build test bench run package clean format fuzz test-asan test-tsan

all: build

deps:
	@bash scripts/deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/bench $(BUILD)

# The .deb packages pelorin-wallet and pelorin-proxy, into $(BUILD).
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pelorin-wallet pelorin-cli pelorin-proxy
	@cd $(BUILD) && cpack -G DEB

# Only what it runs; the tests and benchmarks are left for `make test` and `make bench`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pelorin-wallet pelorin-cli pelorin-proxy
	@bash scripts/run $(BUILD)

# The suites under the sanitizers, each in a build dir of its own; any report fails the run.
# SAN_APP=OFF leaves out the Qt app and its GUI suites; SAN_TESTS picks tests by ctest regex and
# SAN_TARGETS the targets to build (default: all).
SAN_APP ?= ON
SAN_TESTS ?= .
SAN_COMMON = -fno-omit-frame-pointer -fno-sanitize-recover=all
# Qt's libraries have no frame pointers, so the GUI suites need full stacks for the suppressions.
SAN_UNWIND = $(if $(filter ON,$(SAN_APP)),:fast_unwind_on_malloc=0)
SAN_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1$(SAN_UNWIND) \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/sanitizer/tsan.supp

test-asan: deps
	@SAN_TARGETS='$(SAN_TARGETS)' bash scripts/sanitize build-asan "-fsanitize=address,undefined $(SAN_COMMON)" $(SAN_APP) '$(SAN_TESTS)' $(JOBS) $(SAN_ENV)

test-tsan: deps
	@SAN_TARGETS='$(SAN_TARGETS)' bash scripts/sanitize build-tsan "-fsanitize=thread $(SAN_COMMON)" $(SAN_APP) '$(SAN_TESTS)' $(JOBS) $(SAN_ENV)

# Each parser of outside input under libFuzzer for FUZZ_SECONDS; clang is installed if missing.
# FUZZ_TARGETS picks some of them by name.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@bash scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(JOBS) '$(FUZZ_TARGETS)'

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
