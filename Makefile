# The two commands for a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?=

.PHONY: all deps configure build test bench run package clean format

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

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD)
