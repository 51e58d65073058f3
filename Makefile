# The README's commands. Everything else lives in CMake.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build test run bench clean

setup:
	@bash scripts/setup.sh

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# ctest's exit status is kept; the skipped tests and their reasons are listed after it.
test: build
	@cd $(BUILD_DIR) && { QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS); rc=$$?; \
	  sh $(CURDIR)/scripts/test-summary.sh Testing/Temporary/LastTest.log; exit $$rc; }

# ARGS go to the program (make run ARGS=~/Pictures). With no display it runs on its own Xvfb
# and keeps a screenshot in $(BUILD_DIR)/orvel-screen.png.
run: build
	@bash scripts/run.sh $(BUILD_DIR) $(ARGS)

# The filter engine's benchmark links libvips as its yardstick: installed here, then found by
# configuring again.
bench: build
	@ORVEL_SETUP_BENCH=1 bash scripts/setup.sh
	@cmake -S . -B $(BUILD_DIR) > /dev/null
	@cmake --build $(BUILD_DIR) --target run_bench

clean:
	rm -rf $(BUILD_DIR)
