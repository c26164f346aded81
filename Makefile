# make run: install what is missing, build, start rectfit.
# make test: install, build, run every test; then build again with AddressSanitizer and
#   UndefinedBehaviorSanitizer (in build-asan) and run every test there too.
#   Warnings are errors in these builds (-DRECTFIT_WERROR=ON); a build that only make run
#   configured keeps them warnings.
# make fuzz: build the libFuzzer targets with clang (in build-fuzz) and run each for
#   FUZZ_SECONDS seconds on a scratch copy of its seed corpus.
# make screenshots: retake the main window's pictures in docs/.
# make install: build, then install into PREFIX (default /usr/local), below DESTDIR when given.
# make package: build the Debian package (in build-package) with CPack.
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

FUZZ_TARGETS = contourfile_fuzz numbers_fuzz engine_fuzz optimum_fuzz

.PHONY: all deps build run test bench fuzz screenshots install package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Without a display the desktop program cannot open its window: the headless front end then runs
# the same Calculate on the defaults.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]; then $(BUILD)/app/rectfit; else \
	  echo "No display: rectfit-cli on the defaults (start $(BUILD)/app/rectfit on a desktop)."; \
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

bench: build
	$(BUILD)/bench/rectfit_bench

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DRECTFIT_FUZZ=ON \
	      -DRECTFIT_TESTS=OFF -DRECTFIT_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh

screenshots: build
	BUILD=$(BUILD) scripts/screenshots.sh

# cmake --install honours DESTDIR from the environment, so make's DESTDIR=... reaches it.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# A release build of the two programs alone, packaged for Debian, with Debian's hardening flags.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DRECTFIT_TESTS=OFF \
	      -DRECTFIT_BENCH=OFF -DRECTFIT_PYTHON=OFF -DCMAKE_CXX_FLAGS="$(HARDENING_CFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$(HARDENING_LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
