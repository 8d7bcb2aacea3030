#!/usr/bin/env bash
# Boots a guest on the LEON3 board as a user does, with translation on (the
# processor's default) and with -D bt=0 (the interpreter alone):
#
#   run_bt.sh VORN BOARD IMAGE GOLDEN
#
# Both runs must end with status 0 and print the same console output, final
# step count and pc, equal to the file GOLDEN; hot code must have been
# translated in the first run and nothing in the second. With
# VORN_TEST_UPDATE_GOLDEN set GOLDEN is rewritten instead. Exits with 77
# (skipped) while the LEON3 processor plug-in is not built.
set -u
export LC_ALL=C
vorn=$1 board=$2 image=$3 golden=$4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bt-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1

failed=0
# runOnce NAME [VORN-ARGUMENT...]
runOnce() {
  local name=$1
  shift
  HOME="$scratch/home" "$vorn" --no-color -D elf="$image" "$@" "$board" \
    "$here/position.vorn" >$name.raw 2>$name.err </dev/null
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: exit status $status with translation $name"
    tail -n 20 $name.raw $name.err
    failed=1
  fi
  sed '/^Execution-Stats:$/,$d' $name.raw >$name.out
  sed -n 's/^  generated-blocks: //p' $name.raw >$name.blocks
}
runOnce on
runOnce off -D bt=0

if [ -n "${VORN_TEST_UPDATE_GOLDEN:-}" ]; then
  cp on.out "$golden"
  exit 0
fi
if ! diff -u "$golden" on.out; then
  echo "FAILED: the output with translation on differs from $golden"
  failed=1
fi
if ! diff -u on.out off.out; then
  echo "FAILED: -D bt=0 changes the output, the step count or the pc"
  failed=1
fi
if [ "$(cat on.blocks)" = "0" ] || [ ! -s on.blocks ]; then
  echo "FAILED: nothing was translated with translation on"; failed=1
fi
if [ "$(cat off.blocks)" != "0" ]; then
  echo "FAILED: -D bt=0 translated $(cat off.blocks) blocks"; failed=1
fi
exit $failed
