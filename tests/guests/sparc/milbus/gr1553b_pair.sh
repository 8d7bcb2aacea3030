#!/usr/bin/env bash
# Runs the GR1553B guests on two boards of leon3-pair.vorn, controller on
# board a and terminal on board b, and compares both consoles and the
# standard output (the test terminal's lines and the warnings) with the
# expected files:
#
#   gr1553b_pair.sh VORN PAIR IMAGES SOURCES TESTPLUGINS
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 sources=$4 testPlugins=$5
. "$sources/../../../Models/Console/guest_env.sh"
expected=$sources/expected
(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color \
  -D elfa="$images/gr1553b_bc.elf" -D elfb="$images/gr1553b_rt.elf" \
  -D extra="$sources/gr1553b_pair.vorn" -D testPlugins="$testPlugins" \
  "$pair" >out 2>err </dev/null)
status=$?
failed=0
if [ $status -ne 0 ]; then
  echo "FAILED: exit status $status"; failed=1
fi
[ $failed -eq 0 ] || cat "$scratch/err"
diff -u "$expected/gr1553b_bc.out" "$scratch/a-console.log" || failed=1
diff -u "$expected/gr1553b_rt.out" "$scratch/b-console.log" || failed=1
diff -u "$expected/gr1553b_pair.out" "$scratch/out" || failed=1
exit $failed
