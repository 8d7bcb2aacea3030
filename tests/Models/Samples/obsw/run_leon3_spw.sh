#!/usr/bin/env bash
# Runs the sample on-board program the way a user does, with the board
# script given by its path from another directory:
#
#   run_leon3_spw.sh VORN BOARD IMAGE CONSOLE
#
# BOARD is share/vorn/sysconfig/leon3-spw.vorn. The guest's console lines
# (standard output without log lines) must equal CONSOLE, the exit status
# must be 0, and the node on the far end of spw0 must log the packet.
set -u
export LC_ALL=C
vorn=$1 board=$2 image=$3 console=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-spwboard-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1
HOME="$scratch/home" "$vorn" --no-color -D "elf=$image" "$board" \
  >out 2>err </dev/null
status=$?

failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; failed=1
fi
grep -Ev '^[0-9.]*:(config/)?[a-z]+: |^start address = |^section [0-9]+ is ' out >console
if ! diff -u "$console" console; then
  echo "FAILED: the console differs from $console"; failed=1
fi
if ! grep -qF 'spwpeer : Received: 68656c6c6f20776f726c6400' out err; then
  echo "FAILED: the peer logged no packet"; failed=1
fi
[ "$failed" -eq 0 ] || { cat out err; exit 1; }
echo "passed"
