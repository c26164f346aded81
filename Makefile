# make run: install what is missing, build the two programs (and only them: make programs),
#   start rectfit.
# make test: install, build everything in the same folder, run every test; then build again with
#   AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan) and run every test there too.
#   Warnings are errors in these builds (-DRECTFIT_WERROR=ON), an object make run compiled with a
#   warning included; a build that only make run configured keeps them warnings. The option
#   changes no compile command (scripts/compile.sh), so make test compiles only what make run
#   did not.
# make fuzz: build the libFuzzer targets with clang (in build-fuzz) and run each for
#   FUZZ_SECONDS seconds on a scratch copy of its seed corpus.
# make screenshots: retake the main window's pictures in docs/.
# make tidy: build, then run clang-tidy (.clang-tidy) on every C++ file the build compiles.
# make install: build, then install into PREFIX (default /usr/local), below DESTDIR when given:
#   the programs, the Python module and the C++ library (headers, librectfit.a, CMake package,
#   pkg-config file).
# make uninstall: remove what make install put there, saying what it removes.
# make package: build the Debian packages (in build-package) with CPack.
# The build folders lie inside the checkout, wherever it is.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
HARDENING_CFLAGS = -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection
HARDENING_LDFLAGS = -Wl,-z,relro -Wl,-z,now
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# A sanitizer's first report ends the program with an error, so the test that caused it fails.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

FUZZ_TARGETS = contourfile_fuzz formats_fuzz numbers_fuzz engine_fuzz optimum_fuzz

.PHONY: all deps build programs run test bench fuzz screenshots tidy install uninstall package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The programs that make run starts, with their libraries; no test, benchmark or Python module.
programs: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target rectfit rectfit-cli

# Without a display the desktop program cannot open its window: the headless front end then runs
# the same Calculate on the defaults.
run: programs
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then $(BUILD)/gui/app/rectfit; else \
	  echo "No display: rectfit-cli on the defaults (start $(BUILD)/gui/app/rectfit on a desktop)."; \
	  $(BUILD)/cli/rectfit-cli; fi

# Configured again each time, so that warnings are errors even in a build that make run began.
test: deps
	cmake -S . -B $(BUILD) -G Ninja -DRECTFIT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DRECTFIT_SANITIZE=ON -DRECTFIT_BENCH=OFF -DRECTFIT_WERROR=ON \
	      $(CMAKE_FLAGS)
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target rectfit_bench
	$(BUILD)/bench/rectfit_bench

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DRECTFIT_FUZZ=ON \
	      -DRECTFIT_TESTS=OFF -DRECTFIT_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

screenshots: build
	BUILD=$(BUILD) scripts/screenshots.sh

# Some minutes for the whole tree, so not part of make test.
tidy: build
	JOBS=$(JOBS) scripts/check-tidy.sh $(BUILD)

# The paths reach the scripts through the environment, never through the shell's words, so that
# a PREFIX or DESTDIR with spaces or the shell's signs (d/my prefix, stage & co) stays one path;
# cmake --install honours DESTDIR from the environment. The record of what was installed (files
# with their checksums, and the folders made for them) is what make uninstall removes; it
# outlives other installs of the build, such as the install check's.
INSTALL_RECORD ?= $(BUILD)/installed.txt
install uninstall: export RECTFIT_INSTALL_RECORD = $(INSTALL_RECORD)
install: export RECTFIT_BUILD_DIR = $(BUILD)
install: export RECTFIT_PREFIX = $(PREFIX)
install: export DESTDIR := $(DESTDIR)
install: build
	scripts/install.sh "$$RECTFIT_BUILD_DIR" "$$RECTFIT_INSTALL_RECORD" "$$RECTFIT_PREFIX"

uninstall:
	@scripts/uninstall.sh "$$RECTFIT_INSTALL_RECORD"

# The Debian packages rectfit and python3-rectfit, with their -dbgsym packages, and librectfit-dev
# (the C++ library, in the multiarch folder where Debian keeps what depends on the architecture):
# a release build with Debian's hardening flags and debug symbols, the folders' paths mapped away.
# Every file in them is stamped with SOURCE_DATE_EPOCH: the last commit's time, or outside git the
# date of the latest entry of packaging/changelog, so that two builds of one commit give the same
# bytes.
# The build itself embeds no date of its own: Qt's rcc stamps the translations it compiles in with
# a constant (it would take SOURCE_DATE_EPOCH first), so that a build folder made for an earlier
# commit, which does not compile them again, still gives what a fresh one gives.
RELEASE_EPOCH = $(shell if [ "$$(git rev-parse --show-toplevel 2>/dev/null)" = "$(CURDIR)" ]; \
  then git log -1 --format=%ct; \
  else date -d "$$(sed -n 's/^ -- .*>  //p' packaging/changelog | head -n 1)" +%s; fi)
# The debug symbols name the sources relative to the checkout and the build folder as build,
# wherever both are (of two maps that match, g++ takes the last).
PACKAGE_PATH_MAP = -ffile-prefix-map=$(CURDIR)=. -ffile-prefix-map=$(abspath $(PACKAGE_BUILD))=./build
MULTIARCH = $(shell dpkg-architecture -qDEB_HOST_MULTIARCH)
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DRECTFIT_TESTS=OFF \
	      -DRECTFIT_BENCH=OFF -DRECTFIT_PYTHON=ON -DRECTFIT_PYTHON_PACKAGE_DIR=lib/python3/dist-packages \
	      -DCMAKE_CXX_FLAGS="-g $(HARDENING_CFLAGS) $(PACKAGE_PATH_MAP)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$(HARDENING_LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(HARDENING_LDFLAGS)" \
	      -DCMAKE_INSTALL_LIBDIR=lib/$(MULTIARCH) $(CMAKE_FLAGS)
	env -u SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE=1 cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && SOURCE_DATE_EPOCH=$${SOURCE_DATE_EPOCH:-$(RELEASE_EPOCH)} cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
