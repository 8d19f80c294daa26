#!/usr/bin/env bash
# One scenario of the Windows installer under wine:
#   wine_scenario.sh main_road|move_error|no_process|folder_link UPDATER_EXE HELPER_EXE
# Needs WINEPREFIX naming a prepared prefix with a running wineserver and the null graphics driver
# (scripts/test-windows.sh prepares it). Every wine call has a time limit, so nothing can hang.
set -euo pipefail

scenario=$1
updater=$2
helper=$3
: "${WINEPREFIX:?run through scripts/test-windows.sh, which prepares the wine prefix}"
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "$(dirname "$WINEPREFIX")/scenario-XXXXXX")
host_job=""
holder_job=""
updater_job=""
cleanup() {
  exec 3>&- 4>&- || true
  for job in $updater_job $host_job $holder_job; do kill "$job" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*" >&2
  exit 1
}

# The Windows path of a Linux path (wine's Z: drive is /).
winpath() {
  local path=${1//\//\\}
  echo "Z:$path"
}

# Starts the host stand-in, which lives until fd 3 closes, and a holder of a handle to it (until fd 4
# closes), so that its id still names it when the installer opens it only after it has ended.
# Sets host_pid to its Windows process id.
start_host() {
  mkfifo "$work/host-in" "$work/holder-in"
  timeout 60 wine "$helper" host <"$work/host-in" >"$work/host-pid" 3>&- 4>&- &
  host_job=$!
  exec 3>"$work/host-in"
  wait_for_line "$work/host-pid" "the host stand-in did not start"
  host_pid=$(head -n 1 "$work/host-pid" | tr -d '\r')
  timeout 60 wine "$helper" hold "$host_pid" <"$work/holder-in" >"$work/held" 3>&- 4>&- &
  holder_job=$!
  exec 4>"$work/holder-in"
  wait_for_line "$work/held" "no handle to the host stand-in"
}

wait_for_line() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "$2"
}

end_host() {
  exec 3>&-
  wait "$host_job" || fail "the host stand-in did not end cleanly"
  host_job=""
}

release_host() {
  exec 4>&-
  wait "$holder_job" || true
  holder_job=""
}

# Starts a copy of the installer (it schedules its own deletion) in the background.
start_updater() {
  mkdir -p "$work/bin"
  copy="$work/bin/updater.exe"
  cp "$updater" "$copy"
  (
    rc=0
    timeout 60 wine "$copy" "$@" || rc=$?
    echo "$rc" >"$work/updater-rc"
  ) 3>&- 4>&- &
  updater_job=$!
}

# Waits for the installer; sets rc to its exit code.
wait_updater() {
  wait "$updater_job" || true
  updater_job=""
  rc=$(cat "$work/updater-rc")
}

# Reads and dismisses the message box: caption="..." text="...".
dismiss_box() {
  timeout 40 wine "$helper" dismiss 30000 3>&- 4>&- | tr -d '\r' || fail "no message box appeared"
}

expect_eq() {
  [ "$1" = "$2" ] || fail "$3: expected [$2], got [$1]"
}

stage="$work/update files"
inst="$work/game dir"

case "$scenario" in
  main_road)
    mkdir -p "$stage/data/new" "$inst/data"
    echo v2 >"$stage/game.exe"
    echo "v2 pak" >"$stage/data/pak0"
    echo "v2 level" >"$stage/data/new/level"
    echo v1 >"$inst/game.exe"
    echo "v1 pak" >"$inst/data/pak0"
    echo mine >"$inst/data/config"
    start_host
    start_updater "$(winpath "$stage")" "$(winpath "$inst")" "Update installed!" "$host_pid"
    sleep 1
    kill -0 "$updater_job" 2>/dev/null || fail "the installer did not wait for the host"
    expect_eq "$(cat "$inst/game.exe")" v1 "installed file while the host lives"
    end_host
    expect_eq "$(dismiss_box)" 'caption="" text="Update installed!"' "message box"
    wait_updater
    release_host
    expect_eq "$rc" 0 "exit code"
    expect_eq "$(cat "$inst/game.exe")" v2 "replaced file"
    expect_eq "$(cat "$inst/data/pak0")" "v2 pak" "replaced file in a merged folder"
    expect_eq "$(cat "$inst/data/new/level")" "v2 level" "file in a new folder"
    expect_eq "$(cat "$inst/data/config")" mine "file kept in a merged folder"
    [ ! -e "$stage" ] || fail "the staging folder was not deleted"
    pending=$(timeout 30 wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
      /v PendingFileRenameOperations | tr -d '\r')
    case "$pending" in
      *"$(winpath "$copy")"*) ;;
      *) fail "the installer's own deletion was not scheduled: $pending" ;;
    esac
    ;;
  move_error)
    mkdir -p "$stage"
    echo v2 >"$stage/game.exe"
    start_host
    start_updater "$(winpath "$stage")" "$(winpath "$work/not installed")" "unused" "$host_pid"
    end_host
    expect_eq "$(dismiss_box)" 'caption="Error" text="Error installing update!\nError code: 3"' "message box"
    wait_updater
    release_host
    expect_eq "$rc" 0 "exit code"
    [ ! -e "$stage" ] || fail "the staging folder was not deleted"
    ;;
  folder_link)
    # Wine cannot make a junction (FSCTL_SET_REPARSE_POINT is not supported), but it lists a Unix
    # link to a folder with the folder and reparse-point attributes (0x410), as Windows lists a
    # junction. Wine's MoveFileEx of such a link renames the folder it points at, where Windows
    # renames the link; so the folder lies on another file system, where the move of the link fails
    # and the installer must leave it and go on.
    outside=$(mktemp -d /dev/shm/scenario-outside-XXXXXX)
    trap 'cleanup; rm -rf "$outside"' EXIT
    if [ "$(stat -c %d "$outside")" = "$(stat -c %d "$work")" ]; then
      echo "ok ($scenario): skipped, /dev/shm is not another file system"
      exit 0
    fi
    mkdir -p "$stage/data" "$inst" "$outside/sub"
    echo "keep me" >"$outside/precious"
    echo "keep me too" >"$outside/sub/deep"
    ln -s "$outside" "$stage/data/linked"
    echo "v2 pak" >"$stage/data/pak0"
    echo v2 >"$stage/game.exe"
    start_host
    start_updater "$(winpath "$stage")" "$(winpath "$inst")" "unused" "$host_pid"
    end_host
    expect_eq "$(dismiss_box)" 'caption="Error" text="Error installing update!\nError code: 5"' "message box"
    wait_updater
    release_host
    expect_eq "$rc" 0 "exit code"
    expect_eq "$(cat "$outside/precious")" "keep me" "file of the linked folder"
    expect_eq "$(cat "$outside/sub/deep")" "keep me too" "file below the linked folder"
    [ ! -e "$inst/data/linked" ] || fail "the linked folder reached the installation"
    expect_eq "$(cat "$inst/game.exe")" v2 "file moved past the link"
    expect_eq "$(cat "$inst/data/pak0")" "v2 pak" "file moved beside the link"
    ;;
  no_process)
    mkdir -p "$stage"
    echo v2 >"$stage/game.exe"
    for pid in host 4000000; do
      start_updater "$(winpath "$stage")" "$(winpath "$inst")" "unused" "$pid"
      wait_updater
      expect_eq "$rc" 1 "exit code for process id $pid"
      expect_eq "$(cat "$stage/game.exe")" v2 "staged file for process id $pid"
    done
    ;;
  *)
    fail "unknown scenario"
    ;;
esac
echo "ok ($scenario)"
