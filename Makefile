# Thin wrappers: each target installs the dependencies and builds first.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_STEPS ?= 10000

.PHONY: deps deps-test deps-bench build run test bench package fuzz soak clean format

deps:
	bash scripts/install-deps.sh run

deps-test:
	bash scripts/install-deps.sh test

deps-bench:
	bash scripts/install-deps.sh bench

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/orvane

test: deps-test
	bash scripts/check-format.sh
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# Every program on all CPUs and under `taskset -c 0,1`, then the goal table.
bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash scripts/run-bench.sh $(BENCH_BUILD) $(BENCH_FILTER)

# The model's soak program in the sanitizer build, SOAK_STEPS random steps.
soak: deps-test
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS) --target orvane_soak
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
		./$(TEST_BUILD)/bin/orvane_soak --steps $(SOAK_STEPS)

# libFuzzer harnesses (clang, ASan + UBSan over the libraries); FUZZ_SECONDS per harness.
fuzz: deps-test
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVANE_BUILD_TESTS=OFF -DORVANE_FUZZ=ON -DORVANE_MODULES="model;render;canvas;io;ui"
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A Debian package of the release build (dependencies from dpkg-shlibdeps).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# Formats every C++ source with the repository's .clang-format.
format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format-14 -i
