# The README's commands. Each one installs what is missing, configures and builds first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# The tests mostly wait on pages and servers, so more of them run at once than there are cores.
TEST_JOBS  ?= 4

# Debian 12 packages the build, the program and the tests need.
PACKAGES := build-essential cmake ninja-build lld pkg-config \
            qt6-base-dev qt6-webengine-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins \
            libsodium-dev libcpp-httplib-dev fonts-wqy-microhei qt6-translations-l10n \
            qtkeychain-qt6-dev libsecret-1-0 \
            xvfb xauth xdotool libx11-dev dbus-daemon gnome-keyring \
            at-spi2-core python3-pyatspi
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
# The memory benchmark's peer: a browser the user might keep the rooms in instead.
BENCH_PACKAGES := chromium
# Building the Debian package and checking it as Debian and software centres do.
DEB_PACKAGES := debhelper dpkg-dev lintian appstream desktop-file-utils

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
# Chromium refuses to run its sandbox as root; only then is it switched off, and only
# for what these commands start. The program itself never switches it off.
ROOT_ENV := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1,)

# Ninja runs the steps of all targets in one schedule. A build folder made before keeps the
# generator it was made with (CMake refuses to change it).
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: all deps build run test test-asan fuzz bench install uninstall clean deb deb-check

# A per-user install: chat.ini lives beside the executable, so the program gets a
# folder of its own under the user's home, and a launcher on the user's PATH.
INSTALL_DIR ?= $(HOME)/.local/opt/quorvex
BIN_DIR     ?= $(HOME)/.local/bin
APPS_DIR    ?= $(HOME)/.local/share/applications
ICON_DIR    ?= $(HOME)/.local/share/icons/hicolor/scalable/apps
# The menu entry's name is the id desktops know the program by (window, notifications).
APP_ID      := io.github.quorvex.Quorvex
all: build

deps:
	$(call install_missing,$(PACKAGES))

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(ROOT_ENV) $(BUILD)/bin/quorvex

test: build
	cd $(BUILD) && $(ROOT_ENV) ctest --output-on-failure -j$(TEST_JOBS)

# The browser engine's own code frees some objects with a sized delete of another type;
# that check would stop every browser test inside the engine, not in Quorvex.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(call generator,$(ASAN_BUILD)) -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_WERROR=ON -DQUORVEX_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && $(ROOT_ENV) \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j1

# Each target runs FUZZ_SECONDS on its corpus in FUZZ_BUILD, which starts from the seeds in
# fuzz/corpus/<target> where there are any.
fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	cmake -S . -B $(FUZZ_BUILD) $(call generator,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@for f in $(FUZZ_BUILD)/bin/fuzz_*; do \
	  name=$$(basename $$f); \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  seeds=$$([ -d fuzz/corpus/$$name ] && echo fuzz/corpus/$$name); \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 $(FUZZ_BUILD)/corpus/$$name $$seeds || exit 1; \
	done

# Each benchmark prints its figures and, last, its ratios against baselines measured in
# the same run, on a virtual X server as a user's desktop would show the windows; the
# ratios of all of them are printed again at the end.
BENCHMARKS := startup login memory close idle
bench: deps
	$(call install_missing,$(BENCH_PACKAGES))
	cmake -S . -B $(BENCH_BUILD) $(call generator,$(BENCH_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON \
	  -DQUORVEX_BENCH=ON -DQUORVEX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@out=$$(mktemp); status=$$(mktemp); \
	for b in $(BENCHMARKS); do \
	  echo "== $$b"; \
	  { $(ROOT_ENV) QT_LOGGING_RULES='qt.webenginecontext.info=false' \
	      xvfb-run -a -s "-screen 0 1920x1200x24" $(BENCH_BUILD)/bin/bench_$$b; \
	    echo $$? > $$status; } | tee -a $$out; \
	  [ "$$(cat $$status)" = 0 ] || { rm -f $$out $$status; exit 1; }; \
	done; \
	echo "== ratios"; grep -E '^[a-z0-9-]+: quorvex' $$out; rm -f $$out $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) build-deb dist

# A binary Debian package in dist/, built by dpkg-buildpackage from the debian/ folder
# (without the tests, which make test runs); deb-check runs lintian, appstreamcli and
# desktop-file-validate on it.
deb: deps
	$(call install_missing,$(DEB_PACKAGES))
	JOBS=$(JOBS) tools/make-deb.sh

deb-check:
	$(call install_missing,$(DEB_PACKAGES))
	tools/check-deb.sh

install: build
	install -d "$(INSTALL_DIR)" "$(BIN_DIR)" "$(APPS_DIR)" "$(ICON_DIR)"
	install -m 0755 $(BUILD)/bin/quorvex "$(INSTALL_DIR)/quorvex"
	printf '#!/bin/sh\nexec "%s/quorvex" "$$@"\n' "$(INSTALL_DIR)" > "$(BIN_DIR)/quorvex"
	chmod 0755 "$(BIN_DIR)/quorvex"
	install -m 0644 src/app/resources/quorvex.svg "$(ICON_DIR)/quorvex.svg"
	sed 's|@QUORVEX@|"$(INSTALL_DIR)/quorvex"|' packaging/quorvex.desktop.in > "$(APPS_DIR)/$(APP_ID).desktop"
	rm -f "$(APPS_DIR)/quorvex.desktop"
	@echo "Installed in $(INSTALL_DIR); chat.ini will be kept there."

# chat.ini (and anything else the user made there) stays.
uninstall:
	rm -f "$(INSTALL_DIR)/quorvex" "$(BIN_DIR)/quorvex" "$(APPS_DIR)/$(APP_ID).desktop" \
	  "$(APPS_DIR)/quorvex.desktop" "$(ICON_DIR)/quorvex.svg"
	rmdir --ignore-fail-on-non-empty "$(INSTALL_DIR)" 2>/dev/null || true
