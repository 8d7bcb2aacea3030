#!/usr/bin/env bash
# Boots a signature guest on a board script (the LEON3's unless told
# otherwise) with the translator switched off, as the board makes it (hot
# code translated), translated with each statistic of the translator on
# alone, and with all five on; and compares the console output and the
# final step count, pc and simulated time of each translated run with the
# interpreter's:
#
#   run_translated.sh VORN BOARD_SCRIPT RUN_SCRIPT IMAGE [PLUGIN CPU]
#
# On another board, PLUGIN (such as libVORNLeon2.so) is its processor
# plug-in and CPU its processor's object name. Exits with 77 (skipped),
# saying why, while the processor plug-in is not built.
set -u
vorn=$1 board=$2 run=$3 image=$4 plugin=${5:-libVORNLeon3.so} cpu=${6:-cpu0}
harness=$(dirname "$0")
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/$plugin" ]; then
  echo "skipped: no $plugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
bash "$harness/position_script.sh" "$cpu" >"$scratch/position.vorn"
lines=$(wc -l <"$scratch/position.vorn")
failed=0
# runOnce NAME [SCRIPT...]: the scripts run between the board and the guest.
runOnce() {
  local name=$1
  shift
  : >"$scratch/$name.console"
  HOME="$scratch/home" "$vorn" --no-color -D image="$image" \
    -D consolefile="$scratch/$name.console" "$board" "$@" "$run" \
    "$scratch/position.vorn" >"$scratch/$name.out" \
    2>"$scratch/$name.err" </dev/null
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status with translation $name"
    tail -n 20 "$scratch/$name.out" "$scratch/$name.err"
    failed=1
  fi
  tail -n "$lines" "$scratch/$name.out" >"$scratch/$name.position"
}
runOnce off "$harness/interpreted.vorn"
runOnce on
# counting-NAME: the one statistic NAME on; counting-all: all five.
runs=(on)
for stat in $(bash "$harness/statistics_script.sh" "$cpu" "$scratch"); do
  runOnce "counting-$stat" "$scratch/$stat.vorn"
  runs+=("counting-$stat")
done
for name in "${runs[@]}"; do
  if ! diff -u "$scratch/off.console" "$scratch/$name.console"; then
    echo "FAILED: the console output differs with translation $name"
    failed=1
  fi
  if ! diff -u "$scratch/off.position" "$scratch/$name.position"; then
    echo "FAILED: the final step count, pc or time differs with" \
         "translation $name"
    failed=1
  fi
done
exit $failed
