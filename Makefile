# make run: install what is missing, build, start rectfit.  make test: install, build, run every test.
# make screenshots: retake the main window's pictures in docs/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench screenshots clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/rectfit

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/rectfit_bench

screenshots: build
	BUILD=$(BUILD) scripts/screenshots.sh

clean:
	rm -rf $(BUILD)
