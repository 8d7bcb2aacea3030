#!/usr/bin/env bash
# Boots a guest on a system and compares what the console printed with the
# expected output:
#
#   run_guest.sh VORN EXPECTED ARGS...
#
# vorn runs with --no-color ARGS, a fresh home and no input, and must exit
# with 0. The image's start address, which memory-load reports first, and
# a machine's closing line ("<machine>: cpuidx = N") are not the guest's
# and are left out of the comparison, and so is the line of a board script
# given no image (a script after it loads one). Exits with 77 (skipped)
# while the LEON3 processor plug-in is not built.
set -u
vorn=$1 expected=$2
shift 2
. "$(dirname "$0")/../Console/guest_env.sh"
HOME="$scratch/home" "$vorn" --no-color "$@" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
sed -i '/^[a-z0-9-]*\.vorn: no image given (-D elf=FILE): the board is built and nothing runs$/d' "$scratch/out"
sed -i -e '1{/^start address = 0x[0-9a-f]\{8\}$/d}' \
  -e '${/^[a-z0-9]*-machine: cpuidx = [0-9]*$/d}' "$scratch/out"
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; cat "$scratch/err"; failed=1
fi
if ! diff -u "$expected" "$scratch/out"; then
  echo "FAILED: console output differs from $expected"; failed=1
fi
exit $failed
