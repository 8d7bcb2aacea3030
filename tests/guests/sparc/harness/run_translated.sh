#!/usr/bin/env bash
# Boots a signature guest twice on the LEON3 board script, once as the
# board makes it (hot code translated) and once with the translator
# switched off, and compares the console output and the final step count
# and pc of the two runs:
#
#   run_translated.sh VORN BOARD_SCRIPT RUN_SCRIPT IMAGE
#
# Exits with 77 (skipped), saying why, while the LEON3 processor plug-in is
# not built.
set -u
vorn=$1 board=$2 run=$3 image=$4
harness=$(dirname "$0")
plugins=$(dirname "$vorn")/../lib
if [ ! -e "$plugins/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translated-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
failed=0
# runOnce NAME [SCRIPT...]: the scripts run between the board and the guest.
runOnce() {
  local name=$1
  shift
  : >"$scratch/$name.console"
  HOME="$scratch/home" "$vorn" --no-color -D image="$image" \
    -D consolefile="$scratch/$name.console" "$board" "$@" "$run" \
    "$harness/report_position.vorn" >"$scratch/$name.out" \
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
