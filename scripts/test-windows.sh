#!/usr/bin/env bash
# Cross-builds the update installer for Windows with Debian's mingw-w64 (i686, the shipped build;
# x86_64, a compile check) and runs the i686 build's tests under wine in a fresh prefix.
#   scripts/test-windows.sh [BUILD_DIR]     (default build/windows)
# WITH_WINDOWS=0 (as for install-deps.sh) builds nothing and skips the wine tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${WITH_WINDOWS:-1}" != 1 ]; then
  echo "test-windows: skipped (WITH_WINDOWS=0)"
  exit 0
fi

out=${1:-build/windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)

for arch in i686 x86_64; do
  cmake -S updater -B "$out/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" >/dev/null
  cmake --build "$out/$arch"
done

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

ctest --test-dir "$out/i686" -L wine --output-on-failure
