#!/usr/bin/env bash
# Boots a guest on the LEON2 system and compares what the consoles printed
# (after the image's start address, without the board script's line that
# it was given no image) with the expected output:
#
#   run_guest.sh VORN EXPECTED ARGS...
#
# vorn runs with --no-color ARGS, a fresh home and no input, and must exit
# with 0. Exits with 77 (skipped) while the LEON2 processor plug-in is not
# built.
set -u
vorn=$1 expected=$2
shift 2
guestProcessor=Leon2
. "$(dirname "$0")/../../Console/guest_env.sh"
HOME="$scratch/home" "$vorn" --no-color "$@" \
  >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
# memory-load reports the image's entry first; the rest is the guests'.
sed -i -e '/^[a-z0-9-]*\.vorn: no image given (-D elf=FILE): the board is built and nothing runs$/d' "$scratch/out"
sed -i '1{/^start address = 0x[0-9a-f]\{8\}$/d}' "$scratch/out"
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; failed=1
fi
if ! diff -u "$expected" "$scratch/out"; then
  echo "FAILED: console output differs from $expected"; failed=1
fi
# Warnings (an IODIR warning, an unexpected trap) and errors fail the run.
if grep -E '(/warning|/error|^error):' "$scratch/err" |
   grep -v 'Could not open .*config.yaml'; then
  echo "FAILED: messages on standard error"; failed=1
fi
[ "$failed" -eq 0 ] || cat "$scratch/err"
exit $failed
