#!/usr/bin/env bash
# Cross-builds for Windows with Debian's mingw-w64 and runs the results under wine in a fresh
# headless prefix: the update installer (i686, the shipped build; x86_64, a compile check) and the
# modules (wdg.dll, physics.dll, the host stand-ins' DLLs, their GoogleTest suites, the platform-ABI
# test of wdg.dll and the demo hosts, all i686 in one folder, bin/).
#   scripts/test-windows.sh [BUILD_DIR]          builds, then runs every Windows test (default build/windows)
#   scripts/test-windows.sh --demo [BUILD_DIR]   builds the modules, then plays the demo hosts' scenes
# WITH_WINDOWS=0 (as for install-deps.sh) builds nothing and skips the wine runs. JOBS limits the
# parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=test
if [ "${1:-}" = --demo ]; then
  mode=demo
  shift
fi

if [ "${WITH_WINDOWS:-1}" != 1 ]; then
  echo "test-windows: skipped (WITH_WINDOWS=0)"
  exit 0
fi

out=${1:-build/windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-$(nproc)}

# The toolchain files through the environment: CMake takes one only when it creates a build folder.
if [ "$mode" = test ]; then
  for arch in i686 x86_64; do
    CMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
      cmake -S updater -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$out/$arch" -j "$jobs"
  done
fi

# The modules; ctest runs their test executables through wine.
CMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  cmake -S . -B "$out/modules" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" >/dev/null
cmake --build "$out/modules" -j "$jobs"

# A prefix of its own for every run, headless: no display, no debug output, no add-on installers.
export WINEPREFIX="$out/wineprefix"
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
timeout 30 wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
timeout 30 wineserver -p
timeout 300 wineboot -i >/dev/null 2>&1
# The null graphics driver: windows (the message box) exist and can be read without a display. The
# desktop picks its driver when the server starts, so restart it (a restart is a reboot to wine).
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
timeout 30 wineserver -k
timeout 30 wineserver -p
timeout 300 wineboot >/dev/null 2>&1

if [ "$mode" = demo ]; then
  cd "$out/modules/bin"
  timeout 300 wine demo_host.exe wdg.dll
  timeout 300 wine physics_demo.exe physics.dll
  exit 0
fi

ctest --test-dir "$out/i686" -L wine --output-on-failure
ctest --test-dir "$out/modules" --output-on-failure -j "$jobs"
