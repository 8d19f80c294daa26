#!/usr/bin/env bash
# The installer scene of the demo: a game installation, a staged update with a sub-folder, a host
# stand-in that exits after a moment, and the installer (a copy: it deletes its own file) finishing
# the update. Prints what the user would see: the message box line and the installed tree.
#   installer_scene.sh PATH_TO_BUILT_UPDATER
set -euo pipefail
updater=${1:?usage: installer_scene.sh PATH_TO_BUILT_UPDATER}

scene=$(mktemp -d "${TMPDIR:-/tmp}/installer-scene-XXXXXX")
trap 'rm -rf "$scene"' EXIT
install="$scene/My Game"
stage="$scene/My Game/update"
mkdir -p "$install/data" "$stage/data/maps"
echo "game 1.0" >"$install/game.bin"
echo "pak 1.0" >"$install/data/pak0"
echo "player settings" >"$install/data/config"
echo "game 1.1" >"$stage/game.bin"
echo "pak 1.1" >"$stage/data/pak0"
echo "new map" >"$stage/data/maps/e1m9"

cp "$updater" "$scene/updater"
sleep 1 &
host=$!
echo "installer scene: host $host exits in a moment; installer started"
code=0
"$scene/updater" "$stage" "$install" "My Game was updated to 1.1" "$host" 2>"$scene/message" || code=$?
echo "installer scene: exit code $code; the user sees:"
sed 's/^/  /' "$scene/message"
echo "installer scene: installed tree:"
(cd "$install" && find . -type f | sort | while read -r file; do echo "  $file: $(cat "$file")"; done)
if [ -e "$scene/updater" ]; then echo "installer scene: the installer's copy is still there"; else echo "installer scene: the installer's copy deleted itself"; fi
