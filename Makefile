# Wraps CMake. make demo / make test are the quick start.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all release test test-asan test-tsan windows test-windows fuzz demo bench install clean

# The Windows console build: cross-compiled with mingw-w64, tested under Wine
# in a Wine prefix of its own inside the build folder.
WINDOWS_BUILD = $(BUILD)/windows
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix WINEDEBUG=-all

all: release

release:
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/release -j $(JOBS)

# The plain tree runs every test; the others leave out the multi-GiB cases
# (label slow), whose only risk, 64-bit offsets, is the same in every tree.
TEST_CMAKE = cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

test:
	$(TEST_CMAKE)
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=address,undefined $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS) -LE slow

test-tsan:
	cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=thread $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cd $(BUILD)/tsan && ctest --output-on-failure -j $(JOBS) -LE slow

windows:
	$(WINDOWS_CMAKE) -DQUARNEL_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quarnel

# The cross-check compares with the Linux binary of the test tree, built
# here if make test has not built it yet.
test-windows: $(WINDOWS_BUILD)/wineprefix/system.reg
	$(TEST_CMAKE)
	cmake --build $(BUILD)/test -j $(JOBS) --target quarnel
	$(WINDOWS_CMAKE) -DQUARNEL_TESTS=ON >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow
	$(WINE_ENV) tests/windows/cross_check.sh $(WINDOWS_BUILD)/quarnel.exe $(BUILD)/test/quarnel

# Created once; wineboot would otherwise offer to download Mono and Gecko.
$(WINDOWS_BUILD)/wineprefix/system.reg:
	mkdir -p $(WINDOWS_BUILD)
	$(WINE_ENV) WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1
	$(WINE_ENV) wineserver -w

# libFuzzer targets (fuzz/*_fuzz.cpp), built with clang under ASan and UBSan
# in a folder of their own, each run for FUZZ_SECONDS from its seed corpus
# (fuzz/corpus/<target>); what they find new is kept in the build folder.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = csv_reader_fuzz bytesize_fuzz cmdline_fuzz
fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_TESTS=OFF \
		-DQUARNEL_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	for t in $(FUZZ_TARGETS); do \
		mkdir -p $(BUILD)/fuzz/corpus/$$t && \
		$(BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$(BUILD)/fuzz/ $(BUILD)/fuzz/corpus/$$t fuzz/corpus/$$t </dev/null || exit 1; \
	done

demo: release
	./demo.sh $(BUILD)/release/quarnel

bench:
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	for b in $(BUILD)/bench/*_bench; do $$b; done
	bench/commands_bench.sh $(BUILD)/bench/quarnel

install: release
	cmake --install $(BUILD)/release

clean:
	rm -rf $(BUILD)
