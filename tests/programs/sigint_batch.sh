#!/usr/bin/env bash
# Ctrl-C during a batch run on the LEON3 board: the guest counts for ever,
# SIGINT stops the run, and vorn exits with status 130 (as a shell reports
# a process that SIGINT ended), runs no later item of its command line,
# and enters the prompt instead when -i asks for it.
#
#   sigint_batch.sh VORN BOARD IMAGE
#
# Skipped (77) without the LEON3 processor plug-in.
set -u
export LC_ALL=C
vorn=$(realpath "$1") || exit 1
board=$(realpath "$2") image=$(realpath "$3") || exit 1
. "$(dirname "$0")/../Models/Console/guest_env.sh"
. "$(dirname "$0")/sigint_support.sh"
for name in $(env | sed -n 's/^\(VORN_[A-Za-z0-9_]*\)=.*/\1/p'); do
  unset "$name"
done

failed=0
# interrupt NAME STATUS ARGS...: boots the image with ARGS after the board,
# sends SIGINT once the guest has printed, and checks the exit status.
interrupt() {
  local name=$1 expected=$2
  shift 2
  local dir="$scratch/$name"
  mkdir -p "$dir/home"
  (cd "$dir" && exec env HOME="$dir/home" "$vorn" --no-color --log-stderr \
     -D "elf=$image" "$board" "$@" >out 2>err </dev/null) &
  local pid=$!
  if ! wait_for_text "$dir/out" "counting for ever" "$pid"; then
    echo "FAILED: $name: the guest never printed"
    cat "$dir/out" "$dir/err"
    kill -KILL "$pid" 2>/dev/null
    failed=1
    return
  fi
  kill -INT "$pid"
  wait "$pid"
  local status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED: $name: exit status $status, expected $expected"
    failed=1
  fi
  if ! grep -q "^stopped at simulated time [0-9.e+-]* s$" "$dir/out"; then
    echo "FAILED: $name: no stop report"
    failed=1
  fi
  if grep -q "later item" "$dir/out"; then
    echo "FAILED: $name: an item after the stopped one ran"
    failed=1
  fi
  [ "$failed" -eq 0 ] || { echo "--- out"; cat "$dir/out"; echo "--- err"; cat "$dir/err"; }
}

interrupt board 130
interrupt later_item 130 --run-command-string "echo later item"
interrupt interactive 0 -i

[ "$failed" -eq 0 ] && echo "SIGINT ends a batch run with status 130"
exit $failed
