#!/usr/bin/env bash
# Runs the sample on-board program on the LEON3 board with its GRSPW2s and
# checks its console and the log of the node at the link's other end:
#
#   run_obsw.sh VORN BOARD SCRIPT IMAGE CONSOLE [log=TEXT...] [nolog=TEXT...]
#
# The board script BOARD (leon3.vorn) builds the board with its GRSPW2s
# (-D spw=1) and without an image; SCRIPT then joins the peer to the first GRSPW2 and boots IMAGE
# ($image), the console writing to console.log. The console must equal the
# file CONSOLE and the exit status must be 0; each log=TEXT must stand in a
# line of either output (all levels down to debug), no nolog=TEXT in any.
# Skipped (77) without the LEON3 or GRSPW2 plug-in or when the board script
# has no GRSPW2s.
set -u
export LC_ALL=C
vorn=$1 board=$2 script=$3 image=$4 console=$5
shift 5

lib=$(dirname "$vorn")/../lib
for plugin in Leon3 Grspw2; do
  if [ ! -e "$lib/libVORN$plugin.so" ]; then
    echo "skipped: no $plugin plug-in"
    exit 77
  fi
done
if ! grep -q 'defined("spw")' "$board"; then
  echo "skipped: $board has no GRSPW2s"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorn-obsw-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home"
cd "$scratch" || exit 1
HOME="$scratch/home" "$vorn" --no-color -D spw=1 -D "image=$image" "$board" \
  --run-command-string "log-level debug" "$script" >out 2>err </dev/null
status=$?

failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: exit status $status"; cat out err; failed=1
fi
if ! diff -u "$console" console.log; then
  echo "FAILED: the console differs from $console"; failed=1
fi
for check in "$@"; do
  case "$check" in
    log=*)
      if ! grep -qF -- "${check#log=}" out err; then
        echo "FAILED: no line holds '${check#log=}'"; failed=1
      fi ;;
    nolog=*)
      if grep -F -- "${check#nolog=}" out err; then
        echo "FAILED: a line holds '${check#nolog=}'"; failed=1
      fi ;;
    *) echo "unknown check $check"; exit 2 ;;
  esac
done
[ "$failed" -eq 0 ] || { cat out err; exit 1; }
echo "passed"
