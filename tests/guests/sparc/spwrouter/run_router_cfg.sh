#!/usr/bin/env bash
# Runs router_cfg.elf on board a of leon3-pair.vorn with the router of
# leon3-router.vorn and hello.elf on board b, and compares board a's
# console with the expected output:
#
#   run_router_cfg.sh VORN PAIR ROUTER IMAGES HELLO SOURCES
#
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
vorn=$1 pair=$2 router=$3 images=$4 hello=$5 sources=$6
. "$(dirname "$0")/../../../Models/Console/guest_env.sh"

dir="$scratch/cfg"
mkdir -p "$dir"
(cd "$dir" && HOME="$scratch/home" "$vorn" --no-color \
  -D elfa="$images/router_cfg.elf" -D elfb="$hello" \
  -D extra="$router" "$pair" >out 2>err </dev/null)
status=$?
failed=0
if [ $status -ne 0 ]; then
  echo "FAILED: exit status $status"
  cat "$dir/out" "$dir/err"
  failed=1
fi
diff -u "$sources/expected/router_cfg.out" "$dir/a-console.log" || failed=1
exit $failed
