#!/usr/bin/env bash
# Runs a script on the LEON3 board and compares what vorn printed, with the
# host-dependent parts replaced by filter_output.py, with golden files:
#
#   run_translator.sh VORN BOARD SCRIPT GOLDEN [VORN-ARGUMENT...]
#
# GOLDEN.out and GOLDEN.err must equal the two filtered streams (a missing
# file: the stream must be empty) and the exit status must be 0. With
# VORN_TEST_UPDATE_GOLDEN set the golden files are rewritten instead.
# Exits with 77 (skipped) while the LEON3 processor plug-in is not built.
set -u
export LC_ALL=C
vorn=$1 board=$2 script=$3 golden=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -e "$(dirname "$vorn")/../lib/libVORNLeon3.so" ]; then
  echo "skipped: no LEON3 processor plug-in"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-translator-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1
HOME="$scratch/home" "$vorn" --no-color "$@" "$board" "$script" \
  >raw.out 2>raw.err </dev/null
status=$?
for stream in out err; do
  python3 "$here/filter_output.py" <raw.$stream >$stream || exit 1
done

if [ -n "${VORN_TEST_UPDATE_GOLDEN:-}" ]; then
  for stream in out err; do
    if [ -s $stream ]; then cp $stream "$golden.$stream"; else rm -f "$golden.$stream"; fi
  done
  exit 0
fi

failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; cat raw.err; failed=1
fi
for stream in out err; do
  expected="$golden.$stream"
  [ -e "$expected" ] || expected=/dev/null
  if ! diff -u "$expected" $stream; then
    echo "FAILED: standard $stream differs from $expected"; failed=1
  fi
done
exit $failed
