#!/usr/bin/env bash
# Boots a signature guest twice on a board script (the LEON3's unless told
# otherwise), once as the board makes it (hot code translated) and once
# with the translator switched off, and compares the console output and
# the final step count and pc of the two runs:
#
#   run_translated.sh VORN BOARD_SCRIPT RUN_SCRIPT IMAGE [PLUGIN CPU]
#
# On another board, PLUGIN (such as libVORNLeon2.so) is its processor
# plug-in and CPU its processor's object name. Exits with 77 (skipped),
# saying why, while the processor plug-in is not built.
set -u
vorn=$1 board=$2 run=$3 image=$4 plugin=${5:-libVORNLeon3.so} cpu=${6:-}
harness=$(dirname "$0")
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/$plugin" ]; then
  echo "skipped: no $plugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
position=$harness/report_position.vorn
if [ -n "$cpu" ]; then
  position=$scratch/position.vorn
  printf '%s.steps\n%s.pc\n' "$cpu" "$cpu" >"$position"
fi
failed=0
# runOnce NAME [SCRIPT...]: the scripts run between the board and the guest.
runOnce() {
  local name=$1
  shift
  : >"$scratch/$name.console"
  HOME="$scratch/home" "$vorn" --no-color -D image="$image" \
    -D consolefile="$scratch/$name.console" "$board" "$@" "$run" \
    "$position" >"$scratch/$name.out" \
    2>"$scratch/$name.err" </dev/null
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status with translation $name"
    tail -n 20 "$scratch/$name.out" "$scratch/$name.err"
    failed=1
  fi
}
runOnce on
runOnce off "$harness/interpreted.vorn"
if ! diff -u "$scratch/off.console" "$scratch/on.console"; then
  echo "FAILED: the console output differs with translation on"
  failed=1
fi
tail -n 2 "$scratch/off.out" >"$scratch/off.position"
tail -n 2 "$scratch/on.out" >"$scratch/on.position"
if ! diff -u "$scratch/off.position" "$scratch/on.position"; then
  echo "FAILED: the final step count and pc differ with translation on"
  failed=1
fi
exit $failed
