#!/usr/bin/env bash
# Runs brm_bc.elf on board a and brm_rt.elf on board b of leon3-pair.vorn,
# joined by brm_pair.vorn, and compares both consoles with the expected
# outputs:
#
#   run_brm_pair.sh VORN PAIR IMAGES SOURCES
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 images=$3 sources=$4
. "$(dirname "$0")/../../../Models/Console/guest_env.sh"

(cd "$scratch" && HOME="$scratch/home" "$vorn" --no-color \
  -D elfa="$images/brm_bc.elf" -D elfb="$images/brm_rt.elf" \
  -D extra="$sources/brm_pair.vorn" "$pair" >out 2>err </dev/null)
status=$?
failed=0
if [ $status -ne 0 ]; then
  echo "FAILED: exit status $status"
  failed=1
fi
cat "$scratch/out" "$scratch/err"
diff -u "$sources/expected/brm_bc.out" "$scratch/a-console.log" || failed=1
diff -u "$sources/expected/brm_rt.out" "$scratch/b-console.log" || failed=1
exit $failed
