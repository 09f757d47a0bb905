# The two commands of this project: `make test` and `make demo`.
# Both install what is missing first, so a fresh machine needs no other step.

BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   := cmake -G Ninja -Wno-dev

native_flags      :=
native-asan_flags := -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
win64_flags       := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
win32_flags       := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake

CONFIGS := native native-asan win64 win32

.PHONY: test demo deps bench $(addprefix build-,$(CONFIGS)) $(addprefix test-,$(CONFIGS))

deps:
	@bash scripts/install-deps

$(BUILD)/%/build.ninja:
	$(CMAKE) -S . -B $(BUILD)/$* $($*_flags)

$(addprefix build-,$(CONFIGS)): build-%: deps $(BUILD)/%/build.ninja
	cmake --build $(BUILD)/$* -j $(JOBS)

$(addprefix test-,$(CONFIGS)): test-%: build-%
	@echo "=== tests: $* ==="
	ctest --test-dir $(BUILD)/$* --output-on-failure -j $(JOBS)

test: $(addprefix test-,$(CONFIGS))
	@echo "=== all tests passed: $(CONFIGS) ==="

# Median times, real-time factors and callgrind's instructions per frame.
bench: build-native
	@/usr/bin/python3 bench/bench-report.py $(BUILD)/native

demo: build-native
	$(BUILD)/native/tools/orvane-render/orvane-render --demo orvane-demo.wav
	@echo "The demo is in $(CURDIR)/orvane-demo.wav (two-channel headphone audio, about 20 s)."
