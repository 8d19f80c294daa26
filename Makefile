# make test: install what is missing, build, run every test; then the same tests under
#            AddressSanitizer + UndefinedBehaviorSanitizer; then the Windows builds (the installer,
#            wdg.dll and physics.dll with their tests) under wine.
# make demo: install what is missing, build, run the demo hosts; then their Windows builds under wine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
# The toolchain file through the environment: CMake takes it only when it creates a build folder, and
# does not warn of an unused variable at every later configure.
CONFIGURE  = CMAKE_TOOLCHAIN_FILE="$(CURDIR)/cmake/i386-linux.cmake" cmake -S . -G Ninja

.PHONY: deps build build-asan test test-plain test-asan test-windows demo clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@$(CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMODULES_SANITIZE=ON -DMODULES_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-plain: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The update installer and the modules cross-built for Windows, their tests run under wine.
test-windows: deps
	@JOBS=$(JOBS) bash scripts/test-windows.sh $(BUILD)/windows

test: test-plain test-asan test-windows

demo: build
	@$(BUILD)/demo/demo_host $(BUILD)/wdg/libwdg.so
	@$(BUILD)/demo/physics_demo $(BUILD)/physics/libphysics.so
	@bash updater/demo/installer_scene.sh $(BUILD)/updater/updater
	@JOBS=$(JOBS) bash scripts/test-windows.sh --demo $(BUILD)/windows

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
