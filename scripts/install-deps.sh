#!/usr/bin/env bash
# Installs what the build needs on a Debian machine; quiet and quick when all is present.
# Never install libclang-rt-*-dev:i386: it conflicts with g++-multilib and removes it.
set -euo pipefail

packages=(
  g++-multilib cmake ninja-build ccache make pkg-config
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  dpkg-dev xz-utils   # dpkg-source unpacks Bullet's Debian source package (scripts/fetch-bullet.sh)
)
# The installer and the modules are also cross-built for Windows and run under wine; clang compiles
# the caller of the platform-ABI test for the platform's own C++ ABI.
if [ "${WITH_WINDOWS:-1}" = 1 ]; then
  packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 clang
             googletest)   # GoogleTest's sources, built with the MinGW toolchain
fi

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
fetch_bullet() { bash "$(dirname "$0")/fetch-bullet.sh"; }
if [ ${#missing[@]} -eq 0 ]; then
  fetch_bullet
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
fetch_bullet
