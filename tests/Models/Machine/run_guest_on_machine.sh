#!/usr/bin/env bash
# Boots a LEON3 guest on the board through the machine and compares what
# the console wrote to its file with the expected output:
#
#   run_guest_on_machine.sh VORN BOARD_SCRIPT MACHINE_SCRIPT IMAGE EXPECTED
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 board=$2 script=$3 image=$4 expected=$5
. "$(dirname "$0")/../Console/guest_env.sh"
HOME="$scratch/home" "$vorn" --no-color --log-stderr -D image="$image" \
  -D tty="$scratch/out" "$board" "$script" >"$scratch/stdout" \
  2>"$scratch/err" </dev/null
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; cat "$scratch/err"; failed=1
fi
if ! diff -u "$expected" "$scratch/out"; then
  echo "FAILED: console output differs from $expected"; failed=1
fi
exit $failed
