# The two commands of this project: `make test` and `make demo`.
# Both install what is missing first, so a fresh machine needs no other step.

BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE   := cmake -G Ninja -Wno-dev

native_flags      :=
native-asan_flags := -DORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
win64_flags       := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
win32_flags       := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
# The core's code keeps to forms that both compilers take, and the same
# golden hashes prove it computes the same bits.
native-clang_flags := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

CONFIGS := native native-asan native-clang win64 win32
WINE64  := /usr/lib/wine/wine64
# Runs a program of the win64 build under Wine in that build's own prefix.
in-wine64 = cmake/run-under-wine.sh $(WINE64) $(CURDIR)/$(BUILD)/win64/wineprefix

.PHONY: test demo deps deps-linux build-installed bench bench-win64 install $(addprefix build-,$(CONFIGS)) $(addprefix test-,$(CONFIGS))

deps:
	@bash scripts/install-deps

$(BUILD)/%/build.ninja:
	$(CMAKE) -S . -B $(BUILD)/$* $($*_flags)

$(addprefix build-,$(CONFIGS)): build-%: deps $(BUILD)/%/build.ninja
	cmake --build $(BUILD)/$* -j $(JOBS)

# Wine now and then fails to start a program among many starting at once
# (no output at all, within milliseconds); a Windows test that fails is run
# once more, and fails for good the second time.
win64_ctest := --repeat until-pass:2
win32_ctest := --repeat until-pass:2

$(addprefix test-,$(CONFIGS)): test-%: build-%
	@echo "=== tests: $* ==="
	ctest --test-dir $(BUILD)/$* --output-on-failure -j $(JOBS) $($*_ctest)

# apo-host's end-to-end test compares the DLL with the native orvane-render.
test-win64: build-native
# The service dialog's end-to-end test plays through the win64 build's DLL,
# and OrvaneSetup.exe (built with Tonvik) installs it.
build-win32: build-win64

test: $(addprefix test-,$(CONFIGS))
	@echo "=== all tests passed: $(CONFIGS) ==="

# Median times, real-time factors and callgrind's instructions per frame.
bench: build-native
	@/usr/bin/python3 bench/bench-report.py $(BUILD)/native

# OrvaneAPO.dll's APOProcess against the pipeline alone, under Wine.
bench-win64: build-win64
	$(in-wine64) $(BUILD)/win64/bench/hosts/apo-host/apo_process_timing.exe $(BUILD)/win64/APO/OrvaneAPO.dll

demo: build-native
	$(BUILD)/native/hosts/orvane-render/orvane-render --demo orvane-demo.wav
	@echo "The demo is in $(CURDIR)/orvane-demo.wav (two-channel headphone audio, about 20 s)."
	@if [ -x $(WINE64) ]; then \
	  $(MAKE) -s --no-print-directory $(BUILD)/win64/build.ninja && \
	  cmake --build $(BUILD)/win64 -j $(JOBS) --target OrvaneAPO apo-host && \
	  echo "Rendering it again through OrvaneAPO.dll under Wine, as the Windows audio engine would run it..." && \
	  ( $(in-wine64) $(BUILD)/win64/hosts/apo-host/apo-host.exe --dll $(BUILD)/win64/APO/OrvaneAPO.dll \
	      --demo orvane-demo-windows.wav 2>$(BUILD)/demo-windows.log; status=$$?; \
	    grep -v '^ALSA lib' $(BUILD)/demo-windows.log >&2; exit $$status ) && \
	  echo "The demo as OrvaneAPO.dll plays it is in $(CURDIR)/orvane-demo-windows.wav (the same samples, the upmixed passage 5 ms later: the engine plays the decoder's delay)."; \
	else \
	  echo "Wine is not installed, so the demo was not rendered through OrvaneAPO.dll."; \
	fi

# The Linux plugin, the PipeWire sinks with their switch and WirePlumber
# script, orvane-render and orvane-hrtf (the listener's filter fitter), built with only what a Linux machine needs.
# Without PREFIX, for the user alone: the bundle to ~/.lv2 (where every LV2
# host looks), the sinks to ~/.config/pipewire/pipewire.conf.d, the script to
# ~/.config/wireplumber, the programs to ~/.local/bin. With PREFIX (say
# /usr/local): $(PREFIX)/lib/lv2 and $(PREFIX)/bin, and the sinks and script
# where PipeWire and WirePlumber look for a system's own: /usr/share for
# PREFIX=/usr, /etc for any other (they never read a prefix's share folder).
# LV2DIR, PIPEWIREDIR and WIREPLUMBERDIR name other folders; DESTDIR stages
# the whole install under another root.
ifdef PREFIX
LV2DIR         ?= $(PREFIX)/lib/lv2
ifeq ($(PREFIX),/usr)
PIPEWIREDIR    ?= /usr/share/pipewire/pipewire.conf.d
WIREPLUMBERDIR ?= /usr/share/wireplumber
else
PIPEWIREDIR    ?= /etc/pipewire/pipewire.conf.d
WIREPLUMBERDIR ?= /etc/wireplumber
endif
else
PREFIX         := $(HOME)/.local
LV2DIR         ?= $(HOME)/.lv2
PIPEWIREDIR    ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/pipewire/pipewire.conf.d
WIREPLUMBERDIR ?= $(or $(XDG_CONFIG_HOME),$(HOME)/.config)/wireplumber
endif
INSTALLED := orvane-render orvane-hrtf orvane-headphone

deps-linux:
	@bash scripts/install-deps --linux

# The installed programs alone, so that no Windows tool is needed.
build-installed: deps-linux $(BUILD)/native/build.ninja
	cmake --build $(BUILD)/native -j $(JOBS) --target $(INSTALLED)

# The folders reach the commands through the environment, so that a space or
# a quote in them stays part of the path.
install: export ORVANE_INSTALL_PREFIX := $(PREFIX)
install: export ORVANE_INSTALL_LV2DIR := $(LV2DIR)
install: export ORVANE_INSTALL_PIPEWIREDIR := $(PIPEWIREDIR)
install: export ORVANE_INSTALL_WIREPLUMBERDIR := $(WIREPLUMBERDIR)
install: build-installed
	cmake "-DORVANE_LV2_DIR=$$ORVANE_INSTALL_LV2DIR" "-DORVANE_PIPEWIRE_DIR=$$ORVANE_INSTALL_PIPEWIREDIR" \
	  "-DORVANE_WIREPLUMBER_DIR=$$ORVANE_INSTALL_WIREPLUMBERDIR" $(BUILD)/native
	cmake --install $(BUILD)/native --prefix "$$ORVANE_INSTALL_PREFIX"
	@echo "Installed. Restart PipeWire and WirePlumber to get the sinks: systemctl --user restart pipewire wireplumber"
	@case "$$(wireplumber --version 2>/dev/null | sed -n 's/.*libwireplumber \([0-9]*\.[0-9]*\).*/\1/p' | head -n 1)" in \
	  0.[0-4]|'') ;; \
	  *) echo "Note: this WirePlumber no longer reads policy.lua.d, so the script that keeps a stream's own channels does not run: stereo reaches the 7.1 sink upmixed by PipeWire (see the README).";; \
	esac
