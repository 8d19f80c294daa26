#!/usr/bin/env bash
# Fetches Debian's source package of Bullet into a cache folder outside the work tree and unpacks it
# there, so the build compiles Bullet with the project's own flags (SSE floats, 32-bit, static).
#   scripts/fetch-bullet.sh          prints nothing when the source is already unpacked
# The package comes through apt from the archive and suite this machine's apt sources already name,
# with a source list and a lists folder of our own: the machine's apt configuration stays as it is.
# apt checks the files against the archive's signed index; dpkg-source applies Debian's patches.
set -euo pipefail

version=3.24+dfsg-2
cache=${MODULES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/modules-deps}
dest="$cache/bullet-$version"
[ -f "$dest/.unpacked" ] && exit 0

# The first Debian archive and suite named by the machine's sources (one-line or deb822 form).
uri="" suite=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  read -r uri suite < <(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                              if ($i ~ /debian\/?$/) { print $i, $(i + 1); exit } }' "$f") || true
  [ -n "$uri" ] && break
done
if [ -z "$uri" ]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    read -r uri suite < <(awk '/^URIs:/ { u = $2 } /^Suites:/ { s = $2 }
                                /^$/ { if (u ~ /debian\/?$/ && s != "") { print u, s; exit } u = ""; s = "" }
                                END { if (u ~ /debian\/?$/ && s != "") print u, s }' "$f") || true
    [ -n "$uri" ] && break
  done
fi
if [ -z "$uri" ] || [ -z "$suite" ]; then
  echo "fetch-bullet: no Debian archive found in the machine's apt sources" >&2
  exit 1
fi

echo "fetch-bullet: fetching bullet $version from $uri $suite"
work="$cache/apt"
rm -rf "$work" "$dest"
mkdir -p "$work/lists/partial" "$work/src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
opts=""
[ -f "$keyring" ] && opts="[signed-by=$keyring] "
echo "deb-src ${opts}$uri $suite main" > "$work/sources.list"
apt_opts=(-qq -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$work/lists" -o Debug::NoLocking=1)
# The download folder is ours, not apt's sandbox user's.
[ "$(id -u)" = 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "bullet=$version")
# The checksums are checked here too; the maintainer's key is not on the machine, so its warning
# about the inline signature is shown only when unpacking fails.
if ! dpkg-source -x "$work/src/bullet_$version.dsc" "$dest" >"$work/unpack.log" 2>&1; then
  cat "$work/unpack.log" >&2
  exit 1
fi
rm -f "$cache"/bullet_*.orig.tar.*
touch "$dest/.unpacked"
rm -rf "$work"
