#!/usr/bin/env bash
# Boots a signature guest on the LEON3 board script, its console writing
# to a file of its own, and compares that file with the expected signature:
#
#   run_signature.sh VORN BOARD_SCRIPT RUN_SCRIPT IMAGE EXPECTED [LOG_LINES]
#
# RUN_SCRIPT (run_signature.vorn) loads and runs the image after the board
# script has built the board. The console's file holds the UART's bytes
# alone, apart from what the simulator prints and logs. Each line of the
# optional LOG_LINES file must appear, as text, in the simulator's log.
# Exits with 77 (skipped), saying why, while the processor plug-in
# (libVORN$SIGNATURE_CPU_PLUGIN, by default Leon3) is not built.
set -u
vorn=$1 board=$2 run=$3 image=$4 expected=$5 logLines=${6:-}
plugins=$(dirname "$vorn")/../lib
cpuPlugin=libVORN${SIGNATURE_CPU_PLUGIN:-Leon3}.so
if [ ! -e "$plugins/$cpuPlugin" ]; then
  echo "skipped: no processor plug-in $cpuPlugin in $plugins"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-signature-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
: >"$scratch/console"
HOME="$scratch/home" "$vorn" --no-color --log-stderr -D image="$image" \
  -D consolefile="$scratch/console" "$board" "$run" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"
  failed=1
fi
if ! diff -u "$expected" "$scratch/console"; then
  echo "FAILED: signature differs from $expected"
  failed=1
fi
if [ -n "$logLines" ]; then
  while IFS= read -r line; do
    if ! grep -qF -- "$line" "$scratch/err"; then
      echo "FAILED: the log lacks: $line"
      failed=1
    fi
  done <"$logLines"
fi
if [ "$failed" -ne 0 ]; then
  echo "--- simulator output and log (last lines)"
  tail -n 20 "$scratch/out" "$scratch/err"
fi
exit $failed
