# make run    installs what is missing, builds the Release program and starts it
# make test   installs what is missing, builds and runs every test under scripts/test-env
# make bench  builds and runs the benchmarks
# make install    builds the Release program and installs it under PREFIX (default ~/.local)
# make uninstall  removes what make install put under PREFIX and the update watcher's units
JOBS ?= $(shell nproc)
# The tests mostly wait (on the display, the sound server, recordings in real time), so the test phase runs
# more of them at once than there are cores; each test on the display or the sound server in a place of
# scripts/test-env of its own, with as many places as jobs.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) + 4 )))
BUILD ?= build
RELEASE ?= build-release
CTEST_ARGS ?=
PREFIX ?= $(HOME)/.local
# Ninja when present (scripts/setup installs it); evaluated after setup ran.
GENERATOR = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: setup build release run test bench install uninstall clean

setup:
	scripts/setup

build: setup
	test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)

release: setup
	test -f $(RELEASE)/CMakeCache.txt || cmake -S . -B $(RELEASE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
	cmake -S . -B $(RELEASE)
	cmake --build $(RELEASE) -j$(JOBS)

run: release
	"$(RELEASE)/Uxo Týrka.app/Contents/MacOS/ZRMTyrka"

test: build
	# A test that fails is run once more and named in the summary, so flakiness stays visible.
	cd $(BUILD) && TYRKA_TEST_MIST=$(TEST_JOBS) ../scripts/test-env ../scripts/ctest-run --output-on-failure \
	  -j$(TEST_JOBS) $(CTEST_ARGS)

bench: release
	scripts/test-env cmake --build $(RELEASE) --target bench

install: release
	cmake --install $(RELEASE) --prefix "$$(realpath -m "$(PREFIX)")"

# Needs no build: the installation's own record says what to remove.
uninstall:
	cmake -DPREFIX="$$(realpath -m "$(PREFIX)")" -P cmake/Odinstalace.cmake

clean:
	rm -rf $(BUILD) $(RELEASE)
