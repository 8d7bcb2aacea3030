#!/usr/bin/env bash
# Runs a router guest on board a of leon3-pair.vorn with the router of
# leon3-router.vorn and hello.elf on board b, and compares board a's
# console with the expected output:
#
#   run_router_guest.sh VORN PAIR ROUTER IMAGE HELLO EXPECTED
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 router=$3 image=$4 hello=$5 expected=$6
. "$(dirname "$0")/../../../Models/Console/guest_env.sh"

dir="$scratch/run"
mkdir -p "$dir"
(cd "$dir" && HOME="$scratch/home" "$vorn" --no-color \
  -D elfa="$image" -D elfb="$hello" -D extra="$router" "$pair" \
  >out 2>err </dev/null)
status=$?
failed=0
if [ $status -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$dir/out" "$dir/err"
  failed=1
fi
diff -u "$expected" "$dir/a-console.log" || failed=1
exit $failed
